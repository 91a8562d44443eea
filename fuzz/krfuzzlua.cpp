/*
 * Inputs share one Lua state, cleared between them rather than rebuilt.
 */
#include "fuzz/krfuzzlua.h"

#include "runtime/krlibraries.h"

lua_State* krFuzzLuaState() {
  static lua_State* const L = [] {
    lua_State* state = luaL_newstate();
    krLuaOpenEngine(state, krOpenEngine());
    return state;
  }();
  return L;
}

void krFuzzResetLuaState(lua_State* L) {
  // Values still on the stack would survive the collection.
  lua_settop(L, 0);
  lua_gc(L, LUA_GCCOLLECT, 0);
}
