// The standard Lua libraries as every game sees them, on either Lua build.
#pragma once

#include <lua.hpp>

// luaL_openlibs, with math.random and math.randomseed drawing from the C
// library's random(), the generator particle systems and vectors use.
void krLuaOpenLibraries(lua_State* L);
