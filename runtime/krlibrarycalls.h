// The library's functions as the game calls them: an error a library
// function raises at its own line is raised again at the game's call.
#pragma once

#include <lua.hpp>

// Notes how messages name the library chunk on top of the stack.
void krLuaNoteLibraryChunk(lua_State* L);
// Pushes a shallow copy of kr (empty when kr is not a table).
void krLuaPushKrCopy(lua_State* L);
// Wraps each Lua function of kr that differs from the copy at before (the
// absolute index of a krLuaPushKrCopy table), noting original -> wrapped in
// the table at wrapped (absolute index).
void krLuaWrapNewLibraryFunctions(lua_State* L, int before, int wrapped);
// Replaces each method in kr_metatables that is a wrapped original.
void krLuaWrapLibraryMethods(lua_State* L, int wrapped);
