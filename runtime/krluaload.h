// Loading script files from the game directory.
#pragma once

#include <lua.hpp>

// Loads the game's file at path (its text as start-up hashed it, when it
// did) as a chunk named chunk. Returns 0 and pushes the chunk, a Lua error
// status and pushes the message, or kKRLuaNoFile and pushes nothing.
constexpr int kKRLuaNoFile = -1;
int krLuaLoadGameFile(lua_State* L, const char* path, const char* chunk);

// Runs a game file (config, start script) with no arguments. A missing file is
// logged and skipped; a load or run error is fatal.
void krLuaRunFile(lua_State* L, const char* name);

// Installs the globals import and log.
void krLuaOpenImportAndLog(lua_State* L);
