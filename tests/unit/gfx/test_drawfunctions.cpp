/*
 * Runs short Lua chunks that call the kr drawing functions and checks what they leave behind:
 * pixels, the current colour, the modelview depth and the text of a raised error. A test starts a
 * frame before its first chunk, and a chunk that succeeds yields an empty string. Scripts and
 * direct C++ calls act on the same matrix state, so a test can mix them.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/gl_frame.h"
#include "support/lua_state.h"

namespace {

class DrawFunctionsTest : public GLFrameTest {
 protected:
  LuaState lua;
};

// The size test has to come first: sizes are unsigned, so a longer tail would wrap the subtraction
// and make compare throw.
bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

// 480 x 320 shows x -1.5..1.5, y -1..1: 160 pixels per unit, origin at (240, 160).

TEST_F(DrawFunctionsTest, PrimitivesDrawInWorldCoordinates) {
  ASSERT_TRUE(start(480, 320));
  ASSERT_EQ(lua.run("kr.DrawRect(0, 0, 1.5, 1)"), "");
  EXPECT_TRUE(window->pixel_is(300, 200, kWhite));
  EXPECT_TRUE(window->pixel_is(200, 200, kBlack));

  ASSERT_EQ(lua.run("kr.DrawEllipse(-1, -0.5, 0.25, 0.25)"), "");
  // The centre (-1, -0.5) is pixel (80, 80) and the radius 0.25 is 40 pixels, so row 125, 45 above
  // the centre, lies outside.
  EXPECT_TRUE(window->pixel_is(80, 80, kWhite));
  EXPECT_TRUE(window->pixel_is(80, 125, kBlack));

  // A new frame wipes the earlier shapes, so they cannot satisfy or spoil the checks that follow.
  krInitGraphics();
  ASSERT_EQ(lua.run("kr.DrawUnitSquare()"), "");
  EXPECT_TRUE(window->pixel_is(170, 90, kWhite));
  EXPECT_TRUE(window->pixel_is(170, 250, kBlack));
  krInitGraphics();
  ASSERT_EQ(lua.run("kr.DrawUnitCircle()"), "");
  EXPECT_TRUE(window->pixel_is(395, 160, kWhite));
  EXPECT_TRUE(window->pixel_is(20, 160, kBlack));
}

TEST_F(DrawFunctionsTest, TintsAndMatricesFromScripts) {
  ASSERT_TRUE(start(480, 320));
  ASSERT_EQ(lua.run("kr.PushTint(0.5, 1, 1)"), "");
  KRColor color = current_color();
  EXPECT_FLOAT_EQ(color.r, 0.5f);
  EXPECT_FLOAT_EQ(color.a, 1) << "alpha defaults to 1";
  ASSERT_EQ(lua.run("kr.PushTint(0.5, 0.5, 1, 0.5) kr.DrawRect(-1, -1, 1, 1)"), "");
  EXPECT_TRUE(window->pixel_is(240, 160, to_pixel(0.125f, 0.25f, 0.5f)));
  // One pop more than the two pushes: an empty stack must stay white.
  ASSERT_EQ(lua.run("kr.PopTint() kr.PopTint() kr.PopTint()"), "");
  color = current_color();
  EXPECT_FLOAT_EQ(color.r, 1);
  EXPECT_FLOAT_EQ(color.g, 1);

  // A translation inside a push/pop pair moves only what is drawn inside it.
  ASSERT_EQ(lua.run("kr.PushMatrix()"), "");
  EXPECT_EQ(krModelviewDepth(), 2);
  krTranslate(1, 0, 0);
  // Had the translation leaked, this square would be centred on pixel 400 instead of 240.
  ASSERT_EQ(lua.run("kr.PopMatrix() kr.DrawRect(-0.1, -0.1, 0.1, 0.1)"), "");
  EXPECT_TRUE(window->pixel_is(240, 160, kWhite));
  EXPECT_TRUE(window->pixel_is(380, 160, to_pixel(0.125f, 0.25f, 0.5f))) << "the earlier tinted rect";
}

TEST_F(DrawFunctionsTest, ArgumentErrors) {
  ASSERT_TRUE(start(64, 64));
  // An explicit nil counts as an argument, so it passes the count check and fails the type check.
  const struct {
    const char* chunk;
    const char* message;
  } cases[] = {
      {"kr.PushTint(1, 1)", "Expecting at least 3 args, got 2."},
      {"kr.PushTint(1, 1, 'x')", "bad argument #3 to 'PushTint' (number expected, got string)"},
      {"kr.PushTint(1, 1, 1, {})", "bad argument #4 to 'PushTint' (number expected, got table)"},
      {"kr.DrawRect(1, 2, 3)", "Expecting at least 4 args, got 3."},
      {"kr.DrawRect(1, 2, 3, nil)", "bad argument #4 to 'DrawRect' (number expected, got nil)"},
      {"kr.DrawEllipse()", "Expecting at least 4 args, got 0."},
      {"kr.DrawEllipse(0, 0, 'wide', 1)", "bad argument #3 to 'DrawEllipse' (number expected, got string)"},
  };
  for (const auto& c : cases) {
    std::string error = lua.run(c.chunk);
    EXPECT_TRUE(ends_with(error, c.message)) << c.chunk << " raised: " << error;
  }
  KRColor color = current_color();
  EXPECT_FLOAT_EQ(color.r * color.g * color.b * color.a, 1) << "no tint was pushed";
}
