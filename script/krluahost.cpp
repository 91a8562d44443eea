// The host-level entries of the kr table: start script, timing, full-screen,
// quitting and the game's short name.
#include <lua.hpp>

#include "binding/krfunctions.h"
#include "binding/krobject.h"
#include "host/krhost.h"
#include "host/krutil.h"
#include "script/krlua.h"

// Lets scripts set and read host-wide state. The functions that take arguments check their number
// first, then store the value in a host global or hand it to a setter. Quit only raises kr_quit,
// so the calling script runs on; IsFullScreen returns the flag that SetFullScreen writes.
KR_FUNCTION(1, SetStartScript) {
  krLuaCheckNArgs(L, 1);
  krLuaSetStartScript(luaL_checkstring(L, 1));
  return 0;
}

KR_FUNCTION(5, SetRefreshParams) {
  krLuaCheckNArgs(L, 2);
  kr_vsync = lua_toboolean(L, 1);
  kr_fixed_update_time = luaL_checknumber(L, 2);
  return 0;
}

KR_FUNCTION(8, SetFullScreen) {
  krLuaCheckNArgs(L, 1);
  kr_fullscreen = lua_toboolean(L, 1);
  return 0;
}

KR_FUNCTION(9, IsFullScreen) {
  lua_pushboolean(L, kr_fullscreen);
  return 1;
}

KR_FUNCTION(11, Quit) {
  (void)L;
  kr_quit = true;
  return 0;
}

KR_FUNCTION(81, SetAppShortName) {
  krLuaCheckNArgs(L, 1);
  if (!lua_isstring(L, 1)) return luaL_error(L, "Expecting one string argument");
  krSetAppShortName(lua_tostring(L, 1));
  return 0;
}
