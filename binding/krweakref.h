// References in the weak table kr.wrefs: engine structures find an object
// again through them without keeping it alive.
#pragma once

#include <lua.hpp>

// Registry reference to kr.wrefs, taken by the runtime once the library has run.
extern int g_wrefs_ref;

// Adds the value at index to kr.wrefs and returns its reference number.
int krLuaAddWeakRef(lua_State* L, int index);
// Pushes the referenced value, or nil once it has been collected.
void krLuaPushWeakRef(lua_State* L, int ref);
void krLuaDelWeakRef(lua_State* L, int ref);
