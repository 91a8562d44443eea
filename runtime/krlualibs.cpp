// PUC Lua 5.1's math.random is the C library's generator; LuaJIT brings a
// generator of its own. Both builds get PUC Lua 5.1's two functions, so that
// a game's math.randomseed also fixes what the engine draws.
#include "runtime/krlualibs.h"

#include <cmath>
#include <cstdlib>

#include "binding/krobject.h"
#include "base/kroutside.h"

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

// The seed every run's generator starts from: the C library's own, or the
// one a recording or the game tests chose. Per process: the session's.
static unsigned run_seed = 1;

void krLuaSetRunSeed(unsigned seed) {
  run_seed = seed;
  srandom(seed);
}

// The next run draws what a fresh process would, whatever the last drew.
void krResetRandomRunState() { srandom(run_seed); }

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

// --- the clock, as recordings see it ---

// Calls the library's own function (upvalue 1) with the arguments given.
static int call_original(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// The present as os.time says it, from the library's own os.time.
static lua_Number present_time(lua_State* L, int original_time) {
  lua_pushvalue(L, original_time);
  lua_call(L, 0, 1);
  lua_Number now = krOutsideNumber("os.time", lua_tonumber(L, -1));
  lua_pop(L, 1);
  return now;
}

// os.time() reads the clock; os.time(table) only converts.
static int os_time(lua_State* L) {
  if (!lua_isnoneornil(L, 1)) return call_original(L);
  lua_pushnumber(L, present_time(L, lua_upvalueindex(1)));
  return 1;
}

static int os_clock(lua_State* L) {
  call_original(L);
  lua_pushnumber(L, krOutsideNumber("os.clock", lua_tonumber(L, -1)));
  return 1;
}

// os.date without a time formats the present (upvalue 2 is os.time).
static int os_date(lua_State* L) {
  if (lua_isnoneornil(L, 2)) {
    if (lua_isnoneornil(L, 1)) {
      lua_settop(L, 0);
      lua_pushliteral(L, "%c");
    }
    lua_settop(L, 1);
    lua_pushnumber(L, present_time(L, lua_upvalueindex(2)));
  }
  return call_original(L);
}

// Replaces os[name] with the wrapper, whose upvalues are the library's
// os[name] and os.time.
static void wrap_os_function(lua_State* L, const char* name, lua_CFunction wrapper) {
  lua_getglobal(L, LUA_OSLIBNAME);
  lua_getfield(L, -1, name);
  lua_getfield(L, -2, "time");
  lua_pushcclosure(L, wrapper, 2);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

void krLuaOpenLibraries(lua_State* L) {
  luaL_openlibs(L);
  static const luaL_Reg generator[] = {{"random", math_random}, {"randomseed", math_randomseed}, {nullptr, nullptr}};
  luaL_register(L, LUA_MATHLIBNAME, generator);
  lua_pop(L, 1);
  guard_debug_setmetatable(L);
  // os.time last: the other two keep the library's own.
  wrap_os_function(L, "clock", os_clock);
  wrap_os_function(L, "date", os_date);
  wrap_os_function(L, "time", os_time);
}
