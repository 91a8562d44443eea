/*
 * Carries a caught C++ exception over to a Lua error through a plain struct.
 */
#include "binding/krbarrier.h"

#include <cstdio>
#include <new>

const char kKRNotEnoughMemory[] = "not enough memory";

void krDescribeException(const std::exception& caught, KRCaughtException* out) {
  const char* text = dynamic_cast<const std::bad_alloc*>(&caught) ? kKRNotEnoughMemory : caught.what();
  // Copied because the exception is gone when the error is raised; text beyond 255 bytes is cut
  // off.
  snprintf(out->message, sizeof out->message, "%s", text);
  out->at_caller = dynamic_cast<const KRScriptError*>(&caught) != nullptr;
}

void krLuaRaiseCaught(lua_State* L, const KRCaughtException& caught) {
  if (caught.at_caller) {
    luaL_where(L, 1);
    lua_pushstring(L, caught.message);
    lua_concat(L, 2);
  } else {
    lua_pushstring(L, caught.message);
  }
  lua_error(L);
  __builtin_unreachable();
}
