// The Lua state of the fuzz targets whose readers make script values.
#pragma once

#include <lua.hpp>

#include "fuzz/krfuzz.h"

// One Lua state set up as the runtime sets up its own (classes, standard
// libraries, kr functions), made on first use.
lua_State* krFuzzLuaState();
// Empties the stack and collects everything the input left, so that each
// input frees what it allocated and leak checks stay quiet and fast.
void krFuzzResetLuaState(lua_State* L);
