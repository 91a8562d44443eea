// Argument checks shared by the physics methods. Box2D stops the program on
// non-finite input (its assertions are compiled in), so every number that
// reaches it passes through one of these first.
#include "physics/krbox2d.h"

#include <cmath>

#include "base/krutil.h"

// Works on numbers as 32-bit floats, because a Lua double such as 1e39 is finite yet turns into
// infinity once narrowed. The argument and option readers raise Lua errors on a bad value, while
// the setter check only logs and answers false, leaving its caller to skip the change. Both option
// readers share one raw lookup, which leaves its result on the stack for them to pop.
static bool finite_float(lua_Number value) { return std::isfinite(static_cast<float>(value)); }

float krCheckFinite(lua_State* L, int index) {
  lua_Number value = luaL_checknumber(L, index);
  if (!finite_float(value)) luaL_argerror(L, index, "finite number expected");
  return static_cast<float>(value);
}

float krCheckLength(lua_State* L, int index, float scale) {
  float value = krCheckFinite(L, index) / scale;
  // The quotient needs its own test: 1e38 divided by a scale of 0.001 is 1e41, beyond the range of
  // a float.
  if (!std::isfinite(value)) luaL_argerror(L, index, "finite number expected");
  return value;
}

void krRawField(lua_State* L, int table, const char* key) {
  lua_pushstring(L, key);
  // The key already sits on top, so a relative table index would now be one slot off.
  lua_rawget(L, table);
}

bool krOptFinite(lua_State* L, int table, const char* key, float* value) {
  krRawField(L, table, key);
  bool present = !lua_isnil(L, -1);
  if (present) {
    // Lua also counts convertible strings as numbers, so "12" passes. When the key is absent,
    // *value keeps whatever default the caller put there.
    if (!lua_isnumber(L, -1)) {
      luaL_argerror(L, table, lua_pushfstring(L, "number expected for '%s', got %s", key, luaL_typename(L, -1)));
    }
    lua_Number number = lua_tonumber(L, -1);
    if (!finite_float(number)) {
      luaL_argerror(L, table, lua_pushfstring(L, "finite number expected for '%s'", key));
    }
    *value = static_cast<float>(number);
  }
  lua_pop(L, 1);
  return present;
}

bool krOptBool(lua_State* L, int table, const char* key, bool fallback) {
  krRawField(L, table, key);
  bool value = lua_isnil(L, -1) ? fallback : lua_toboolean(L, -1);
  lua_pop(L, 1);
  return value;
}

bool krFiniteOrWarn(const char* class_name, const char* field, float value) {
  if (std::isfinite(value)) return true;
  krLog("WARNING: %s field '%s' needs a finite number; %g ignored", class_name, field, value);
  return false;
}

void krRefuseWhileStepping(lua_State* L, const KRWorld* world, const char* action) {
  if (world->physics_world->IsLocked()) {
    luaL_error(L, "Cannot %s while the world is stepping (inside a contact callback)", action);
  }
}
