// Option tables: the tables of named settings that engine functions and
// constructors read. A key that none of them reads is almost always a typo
// that would otherwise vanish, so it is reported once per call site and key,
// naming the closest key that is read.
#pragma once

#include <initializer_list>

#include <lua.hpp>

// Warns about every string key of the table at index that is not in known.
// function names the call in the message, as scripts write it ("world:Body").
void krLuaCheckOptions(lua_State* L, int table, const char* function, std::initializer_list<const char*> known);

// The same for one key at index already found unknown; the candidates come
// from the string keys of the table at candidates for which accept (given
// the stack index of the value) answers true.
void krLuaWarnUnknownOption(lua_State* L, int key, const char* function, int candidates,
                            bool (*accept)(lua_State* L, int value));

// A table of settings that scripts fill by assignment rather than pass to a
// call (kr.config): each string key that is not a key of the table at known
// is reported once, "unknown key 'k' in name", without a call site.
void krLuaCheckSettings(lua_State* L, int table, const char* name, int known);
