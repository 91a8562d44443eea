// The libraries that add script classes and kr functions, opened in one
// fixed order, and every kr function's place in the kr table: the one list
// of them all, as Lua's linit.c is.
#pragma once

#include <vector>

#include <lua.hpp>

#include "binding/krfunctions.h"
#include "binding/krlibrary.h"

// The application's own library, opened after the engine's; it stays set
// for every later state. Its functions need places in the kr table too.
void krLuaSetApplicationLibrary(KROpenFunction open);

// Every library's classes and functions, the application's last.
KRRegistry krOpenEngine();
// Runs every library's run-state resets in the order of the libraries, the
// application's last, so each finds the libraries below it reset already.
void krResetRunState();
// Builds the classes of the registry in L, opens the standard libraries and
// sets the kr functions in the order of their places. A function without a
// place stops the program, naming it.
void krLuaOpenEngine(lua_State* L, const KRRegistry& registry);

// The kr functions of the last state opened, in the order of their places.
const std::vector<KRFunctionDef>& krLuaFunctionTable();
