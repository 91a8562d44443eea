// Calls from the engine into scripts. A script error is fatal: its text and
// a stack traceback are logged and the process ends.
#pragma once

#include <lua.hpp>

// Calls the function below its nargs arguments; aborts on error, naming
// the caller's source file.
void krLuaCallProtectedImpl(lua_State* L, int nargs, int nresults, const char* file, int line);
#define krLuaCallProtected(L, nargs, nresults) \
  krLuaCallProtectedImpl(L, nargs, nresults, __FILE__, __LINE__)
