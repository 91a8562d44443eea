// Loading script files from the game directory.
#pragma once

#include <lua.hpp>

// Loads the file at path as a chunk named after its file name. Returns 0 and
// pushes the chunk, or a Lua error status and pushes the message.
int krLuaLoadFile(lua_State* L, const char* path);

// Runs a game file (config, start script) with no arguments. A missing file is
// logged and skipped; a load or run error is fatal.
void krLuaRunFile(lua_State* L, const char* name);

// Installs the globals import and log.
void krLuaOpenImportAndLog(lua_State* L);
