// The kr functions that attach script event handlers to nodes:
// kr.AddMouseDownHandler(node, function [, x1 [, y1 [, x2 [, y2]]]]) and
// its siblings, which differ only in the event bits they accept.
#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "scene/krevent.h"
#include "scene/krscene.h"

// Per process: the nodes library's, handed down when it opens.
static KRNodeEventBounds node_event_bounds = nullptr;

KRNodeEventBounds krSetNodeEventBounds(KRNodeEventBounds bounds) {
  KRNodeEventBounds previous = node_event_bounds;
  node_event_bounds = bounds;
  return previous;
}

// Handlers that look for a press or a crossing on a node with bounds of its
// own use those bounds when no box is given.
static bool wants_own_bounds(int filter) {
  for (int bits : {KR_EVENT_POINTER_DOWN, KR_EVENT_POINTER_ENTER, KR_EVENT_POINTER_EXIT}) {
    // The whole pattern must be present: 0x501 contains 0x101, so a mouse press qualifies, while
    // 0x504 has neither the enter bit 0x010 nor the exit bit 0x020 and does not.
    if ((filter & bits) == bits) return true;
  }
  return false;
}

static std::optional<KREventBox> handler_box(lua_State* L, int nargs, int filter) {
  KREventBox box;
  bool own_bounds = node_event_bounds && (nargs == 3 || (nargs == 2 && wants_own_bounds(filter)));
  if (own_bounds && node_event_bounds(L, 1, &box)) {
    if (nargs == 3) {
      float margin = krLuaCheckFloat(L, 3);
      box = {box.x1 - margin, box.y1 - margin, box.x2 + margin, box.y2 + margin};
    }
    return box;
  }
  if (nargs == 2) return std::nullopt;
  return KREventBox{krLuaCheckFloat(L, 3), krLuaOptFloat(L, 4, -1000000), krLuaOptFloat(L, 5, 1000000),
                    krLuaOptFloat(L, 6, 1000000)};
}

static int add_handler(lua_State* L, int filter) {
  int nargs = krLuaCheckNArgs(L, 2);
  KRSceneNode* node = kr_expect_KRSceneNode(L, 1);
  if (!lua_isfunction(L, 2)) return luaL_error(L, "argument not a function");
  std::optional<KREventBox> box = handler_box(L, nargs, filter);
  node->add_event_handler(new KRLuaEventHandler(L, filter, box, 1, 2));
  lua_pushvalue(L, 1);
  return 1;
}

// The event bits each one accepts (KREventCode).
KR_FUNCTION(AddEventHandler) { return add_handler(L, 0); }
KR_FUNCTION(AddMouseHandler) { return add_handler(L, 0x500); }
KR_FUNCTION(AddMouseDownHandler) { return add_handler(L, 0x501); }
KR_FUNCTION(AddMouseUpHandler) { return add_handler(L, 0x502); }
KR_FUNCTION(AddMouseMoveHandler) { return add_handler(L, 0x504); }
KR_FUNCTION(AddMouseEnterHandler) { return add_handler(L, 0x514); }
KR_FUNCTION(AddMouseExitHandler) { return add_handler(L, 0x524); }
KR_FUNCTION(AddTouchHandler) { return add_handler(L, 0x300); }
KR_FUNCTION(AddTouchDownHandler) { return add_handler(L, 0x301); }
KR_FUNCTION(AddTouchUpHandler) { return add_handler(L, 0x302); }
KR_FUNCTION(AddTouchMoveHandler) { return add_handler(L, 0x304); }
KR_FUNCTION(AddTouchEnterHandler) { return add_handler(L, 0x314); }
KR_FUNCTION(AddTouchExitHandler) { return add_handler(L, 0x324); }
KR_FUNCTION(AddPointerHandler) { return add_handler(L, 0x100); }
KR_FUNCTION(AddPointerDownHandler) { return add_handler(L, 0x101); }
KR_FUNCTION(AddPointerUpHandler) { return add_handler(L, 0x102); }
KR_FUNCTION(AddPointerMoveHandler) { return add_handler(L, 0x104); }
KR_FUNCTION(AddPointerEnterHandler) { return add_handler(L, 0x114); }
KR_FUNCTION(AddPointerExitHandler) { return add_handler(L, 0x124); }
KR_FUNCTION(AddKeyHandler) { return add_handler(L, 0x800); }
KR_FUNCTION(AddKeyUpHandler) { return add_handler(L, 0x802); }
KR_FUNCTION(AddKeyDownHandler) { return add_handler(L, 0x801); }
KR_FUNCTION(AddMouseWheelHandler) { return add_handler(L, 0x508); }
KR_FUNCTION(AddTextInputHandler) { return add_handler(L, 0x2001); }
