// Readers of plain script arguments (numbers, integers, strings) shared by
// every kr function and method, so each kind of argument fails with one
// message wherever it is read.
#pragma once

#include <lua.hpp>

// The index as a positive stack slot; pseudo-indices stay as they are.
int krLuaAbsIndex(lua_State* L, int index);

// Lua's standard argument errors ("number expected, got ...").
float krLuaCheckFloat(lua_State* L, int index);
float krLuaOptFloat(lua_State* L, int index, float fallback);
int krLuaCheckInt(lua_State* L, int index);

// A number from low to high inclusive; anything else (a non-number, NaN, an
// infinity, a value out of range) raises "<what> must be a number from <low>
// to <high>, got <value>" at the caller's line.
double krLuaCheckNumberIn(lua_State* L, int index, double low, double high, const char* what);

// The text of a string or number argument; anything else raises message.
const char* krLuaCheckText(lua_State* L, int index, const char* message);

// The value as text when it is a string or number, else its type name, for
// messages that quote a bad argument.
const char* krLuaValueName(lua_State* L, int index);
