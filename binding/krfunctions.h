// The engine functions of the global table kr. Each one is declared next to
// its implementation and registered at static initialisation, so no central
// list exists; set-up installs them sorted by their table position.
//
//   KR_FUNCTION(59, LoadSamples) { ...body with lua_State* L... }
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

class KRRegisterFunction {
 public:
  KRRegisterFunction(int position, const char* name, lua_CFunction function);
};

// Sets every registered function as a field of the table on top of the stack.
void krLuaRegisterFunctions(lua_State* L);
// Every registered function, ordered by position.
std::vector<KRFunctionDef> krRegisteredFunctions();
// Orders definitions by position; two that share a position or a name are a
// programming error that stops the program, naming both.
void krSortFunctionDefs(KRFunctionDef* defs, int count);

// The function runs inside the exception barrier of binding/krbarrier.h.
#define KR_FUNCTION(position, Name)                                             \
  static int kr_function_##Name(lua_State* L);                                  \
  static KRRegisterFunction kr_register_function_##Name(                        \
      position, #Name, krLuaBarrier<kr_function_##Name>);                       \
  static int kr_function_##Name(lua_State* L)
