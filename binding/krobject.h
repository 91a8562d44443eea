// Script access to engine objects: argument checks and references.
#pragma once

#include <lua.hpp>

// The argument count, when at least n; otherwise a Lua error.
int krLuaCheckNArgs(lua_State* L, int n);
