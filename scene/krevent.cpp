#include "scene/krevent.h"

// Until kr.Event is a registered class, scripts get the fields in a table.
void krLuaPushEvent(lua_State* L, const KREvent& event) {
  lua_createtable(L, 0, 8);
  lua_pushinteger(L, event.code);
  lua_setfield(L, -2, "code");
  lua_pushnumber(L, event.x);
  lua_setfield(L, -2, "x");
  lua_pushnumber(L, event.y);
  lua_setfield(L, -2, "y");
  lua_pushnumber(L, event.orig_x);
  lua_setfield(L, -2, "orig_x");
  lua_pushnumber(L, event.orig_y);
  lua_setfield(L, -2, "orig_y");
  lua_pushinteger(L, event.button);
  lua_setfield(L, -2, "button");
  lua_pushinteger(L, event.touch);
  lua_setfield(L, -2, "touch");
  lua_pushinteger(L, event.key);
  lua_setfield(L, -2, "key");
}
