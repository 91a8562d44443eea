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

KR_FUNCTION(PushMatrix) {
  (void)L;
  krPushMatrix();
  return 0;
}

KR_FUNCTION(PopMatrix) {
  (void)L;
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
