// The engine functions of the global table kr. Each one is defined next to
// its implementation, listed in its library's function list (binding/
// krlibrary.h), and given its place in the kr table in the runtime's one list
// of places (runtime/krlibraries.cpp):
//
//   KR_FUNCTION(LoadSamples) { ...body with lua_State* L... }
//
// Positions 1..85 are the documented table; engine additions use 100 and up.
#pragma once

#include <vector>

#include <lua.hpp>

#include "binding/krbarrier.h"

struct KRFunctionDef {
  int position;
  const char* name;
  lua_CFunction function;
};

// Sets each function as a field of the table on top of the stack, in order.
void krLuaSetFunctions(lua_State* L, const std::vector<KRFunctionDef>& defs);
// Orders definitions by position; two that share a position or a name are a
// programming error that stops the program, naming both.
void krSortFunctionDefs(KRFunctionDef* defs, int count);

// Defines kr_function_<Name>, which runs the body inside the exception
// barrier of binding/krbarrier.h.
#define KR_FUNCTION(Name)                                                      \
  static int kr_function_body_##Name(lua_State* L);                            \
  int kr_function_##Name(lua_State* L) { return krLuaBarrier<kr_function_body_##Name>(L); } \
  static int kr_function_body_##Name(lua_State* L)
