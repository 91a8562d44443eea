/*
 * Moves plain values from Lua stack slots into C++ types, ending in a Lua error when a slot does
 * not hold what the caller asked for.
 */
#include "binding/krargs.h"

int krLuaAbsIndex(lua_State* L, int index) {
  // With three values on the stack, -1 becomes 3 and -3 becomes 1, so the result still names the
  // same slot after more pushes.
  return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

float krLuaCheckFloat(lua_State* L, int index) { return static_cast<float>(luaL_checknumber(L, index)); }

float krLuaOptFloat(lua_State* L, int index, float fallback) {
  return static_cast<float>(luaL_optnumber(L, index, fallback));
}

int krLuaCheckInt(lua_State* L, int index) { return static_cast<int>(luaL_checkinteger(L, index)); }

double krLuaCheckNumberIn(lua_State* L, int index, double low, double high, const char* what) {
  double value = lua_tonumber(L, index);
  // Written so that NaN fails too.
  if (!lua_isnumber(L, index) || !(value >= low && value <= high)) {
    // %f, not %g: PUC Lua's lua_pushfstring knows no %g (both Luas write %f as %.14g).
    luaL_error(L, "%s must be a number from %f to %f, got %s", what, low, high, krLuaValueName(L, index));
  }
  return value;
}

const char* krLuaCheckText(lua_State* L, int index, const char* message) {
  if (!lua_isstring(L, index)) luaL_error(L, "%s", message);
  // For a number this converts the stack slot itself to a string, which keeps the returned text
  // alive while it stays there.
  return lua_tostring(L, index);
}

const char* krLuaValueName(lua_State* L, int index) {
  return lua_isstring(L, index) ? lua_tostring(L, index) : luaL_typename(L, index);
}
