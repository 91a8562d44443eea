// PUC Lua 5.1's math.random is the C library's generator; LuaJIT brings a
// generator of its own. Both builds get PUC Lua 5.1's two functions, so that
// a game's math.randomseed also fixes what the engine draws.
#include "runtime/krlualibs.h"

#include <cmath>
#include <cstdlib>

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

void krLuaOpenLibraries(lua_State* L) {
  luaL_openlibs(L);
  static const luaL_Reg generator[] = {{"random", math_random}, {"randomseed", math_randomseed}, {nullptr, nullptr}};
  luaL_register(L, LUA_MATHLIBNAME, generator);
  lua_pop(L, 1);
}
