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
#include <stdexcept>

#include <lua.hpp>

// The text of a failed allocation, as scripts see it.
extern const char kKRNotEnoughMemory[];

// A mistake of the calling script found deep inside engine code: the Lua error
// it becomes names the script's position, as luaL_error would.
class KRScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a script is told about a caught exception.
struct KRCaughtException {
  char message[256];
  bool at_caller = false;  // prefix the calling script's position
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
