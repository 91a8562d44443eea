#include <gtest/gtest.h>

#include "binding_test_classes.h"
#include "support/lua_state.h"

// The test classes stand in for the scene's nodes and wrappers.
struct TestWrapperClasses {
  TestWrapperClasses() { krLuaSetWrapperClasses("test.Node", "test.Wrap"); }
  ~TestWrapperClasses() { krLuaSetWrapperClasses("kr.SceneNode", "kr.Wrap"); }
};

class BindingTest : public testing::Test {
 protected:
  TestWrapperClasses classes;
  LuaState lua;
};

TEST_F(BindingTest, Smoke) {
  EXPECT_EQ(lua.run("o = test.Offset(nil, 1, 2)"), "");
  EXPECT_EQ(lua.eval("o.x"), "1");
  EXPECT_EQ(lua.eval("o.y"), "2");
  EXPECT_EQ(lua.eval("o.z"), "9");
  EXPECT_EQ(lua.eval("o.type"), "test.Offset");
  EXPECT_EQ(lua.run("s = test.Sample{gain = 2, mode = 'hard', label = 'a', note = 'n'}"), "");
  EXPECT_EQ(lua.eval("s.gain"), "2");
  EXPECT_EQ(lua.eval("s.mode"), "hard");
  EXPECT_EQ(lua.eval("s.note"), "n");
  EXPECT_EQ(lua.run("w = test.Wrap(s)"), "");
  EXPECT_EQ(lua.eval("w.gain"), "2");
  EXPECT_EQ(lua.eval("select(1, w:Bump(3))"), "3");
}
