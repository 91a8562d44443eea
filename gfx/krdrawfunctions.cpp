// The kr functions that draw from scripts: tints, the modelview stack and
// the untextured primitives.
#include <lua.hpp>

#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "binding/krobject.h"
#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"

KR_FUNCTION(PushTint) {
  krLuaCheckNArgs(L, 3);
  float alpha = lua_isnoneornil(L, 4) ? 1.0f : krLuaCheckFloat(L, 4);
  krPushTint(krLuaCheckFloat(L, 1), krLuaCheckFloat(L, 2), krLuaCheckFloat(L, 3), alpha);
  return 0;
}

KR_FUNCTION(PopTint) {
  (void)L;
  krPopTint();
  return 0;
}

// A script's unbalanced push or pop is its mistake at that line; left to the
// device layer it would only be an OpenGL error, once a frame.
KR_FUNCTION(PushMatrix) {
  if (!krModelviewCanPush()) {
    return luaL_error(L, "kr.PushMatrix: the matrix stack is full (%d deep): a PushMatrix without its PopMatrix?",
                      krModelviewDepth());
  }
  krPushMatrix();
  return 0;
}

KR_FUNCTION(PopMatrix) {
  if (!krModelviewCanPop()) {
    return luaL_error(L, "kr.PopMatrix: no matrix was pushed: a PopMatrix without its PushMatrix?");
  }
  krPopMatrix();
  return 0;
}

KR_FUNCTION(DrawUnitSquare) {
  (void)L;
  krDrawUnitSquare();
  return 0;
}

KR_FUNCTION(DrawUnitCircle) {
  (void)L;
  krDrawUnitCircle();
  return 0;
}

KR_FUNCTION(DrawRect) {
  krLuaCheckNArgs(L, 4);
  krDrawRect(krLuaCheckFloat(L, 1), krLuaCheckFloat(L, 2), krLuaCheckFloat(L, 3), krLuaCheckFloat(L, 4));
  return 0;
}

KR_FUNCTION(DrawEllipse) {
  krLuaCheckNArgs(L, 4);
  krDrawEllipse(krLuaCheckFloat(L, 1), krLuaCheckFloat(L, 2), krLuaCheckFloat(L, 3), krLuaCheckFloat(L, 4));
  return 0;
}
