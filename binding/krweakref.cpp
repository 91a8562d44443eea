#include "binding/krweakref.h"

#include "binding/krargs.h"

int g_wrefs_ref = LUA_NOREF;

static void push_wrefs(lua_State* L) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, g_wrefs_ref);
  if (!lua_istable(L, -1)) luaL_error(L, "kr.wrefs is missing");
}

int krLuaAddWeakRef(lua_State* L, int index) {
  // A negative index would name another slot once the table is pushed.
  index = krLuaAbsIndex(L, index);
  push_wrefs(L);
  lua_pushvalue(L, index);
  int ref = luaL_ref(L, -2);
  lua_pop(L, 1);
  return ref;
}

void krLuaPushWeakRef(lua_State* L, int ref) {
  push_wrefs(L);
  lua_rawgeti(L, -1, ref);
  lua_remove(L, -2);
}

void krLuaDelWeakRef(lua_State* L, int ref) {
  push_wrefs(L);
  luaL_unref(L, -1, ref);
  lua_pop(L, 1);
}

// The table belonged to the closed state.
void krResetWeakRefRunState() { g_wrefs_ref = LUA_NOREF; }
