// require that looks in the game before Lua's standard paths.
#pragma once

#include <lua.hpp>

// Puts the game's loader right after package.preload and drops the search
// paths' entries relative to the working directory.
void krLuaInstallGameLoader(lua_State* L);
