// The kr functions that draw from scripts: tints, the modelview stack and
// the untextured primitives.
#include <lua.hpp>

#include "binding/krfunctions.h"
#include "binding/krobject.h"
#include "render/krgraphics.h"
#include "render/kropengl.h"

// luaL_checknumber raises a Lua error for a non-number, so a bad argument leaves the caller before
// its kr call is made.
static float check_float(lua_State* L, int index) { return static_cast<float>(luaL_checknumber(L, index)); }

// The number agrees with the position listed for the name in runtime/krlibraries.cpp.
KR_FUNCTION(12, PushTint) {
  krLuaCheckNArgs(L, 3);
  // Alpha may be missing or nil, which is why the count check above asks for 3.
  float alpha = lua_isnoneornil(L, 4) ? 1.0f : check_float(L, 4);
  krPushTint(check_float(L, 1), check_float(L, 2), check_float(L, 3), alpha);
  return 0;
}

KR_FUNCTION(13, PopTint) {
  (void)L;
  krPopTint();
  return 0;
}

KR_FUNCTION(14, PushMatrix) {
  (void)L;
  krPushMatrix();
  return 0;
}

KR_FUNCTION(15, PopMatrix) {
  (void)L;
  krPopMatrix();
  return 0;
}

KR_FUNCTION(16, DrawUnitSquare) {
  (void)L;
  krDrawUnitSquare();
  return 0;
}

KR_FUNCTION(17, DrawUnitCircle) {
  (void)L;
  krDrawUnitCircle();
  return 0;
}

KR_FUNCTION(18, DrawRect) {
  krLuaCheckNArgs(L, 4);
  // C++ leaves the order of these checks open, so with two bad arguments either may be the one
  // reported.
  krDrawRect(check_float(L, 1), check_float(L, 2), check_float(L, 3), check_float(L, 4));
  return 0;
}

KR_FUNCTION(19, DrawEllipse) {
  krLuaCheckNArgs(L, 4);
  krDrawEllipse(check_float(L, 1), check_float(L, 2), check_float(L, 3), check_float(L, 4));
  return 0;
}
