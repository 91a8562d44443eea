/*
 * Builds small scenes from Lua source, draws them through kr.DrawSceneNode and judges transform,
 * tint, blend and texture-mode nodes by the pixels, GL calls and state left behind. SetUp() opens
 * the window before it runs any Lua and leaves the square in the global `r`, from which the tests
 * build their nodes. draw() resets the graphics state and renders one Lua expression, then at()
 * turns a world point into a window pixel to compare. Tests of fields and inverse mappings skip
 * drawing and take the C++ object behind a Lua value from node().
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/krgraphics.h"
#include "scene/krstatenode.h"
#include "scene/krtransform.h"
#include "scene_test.h"
#include "support/gl_frame.h"
#include "support/gl_trace.h"
#include "support/log_capture.h"

// A 480 x 320 window shows x -1.5..1.5 and y -1..1: 160 pixels per unit,
// the world origin at pixel (240, 160). `r` is the square 0..0.25 on both
// axes, 40 pixels on a side.

namespace {

class TransformTest : public GLFrameTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start(480, 320));
    ASSERT_EQ(lua.run("r = kr.Rect(0, 0, 0.25, 0.25)"), "");
  }
  // Clears the frame, draws the node and checks the colour at world points.
  void draw(const std::string& node) {
    // The order matters: the frame is cleared, then krInitGraphics() puts the matrices back to
    // their starting state. Matrix nodes leave their change in place after drawing, so without
    // this step each case in a table would start from the previous case's transform.
    krClearColor(0, 0, 0, 1);
    krClear(true, false);
    krInitGraphics();
    std::string error = lua.run("kr.DrawSceneNode(" + node + ")");
    EXPECT_EQ(error, "") << node;
  }
  // Rounds to the nearest pixel, since a product such as 160 * 0.45f may fall just below a whole
  // number. World (0.625, 0.375) becomes pixel (340, 220).
  testing::AssertionResult at(float x, float y, const Pixel& color) {
    return window->pixel_is(static_cast<int>(std::lround(240 + 160 * x)),
                            static_cast<int>(std::lround(160 + 160 * y)), color);
  }
  // Evaluates a Lua expression and returns the userdata address as a node. The cast is unchecked,
  // so the expression must yield a scene node. The value is popped before returning, and the bare
  // pointer does not keep the node from being collected, so use it before running more Lua.
  KRSceneNode* node(const std::string& expression) {
    EXPECT_TRUE(lua.push(expression));
    auto* result = static_cast<KRSceneNode*>(lua_touserdata(lua.L, -1));
    lua_pop(lua.L, 1);
    return result;
  }

  LuaState lua;
};

struct Point {
  float x, y;
};

struct DrawCase {
  const char* node;
  std::vector<Point> inside;   // drawn white
  std::vector<Point> outside;  // left black
};
}  // namespace

TEST_F(TransformTest, MatrixNodesMoveWhatTheirChildDraws) {
  // Nested wrappers apply from the inside out. In the last case scaling makes the square 0..0.5,
  // the quarter turn moves it to x -0.5..0, and the translation to x 0.5..1, so (0.55, 0.45) is
  // white and (1.1, 0.1) black. kr.Transform takes its matrix row by row: the 4th and 8th numbers
  // are the x and y offsets, the 6th scales y, and numbers left out keep their identity values.
  const DrawCase cases[] = {
      {"r", {{0.125f, 0.125f}}, {{-0.1f, 0.1f}, {0.3f, 0.1f}}},
      {"kr.Translate(r, 0.5, 0.25)", {{0.625f, 0.375f}}, {{0.125f, 0.125f}}},
      {"kr.Rotate(r, 90)", {{-0.125f, 0.125f}}, {{0.125f, 0.125f}}},
      // Half a turn about the square's far corner.
      {"kr.Rotate(r, 180, 0.25, 0.25)", {{0.375f, 0.375f}}, {{0.125f, 0.125f}}},
      {"kr.Scale(r, 2)", {{0.45f, 0.45f}}, {{0.55f, 0.1f}, {0.1f, 0.55f}}},
      {"kr.Scale(r, 2, 3)", {{0.45f, 0.7f}}, {{0.55f, 0.1f}, {0.1f, 0.8f}}},
      {"kr.Scale(r, 1, 1, 1, 2)", {{0.45f, 0.45f}}, {{0.55f, 0.1f}}},
      // x' = x + y: the square leans right.
      {"kr.Shear(r, 0, 0, 1)", {{0.4f, 0.2f}}, {{0.05f, 0.2f}}},
      // y' = y + x.
      {"kr.Shear(r, 1)", {{0.2f, 0.4f}}, {{0.2f, 0.05f}}},
      {"kr.Transform(r, 1, 0, 0, 0.5, 0, 1, 0, 0.25, 0, 0, 1, 0, 0, 0, 0, 1)", {{0.625f, 0.375f}}, {{0.125f, 0.125f}}},
      {"kr.Transform(r, 2, 0, 0, 0, 0, -1)", {{0.45f, -0.2f}}, {{0.1f, 0.1f}}},
      {"kr.Translate(kr.Rotate(kr.Scale(r, 2), 90), 1, 0)", {{0.55f, 0.45f}}, {{1.1f, 0.1f}}},
  };
  for (const DrawCase& c : cases) {
    draw(c.node);
    for (const Point& p : c.inside) EXPECT_TRUE(at(p.x, p.y, kWhite)) << c.node << " at " << p.x << ", " << p.y;
    for (const Point& p : c.outside) EXPECT_TRUE(at(p.x, p.y, kBlack)) << c.node << " at " << p.x << ", " << p.y;
  }
}

TEST_F(TransformTest, ScaleTakesASecondNumberAloneAsTheUniformFactor) {
  struct Case {
    const char* node;
    float scale_x, scale_y, scale;
  };
  // One number alone goes to `scale` and leaves scale_x at 1; a second number turns the pair into
  // scale_x and scale_y. The table form names its field, so scale_x = 2 stays on the x axis.
  for (const Case& c : {Case{"kr.Scale(r, 2)", 1, 1, 2}, Case{"kr.Scale(r, 2, 3)", 2, 3, 1},
                        Case{"kr.Scale(r, {scale_x = 2})", 2, 1, 1}, Case{"kr.Scale(r)", 1, 1, 1},
                        Case{"kr.Scale(nil, 4)", 1, 1, 4}}) {
    auto* scale = static_cast<KRScaleNode*>(node(c.node));
    EXPECT_EQ(scale->scale_x, c.scale_x) << c.node;
    EXPECT_EQ(scale->scale_y, c.scale_y) << c.node;
    EXPECT_EQ(scale->scale, c.scale) << c.node;
  }
}

TEST_F(TransformTest, MatrixChangesLastForTheRestOfTheEnclosingDraw) {
  ASSERT_EQ(lua.run("t = kr.Translate(r, 0.5, 0)"), "");
  // Only this first draw goes through draw(). The second calls kr.DrawSceneNode directly, because
  // draw() would reset the matrix that the test wants to find still in place.
  draw("t");
  // Nothing pops the translation: drawing r now lands on top of t's copy.
  ASSERT_EQ(lua.run("kr.DrawSceneNode(kr.Translate(r, 0.5, 0))"), "");
  // The two offsets add up to 1, so the second square covers x 1..1.25 and 1.125 is its middle.
  // Had the first translation been undone, nothing would be drawn here.
  EXPECT_TRUE(at(1.125f, 0.125f, kWhite));
}

TEST_F(TransformTest, NestedTintsMultiplyAndRestoreTheOuterTint) {
  // The outer tint's layer draws the inner tinted square (left), then a plain
  // one (right), which must see only the outer tint again.
  ASSERT_EQ(lua.run("right = kr.Translate(r, 0.5, 0)"
                    "inner = kr.Tint(r, 1, 0.5, 1, 1)"
                    "outer = kr.Tint(kr.Layer(right, inner), 0.5, 1, 1, 1)"),
            "");
  draw("outer");
  // Channels multiply: red 0.5 * 1 and green 1 * 0.5 give (0.5, 0.5, 1) on the left, while the
  // right square keeps the outer (0.5, 1, 1).
  EXPECT_TRUE(at(0.125f, 0.125f, to_pixel(0.5f, 0.5f, 1)));
  EXPECT_TRUE(at(0.625f, 0.125f, to_pixel(0.5f, 1, 1)));
  KRColor tint;
  // With the drawing over, the current tint must be back to full. Red and green are checked
  // because those are the channels the two tints changed.
  krPeekTint(&tint);
  EXPECT_EQ(tint.r, 1);
  EXPECT_EQ(tint.g, 1);
  EXPECT_EQ(lua.eval("outer.red .. ' ' .. outer.alpha"), "0.5 1");
}

TEST_F(TransformTest, BlendModeNodesApplyToTheirChildOnly) {
  ASSERT_EQ(lua.run("red = kr.Tint(r, 1, 0, 0, 1); green = kr.Tint(r, 0, 1, 0, 1);"
                    "added = kr.BlendMode(green, 'add'); blue = kr.Tint(kr.Rect(0.125, 0, 0.25, 0.25), 0, 0, 1, 1)"),
            "");
  // A layer draws its last argument first: red, then green with additive blending, then blue over
  // the right half. Red plus green gives yellow. If 'add' leaked past its node, blue on yellow
  // would come out white instead of pure blue.
  draw("kr.Layer(blue, added, red)");
  EXPECT_TRUE(at(0.05f, 0.125f, {255, 255, 0})) << "green added to red";
  EXPECT_TRUE(at(0.2f, 0.125f, {0, 0, 255})) << "normal blending again after the node";
  EXPECT_EQ(lua.eval("added.mode"), "add");
  EXPECT_EQ(lua.eval("kr.BlendMode().mode"), "normal");
  EXPECT_TRUE(ends_with(lua.run("added.mode = 'foo'"), "Invalid value for field 'mode': 'foo'"));
}

TEST_F(TransformTest, TextureModeNodesSetTheModeWhileTheirChildDraws) {
  ASSERT_EQ(lua.run("probe = test.StateProbe(); m = kr.TextureMode(probe, 'replace')"), "");
  draw("m");
  // The probe stores the texture mode in force at the moment it is drawn, which gives the value
  // inside the wrapper. The GL query below gives the value after it.
  auto* probe = static_cast<TestStateProbe*>(node("probe"));
  EXPECT_EQ(probe->texture_mode, GL_REPLACE);
  GLint mode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_MODULATE);
  EXPECT_EQ(lua.eval("m.mode"), "replace");
  // A mode never set names nothing and is an OpenGL error when drawn.
  EXPECT_EQ(lua.eval("kr.TextureMode(probe).mode"), "nil");
  // Capturing starts after the earlier draw, so the first captured entry belongs to the node
  // without a mode.
  LogCapture log;
  draw("kr.TextureMode(probe)");
  ASSERT_FALSE(log.captured().empty());
  EXPECT_NE(log.captured()[0].find("OpenGL error"), std::string::npos) << log.captured()[0];
}

TEST_F(TransformTest, WrappersWithoutAChildTouchNoState) {
  for (const char* wrapper : {"kr.Wrap()", "kr.Hidden()", "kr.Translate(nil, 1, 2)", "kr.Rotate(nil, 30)",
                              "kr.Scale(nil, 2)", "kr.Shear(nil, 1)", "kr.Transform()", "kr.Tint(nil, 0.5)",
                              "kr.TextureMode(nil, 'add')", "kr.BlendMode(nil, 'add')", "kr.Layer(kr.Wrap())"}) {
    // A new trace for each wrapper keeps the calls apart. The front() in the failure message is
    // evaluated only when the check fails, and then the list is not empty.
    GLTrace trace;
    lua.run(std::string("kr.DrawSceneNode(") + wrapper + ")");
    EXPECT_TRUE(trace.calls().empty()) << wrapper << " issued " << trace.calls().front();
  }
  // The tint is read back too, since kr.Tint(nil, 0.5) must leave it at 1.
  KRColor tint;
  krPeekTint(&tint);
  EXPECT_EQ(tint.r, 1);
}

// --- inverse mappings ---

TEST_F(TransformTest, InverseMappingsUndoTheDrawingTransform) {
  struct Case {
    const char* node;
    Point in, out;
    bool mapped;
  };
  // `mapped` is the expected return value. A scale with a zero factor cannot be undone, so it
  // gives false and leaves the point alone, as does the z scale of 0.5. For the turn about (1, 1),
  // the point (1, 2) lies (0, 1) from the centre; turned back by 90 degrees that is (1, 0), hence
  // (2, 1).
  const Case cases[] = {
      {"kr.Translate(r, 10, 20)", {15, 25}, {5, 5}, true},
      {"kr.Rotate(r, 90)", {0, 1}, {1, 0}, true},
      {"kr.Rotate(r, 90, 1, 1)", {1, 2}, {2, 1}, true},
      {"kr.Scale(r, 2)", {4, 6}, {2, 3}, true},
      {"kr.Scale(r, 2, 4)", {4, 6}, {2, 1.5f}, true},
      {"kr.Scale(r, 1, 1, 0.5)", {4, 6}, {4, 6}, false},
      {"kr.Scale(r, 0, 1)", {4, 6}, {4, 6}, false},
      {"kr.Scale(r, 1, 1, 1, 0)", {4, 6}, {4, 6}, false},
      {"kr.Shear(r, 1, 1, 1)", {4, 6}, {4, 6}, true},
      {"kr.Transform(r, 2)", {4, 6}, {4, 6}, true},
      {"kr.Tint(r, 0.5)", {4, 6}, {4, 6}, true},
      {"r", {4, 6}, {4, 6}, true},
  };
  for (const Case& c : cases) {
    // inverse_transform() writes its result through the pointers, so it works on copies of the
    // input.
    float x = c.in.x, y = c.in.y;
    EXPECT_EQ(node(c.node)->inverse_transform(&x, &y), c.mapped) << c.node;
    EXPECT_NEAR(x, c.out.x, 1e-5) << c.node;
    EXPECT_NEAR(y, c.out.y, 1e-5) << c.node;
  }
}

TEST_F(TransformTest, RotationInverseRoundTripsThroughTheDrawingMatrix) {
  // Where GL puts a point, the inverse brings it back.
  ASSERT_EQ(lua.run("rot = kr.Rotate(r, 37, 0.3, -0.2)"), "");
  auto* rotate = static_cast<KRRotateNode*>(node("rot"));
  // Starting from the identity inside a pushed matrix makes the modelview hold the node's rotation
  // and nothing else. It must be read before the pop, which discards it.
  krPushMatrix();
  krLoadIdentity();
  rotate->draw();
  float m[16];
  krGetModelview(m);
  krPopMatrix();
  const float px = 0.7f, py = 0.4f;
  // GL matrices are stored by column, so x takes elements 0, 4 and 12, the last being the offset.
  // The z terms drop out because the point has z = 0.
  float x = m[0] * px + m[4] * py + m[12];
  float y = m[1] * px + m[5] * py + m[13];
  ASSERT_TRUE(rotate->inverse_transform(&x, &y));
  EXPECT_NEAR(x, px, 1e-5);
  EXPECT_NEAR(y, py, 1e-5);
}

TEST_F(TransformTest, ConstructorsTakeTheChildFirst) {
  // rawequal skips any __eq metamethod, so this proves that the child is the same object and not
  // merely an equal one.
  EXPECT_EQ(lua.eval("rawequal(kr.Tint(r, 0.1, 0.2, 0.3, 0.4).child, r)"), "true");
  EXPECT_EQ(lua.eval("kr.Rect(1, 2, 3, 4).y2"), "4");
  EXPECT_EQ(lua.eval("kr.Translate(r, 1, 2).x1"), "0") << "fields fall through to the child";
  EXPECT_EQ(lua.eval("kr.Transform(r, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16).m16"), "16");
  // kr.Translate accepts the child and up to three numbers; the fourth number is the one refused.
  EXPECT_TRUE(ends_with(lua.run("kr.Translate(r, 1, 2, 3, 4)"), "Too many arguments to function 'kr.Translate'"));
  EXPECT_EQ(lua.eval("kr.Shear().zy"), "0");
  EXPECT_EQ(lua.eval("kr.Scale().scale_z"), "1");
}
