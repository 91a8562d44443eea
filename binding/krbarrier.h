// The barrier between engine code and Lua. Lua reports errors with longjmp,
// so a C++ exception must never unwind through its C frames; every function
// scripts can call runs inside krLuaBarrier, which turns an exception into a
// Lua error ("not enough memory" for a failed allocation, the exception's
// text otherwise) that pcall catches like any other.
//
// The exception is caught and the function's own objects are destroyed
// before the Lua error is raised: nothing with a destructor is live when
// lua_error jumps.
#pragma once

#include <cstddef>
#include <exception>

#include <lua.hpp>

// The text of a failed allocation, as scripts see it.
extern const char kKRNotEnoughMemory[];

// What a script is told about a caught exception.
struct KRCaughtException {
  char message[256];
};
void krDescribeException(const std::exception& caught, KRCaughtException* out);
[[noreturn]] void krLuaRaiseCaught(lua_State* L, const KRCaughtException& caught);

template <lua_CFunction Function>
int krLuaBarrier(lua_State* L) {
  KRCaughtException caught;
  try {
    return Function(L);
  } catch (const std::exception& e) {
    krDescribeException(e, &caught);
  }
  krLuaRaiseCaught(L, caught);
}
