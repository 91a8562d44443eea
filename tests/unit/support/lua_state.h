// A Lua state set up as the runtime sets up its own: class registry, the
// standard libraries and every kr function. Chunks run in protected mode so
// a test can look at the error a script would see. Only one state may exist
// at a time: each one rebuilds the class records.
//
//   TEST_F(LuaStateTest, Something) {
//     EXPECT_EQ(lua.run("n = kr.Translate(nil, 1, 2)"), "");
//     EXPECT_EQ(lua.eval("n.x + n.y"), "3");
//     EXPECT_EQ(lua.run("n.x = {}"), "bad argument #3 to '" KR_NEWINDEX_NAME "' (number expected, got table)");
//   }
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "binding/krclass.h"
#include "binding/krffi.h"
#include "runtime/krlibraries.h"
#include "support/test_classes.h"

// What Lua's argument errors call a field write: PUC Lua 5.1 cannot name
// the metamethod, LuaJIT names it.
#ifdef LUAJIT_VERSION
#define KR_NEWINDEX_NAME "__newindex"
#else
#define KR_NEWINDEX_NAME "?"
#endif

class LuaState {
 public:
  LuaState() : L(luaL_newstate()) {
    krLuaOpenEngine(L, krTestRegistry());
  }
  ~LuaState() { krLuaCloseState(L); }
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
  // The value of a Lua expression as tostring gives it (every byte), or
  // "error: <message>".
  std::string eval(const std::string& expression) {
    if (!push("tostring(" + expression + ")")) {
      std::string error = std::string("error: ") + lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string value(text, length);
    lua_pop(L, 1);
    return value;
  }
  // Pushes the value of a Lua expression; on failure pushes the error
  // message and returns false.
  bool push(const std::string& expression) {
    std::string chunk = "return " + expression;
    return luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0;
  }
  // The engine object of class C that a Lua expression gives, or null.
  template <class C>
  C* object(const std::string& expression) {
    if (!push(expression)) {
      ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
      lua_pop(L, 1);
      return nullptr;
    }
    C* result = krLuaIsInstance(L, -1, KRClassOf<C>::type()) ? static_cast<C*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 1);
    return result;
  }
  // Full collections until nothing more is freed: objects held only by a
  // collected object's environment table go one cycle later.
  void collect() {
    int before;
    do {
      before = lua_gc(L, LUA_GCCOUNT, 0);
      lua_gc(L, LUA_GCCOLLECT, 0);
    } while (lua_gc(L, LUA_GCCOUNT, 0) < before);
  }

  lua_State* const L;
};

class LuaStateTest : public testing::Test {
 protected:
  LuaState lua;
};
