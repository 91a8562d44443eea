// A bare Lua state with the standard libraries and the engine's kr
// functions, for testing engine functions without the whole runtime.
#pragma once

#include <string>

#include <lua.hpp>

#include "binding/krfunctions.h"

class ScriptState {
 public:
  ScriptState() : L(luaL_newstate()) {
    luaL_openlibs(L);
    lua_newtable(L);
    krLuaRegisterFunctions(L);
    lua_setglobal(L, "kr");
  }
  ~ScriptState() { lua_close(L); }
  ScriptState(const ScriptState&) = delete;
  ScriptState& operator=(const ScriptState&) = delete;

  // Runs a chunk; returns its error message, or "" when it ran.
  std::string run(const std::string& code) {
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") == 0 && lua_pcall(L, 0, 0, 0) == 0) return "";
    std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
    lua_pop(L, 1);
    return message;
  }

  // Evaluates an expression; its first result as a string ("nil" and so on
  // through tostring), or "error: <message>".
  std::string eval(const std::string& expression) {
    std::string error = run("__result = tostring((" + expression + "))");
    if (!error.empty()) return "error: " + error;
    lua_getglobal(L, "__result");
    std::string result = lua_tostring(L, -1);
    lua_pop(L, 1);
    return result;
  }

  lua_State* const L;
};
