// JSON text through kr.FromJSON; whatever it accepts, kr.ToJSON writes back
// either as text kr.FromJSON accepts again or with an error.
#include "fuzz/krfuzzlua.h"

// Calls kr.<name> on the value at the top; true and the result on top when
// it returned a non-nil value.
static bool call_kr(lua_State* L, const char* name) {
  lua_getglobal(L, "kr");
  lua_getfield(L, -1, name);
  lua_remove(L, -2);
  lua_insert(L, -2);
  return lua_pcall(L, 1, 1, 0) == 0 && !lua_isnil(L, -1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lua_State* L = krFuzzLuaState();
  lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
  if (call_kr(L, "FromJSON") && call_kr(L, "ToJSON")) {
    krFuzzRequire(call_kr(L, "FromJSON"), "kr.FromJSON reads what kr.ToJSON wrote");
  }
  krFuzzResetLuaState(L);
  return 0;
}
