// PUC Lua 5.1's math.random is the C library's generator; LuaJIT brings a
// generator of its own. Both builds get PUC Lua 5.1's two functions, so that
// a game's math.randomseed also fixes what the engine draws.
#include "runtime/krlualibs.h"

#include <cmath>
#include <cstdlib>

#include "binding/krobject.h"

static int math_random(lua_State* L) {
  // Lua 5.1's formula: r in [0, 1).
  lua_Number r = static_cast<lua_Number>(random() % RAND_MAX) / static_cast<lua_Number>(RAND_MAX);
  switch (lua_gettop(L)) {
    case 0:
      lua_pushnumber(L, r);
      return 1;
    case 1: {
      int upper = luaL_checkint(L, 1);
      luaL_argcheck(L, 1 <= upper, 1, "interval is empty");
      lua_pushnumber(L, std::floor(r * upper) + 1);
      return 1;
    }
    case 2: {
      int lower = luaL_checkint(L, 1);
      int upper = luaL_checkint(L, 2);
      luaL_argcheck(L, lower <= upper, 2, "interval is empty");
      lua_pushnumber(L, std::floor(r * (upper - lower + 1)) + lower);
      return 1;
    }
    default:
      return luaL_error(L, "wrong number of arguments");
  }
}

static int math_randomseed(lua_State* L) {
  srandom(static_cast<unsigned>(luaL_checkint(L, 1)));
  return 0;
}

// An engine object keeps the metatable it was made with, and a class's
// metatable dresses no other value: the engine's field reads trust that an
// object wears its own class's metatable.
static int debug_setmetatable(lua_State* L) {
  luaL_checkany(L, 1);
  if (lua_getmetatable(L, 1)) {
    bool own = krLuaHasOwnMetatable(L, 1, -1);
    lua_pop(L, 1);
    if (own) return luaL_error(L, "debug.setmetatable: an engine object keeps the metatable it was made with");
  }
  if (krLuaIsClassMetatable(L, 2)) {
    return luaL_error(L, "debug.setmetatable: an engine class's metatable is for that class's own objects");
  }
  lua_settop(L, 2);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, 2, LUA_MULTRET);
  return lua_gettop(L);
}

static void guard_debug_setmetatable(lua_State* L) {
  lua_getglobal(L, LUA_DBLIBNAME);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_getfield(L, -1, "setmetatable");
  lua_pushcclosure(L, debug_setmetatable, 1);
  lua_setfield(L, -2, "setmetatable");
  lua_pop(L, 1);
}

void krLuaOpenLibraries(lua_State* L) {
  luaL_openlibs(L);
  static const luaL_Reg generator[] = {{"random", math_random}, {"randomseed", math_randomseed}, {nullptr, nullptr}};
  luaL_register(L, LUA_MATHLIBNAME, generator);
  lua_pop(L, 1);
  guard_debug_setmetatable(L);
}
