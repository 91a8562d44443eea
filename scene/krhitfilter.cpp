// kr.HitFilter(child, left, bottom, right, top): a wrapper that passes
// pointer events to its child only inside the rectangle (edges included).
// Outside it, handlers on the wrapper match and hide the child from the
// event without using it up, so nodes behind still see it. A rectangle with
// left beyond right passes nothing.
#include <cmath>

#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "scene/krevent.h"
#include "scene/krscene.h"

namespace {
class KRShieldHandler : public KREventHandler {
 public:
  explicit KRShieldHandler(const KREventBox& box) : KREventHandler(KR_EVENT_POINTER, box) {}
  bool consume(lua_State*, KRSceneNode*, KREvent*) override { return false; }
  // The rectangle holds for the wheel as for every other pointer input.
  bool takes_wheel() const override { return true; }
};
}  // namespace

KR_FUNCTION(HitFilter) {
  krLuaCheckNArgs(L, 5);
  kr_expect_KRSceneNode(L, 1);
  float left = krLuaCheckFloat(L, 2);
  float bottom = krLuaCheckFloat(L, 3);
  float right = krLuaCheckFloat(L, 4);
  float top = krLuaCheckFloat(L, 5);
  lua_getglobal(L, "kr");
  lua_getfield(L, -1, "Wrap");
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  KRWrapNode* filter = kr_expect_KRWrapNode(L, -1);
  // One strip for each side of the rectangle, each ending just short of it.
  const float inf = INFINITY;
  const KREventBox strips[] = {
      {-inf, -inf, std::nextafter(left, -inf), inf},
      {std::nextafter(right, inf), -inf, inf, inf},
      {-inf, -inf, inf, std::nextafter(bottom, -inf)},
      {-inf, std::nextafter(top, inf), inf, inf},
  };
  for (const KREventBox& strip : strips) filter->add_event_handler(new KRShieldHandler(strip));
  return 1;
}
