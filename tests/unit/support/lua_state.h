// A Lua state set up as the runtime sets up its own: class registry, the
// standard libraries and every kr function. Chunks run in protected mode so
// a test can look at the error a script would see.
#pragma once

#include <lua.hpp>

#include <string>

#include "binding/krffi.h"
#include "binding/krfunctions.h"

class LuaState {
 public:
  LuaState() : L(luaL_newstate()) {
    krLuaInitFFI(L);
    luaL_openlibs(L);
    lua_getglobal(L, "kr");
    krLuaRegisterFunctions(L);
    lua_pop(L, 1);
  }
  ~LuaState() { lua_close(L); }
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  // Runs the chunk; the error message, or empty when it succeeded.
  std::string run(const std::string& chunk) {
    std::string error;
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
      lua_pop(L, 1);
    }
    return error;
  }
  // The value of a Lua expression as tostring gives it, or "error: <message>".
  std::string eval(const std::string& expression) {
    std::string chunk = "return tostring(" + expression + ")";
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
      std::string error = std::string("error: ") + lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    std::string value = lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
  }

  lua_State* const L;
};
