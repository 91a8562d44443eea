#include "fuzz/krfuzzlua.h"

#include "binding/krffi.h"
#include "binding/krfunctions.h"

lua_State* krFuzzLuaState() {
  static lua_State* const L = [] {
    lua_State* state = luaL_newstate();
    krLuaInitFFI(state);
    luaL_openlibs(state);
    lua_getglobal(state, "kr");
    krLuaRegisterFunctions(state);
    lua_pop(state, 1);
    return state;
  }();
  return L;
}

void krFuzzResetLuaState(lua_State* L) {
  lua_settop(L, 0);
  lua_gc(L, LUA_GCCOLLECT, 0);
}
