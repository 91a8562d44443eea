// The standard Lua libraries as every game sees them, on either Lua build.
#pragma once

#include <lua.hpp>

// luaL_openlibs, with math.random and math.randomseed drawing from the C
// library's random(), the generator particle systems and vectors use, and
// the clock readings of os.time, os.clock and os.date passed through the
// recordings' outside values (base/kroutside.h).
void krLuaOpenLibraries(lua_State* L);
// Seeds random() now and at the start of every later run, as a fresh process
// with that seed would be (a recording's seed, the game tests' fixed one).
void krLuaSetRunSeed(unsigned seed);
