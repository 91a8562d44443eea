#include "binding/krobject.h"

int krLuaCheckNArgs(lua_State* L, int n) {
  int count = lua_gettop(L);
  if (count < n) return luaL_error(L, "Expecting at least %d args, got %d.", n, count);
  return count;
}
