/*
 * Copies an exception's text into a plain struct, then raises that text as a Lua error.
 */
#include "binding/krbarrier.h"

#include <cstdio>
#include <new>

const char kKRNotEnoughMemory[] = "not enough memory";

void krDescribeException(const std::exception& caught, KRCaughtException* out) {
  const char* text = dynamic_cast<const std::bad_alloc*>(&caught) ? kKRNotEnoughMemory : caught.what();
  // Longer text is cut to 255 characters and stays terminated.
  snprintf(out->message, sizeof out->message, "%s", text);
}

void krLuaRaiseCaught(lua_State* L, const KRCaughtException& caught) {
  lua_pushstring(L, caught.message);
  lua_error(L);
  __builtin_unreachable();
}
