// A Lua state in which test.Node and test.Wrap play the scene's node base
// and wrapper classes.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "binding_test_classes.h"
#include "support/lua_state.h"

// Errors raised while a chunk runs carry its position in front:
// "[string \"...\"]:1: <message>". Errors raised from C alone carry none.
inline bool error_matches(const std::string& actual, const std::string& expected) {
  std::string tail = ":1: " + expected;
  return actual == expected ||
         (actual.size() > tail.size() && actual.compare(actual.size() - tail.size(), tail.size(), tail) == 0);
}

struct TestWrapperClasses {
  TestWrapperClasses() { krLuaSetWrapperClasses("test.Node", "test.Wrap"); }
  ~TestWrapperClasses() { krLuaSetWrapperClasses("kr.SceneNode", "kr.Wrap"); }
};

class BindingTest : public testing::Test {
 protected:
  // The engine object behind a global.
  template <class T>
  T* object(const char* global, T* (*expect)(lua_State*, int)) {
    lua_getglobal(lua.L, global);
    T* result = expect(lua.L, -1);
    lua_pop(lua.L, 1);
    return result;
  }
  TestSample* sample(const char* global) { return object(global, kr_expect_TestSample); }

  // A table of Lua expressions and the values they give.
  struct ValueCase {
    const char* expression;
    const char* value;
  };
  void expect_values(std::initializer_list<ValueCase> cases) {
    for (const ValueCase& c : cases) EXPECT_EQ(lua.eval(c.expression), c.value) << c.expression;
  }
  // A table of chunks and the errors they raise.
  struct ErrorCase {
    const char* chunk;
    const char* error;
  };
  void expect_errors(std::initializer_list<ErrorCase> cases) {
    for (const ErrorCase& c : cases) EXPECT_PRED2(error_matches, lua.run(c.chunk), c.error) << c.chunk;
  }

  TestWrapperClasses classes;
  LuaState lua;
};
