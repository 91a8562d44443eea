/*
 * Draws small scenes given as Lua expressions into a real window and judges them by the pixels
 * that come back. Where pixels can't tell, probe leaves record the OpenGL state in effect at their
 * turn, and traces record the calls issued. Many cases rest on a layer drawing its last argument
 * first: what a node leaves behind then shows in the sibling listed before it. Several tests end
 * by checking that the device layer, its cache and OpenGL are back at rest, since later drawing
 * depends on that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/kropengl.h"
#include "support/gl_trace.h"
#include "support/log_capture.h"
#include "test_3d_frame.h"

// `r` is the white square 0..0.5 on both axes, 80 pixels on a side.

namespace {
// The points lie close to the expected edges. An offset of 0.02 units is about 3 pixels at 160
// pixels per unit, so a shape that is slightly too large, too small or displaced fails.
struct ShapeCase {
  const char* node;
  std::vector<WorldPoint> inside;   // drawn white
  std::vector<WorldPoint> outside;  // left black
};

class ThreeDTest : public Frame3DTest {
 protected:
  // The base set-up opens the window and has to run before the first node is built. `r` is a Lua
  // global, so the expressions in the tests can name it.
  void SetUp() override {
    Frame3DTest::SetUp();
    ASSERT_EQ(lua.run("r = kr.Rect(0, 0, 0.5, 0.5)"), "");
  }
  void draw_shape(const ShapeCase& c) {
    draw(c.node);
    for (const WorldPoint& p : c.inside) EXPECT_TRUE(at_is(p.x, p.y, kWhite)) << c.node << " at " << p.x << "," << p.y;
    for (const WorldPoint& p : c.outside) EXPECT_TRUE(at_is(p.x, p.y, kBlack)) << c.node << " at " << p.x << "," << p.y;
  }
};


// A node, one point to sample and the colour expected there, compared with the default tolerance
// of at_is.
struct ColorCase {
  const char* node;
  WorldPoint point;
  Pixel color;
};
}  // namespace

// --- perspective and pitch ---

TEST_F(ThreeDTest, PerspectiveKeepsThePlaneZeroAndScalesByDistance) {
  // The size on screen is the eye's distance to the plane z = 0 divided by its distance to the
  // shape. By default the plane is 2 away, so z = -2 gives 2 / 4 and the square ends at 0.25,
  // while z = 0.5 gives 2 / 1.5 and it ends at 0.667. With a plane distance of 4, z = -2 gives 4 /
  // 6 and an edge at 0.333. At z = -9 the distance is 11, past far, and at z = 1.5 it is 0.5, in
  // front of near.
  const ShapeCase cases[] = {
      {"kr.Perspective(r)", {{0.02f, 0.02f}, {0.48f, 0.48f}}, {{0.52f, 0.25f}, {0.25f, 0.52f}, {-0.02f, 0.25f}}},
      // Twice as far from the eye: half the size, towards the centre.
      {"kr.Perspective(kr.Translate(r, 0, 0, -2))", {{0.23f, 0.23f}}, {{0.27f, 0.1f}, {0.1f, 0.27f}}},
      // Three quarters as far: a third larger.
      {"kr.Perspective(kr.Translate(r, 0, 0, 0.5))", {{0.64f, 0.64f}}, {{0.69f, 0.3f}, {0.3f, 0.69f}}},
      {"kr.Perspective(r, 1, 4, 10)", {{0.48f, 0.48f}}, {{0.52f, 0.25f}}},
      {"kr.Perspective(kr.Translate(r, 0, 0, -2), 1, 4, 10)", {{0.31f, 0.31f}}, {{0.35f, 0.1f}}},
      // The vanishing point moves the plane z = 0 with it...
      {"kr.Perspective(r, 1, 2, 10, 0.5, 0)", {{0.52f, 0.25f}, {0.98f, 0.25f}}, {{0.48f, 0.25f}, {1.02f, 0.25f}}},
      // ... and what lies far off the centre converges on it.
      {"kr.Perspective(kr.Translate(kr.Rect(-0.1, -0.1, 0.1, 0.1), 0, 0, -6), 1, 2, 10, 0.5, 0.25)",
       {{0.5f, 0.25f}},
       {{0, 0}, {0.56f, 0.25f}}},
      // Beyond far and nearer than near nothing is drawn.
      {"kr.Perspective(kr.Translate(r, 0, 0, -9))", {}, {{0.03f, 0.03f}}},
      {"kr.Perspective(kr.Translate(r, 0, 0, 1.5))", {}, {{0.25f, 0.25f}, {1, 0.5f}}},
  };
  for (const ShapeCase& c : cases) draw_shape(c);
}

TEST_F(ThreeDTest, PerspectiveFitsAWorldViewportOffTheOrigin) {
  // x 0..3 and y 0..2: the square's copy at z = -2 shrinks towards (1.5, 1).
  ASSERT_TRUE(start(480, 320, false, 0, 0, 3, 2));
  ASSERT_EQ(lua.run("s = kr.Rect(1.5, 1, 2, 1.5)"), "");
  draw("kr.Perspective(kr.Translate(s, 0, 0, -2))");
  // World (x, y) is pixel (160 x, 160 y) in this window.
  EXPECT_TRUE(window->pixel_is(160 * 1.5 + 2, 160 + 2, kWhite));
  // Halving the 0.5 sides leaves x 1.5..1.75 and y 1..1.25, so the far corner is at pixel (280,
  // 200). Pixel (278, 198) is just inside it and column 283 just outside.
  EXPECT_TRUE(window->pixel_is(160 * 1.75 - 2, 160 * 1.25 - 2, kWhite));
  EXPECT_TRUE(window->pixel_is(160 * 1.75 + 3, 160 * 1.1, kBlack));
  EXPECT_TRUE(window->pixel_is(160 * 1.5 - 3, 160 * 1.1, kBlack));
}

// The modelview is moved off the identity first; a node that reset the matrix instead of restoring
// it would otherwise pass. The comparison is exact, so undoing a transform by multiplying with its
// inverse would risk failing on rounding.
TEST_F(ThreeDTest, PerspectiveLeavesBothMatricesAsItFoundThem) {
  float projection[16], modelview[16], after[16];
  krTranslate(0.25f, 0, 0);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  krGetModelview(modelview);
  EXPECT_EQ(lua.run("kr.DrawSceneNode(kr.Perspective(kr.Pitch(kr.Translate(r, 0, 0, -1), 30), 1, 3, 20, 1, 1))"),
            "");
  glGetFloatv(GL_PROJECTION_MATRIX, after);
  EXPECT_TRUE(std::equal(after, after + 16, projection));
  krGetModelview(after);
  EXPECT_TRUE(std::equal(after, after + 16, modelview));
  expect_device_at_rest();
}

TEST_F(ThreeDTest, PitchTiltsItsChildAboutTheXAxis) {
  ASSERT_EQ(lua.run("q = kr.Rect(-0.25, 0, 0.25, 0.5)"), "");
  const ShapeCase cases[] = {
      {"kr.Pitch(q)", {{0, 0.48f}}, {{0, 0.52f}}},
      // Seen from the front a tilt by 60 degrees halves the height.
      {"kr.Pitch(q, 60)", {{0, 0.23f}, {0.23f, 0.1f}}, {{0, 0.27f}, {0.27f, 0.1f}}},
      {"kr.Pitch(q, -60)", {{0, 0.23f}}, {{0, 0.27f}}},
      {"kr.Pitch(q, 180)", {{0, -0.48f}}, {{0, 0.25f}}},
      // Under a perspective the top edge comes towards the eye and widens.
      {"kr.Perspective(kr.Pitch(q, 60))", {{0.28f, 0.27f}, {0.24f, 0.02f}}, {{0.28f, 0.02f}, {0, 0.34f}}},
      {"kr.Pitch(kr.Pitch(q, 30), 30)", {{0, 0.23f}}, {{0, 0.27f}}},
  };
  for (const ShapeCase& c : cases) draw_shape(c);
}

// A failed inverse_transform has to leave the point as it was, which is why x and y are compared
// exactly after the call.
TEST_F(ThreeDTest, NoPointMapsBackThroughPerspectiveOrPitch) {
  for (const char* expression : {"kr.Perspective(r)", "kr.Pitch(r)", "kr.Pitch(r, 30)"}) {
    ASSERT_TRUE(lua.push(expression));
    auto* node = static_cast<KRSceneNode*>(lua_touserdata(lua.L, -1));
    lua_pop(lua.L, 1);
    float x = 0.1f, y = 0.2f;
    EXPECT_FALSE(node->inverse_transform(&x, &y)) << expression;
    EXPECT_EQ(x, 0.1f);
    EXPECT_EQ(y, 0.2f);
  }
  // These nodes change how fragments are treated and not where points land, so the mapping back
  // succeeds.
  for (const char* expression : {"kr.CullFace(r)", "kr.DepthTest(r)", "kr.DepthMask(r)", "kr.Fog(r)"}) {
    ASSERT_TRUE(lua.push(expression));
    float x = 0.1f, y = 0.2f;
    EXPECT_TRUE(static_cast<KRSceneNode*>(lua_touserdata(lua.L, -1))->inverse_transform(&x, &y)) << expression;
    lua_pop(lua.L, 1);
  }
}

// --- culling ---

TEST_F(ThreeDTest, CullFaceRemovesTheFacesItsModeNames) {
  // `front` winds counter-clockwise on screen, `back` clockwise.
  ASSERT_EQ(lua.run("front = kr.Rect(0, 0, 0.25, 0.25); back = kr.Rect(0.75, 0, 0.5, 0.25)"
                    "front2 = kr.Rect(-0.5, 0, -0.25, 0.25); back2 = kr.Rect(-0.75, 0.5, -1, 0.75)"
                    "both = kr.Layer(front, back)"),
            "");
  // Both squares are sampled at the same height, at x 0.125 for `front` and x 0.625 for `back`.
  struct Case {
    const char* node;
    bool front, back;
    float y;  // of both squares' centres
  };
  // `back` gets its clockwise winding from having its x coordinates swapped. The turn by 180
  // degrees reverses both windings and mirrors y, so default culling now removes `front`, and the
  // centres move from 0.125 to -0.125.
  const Case cases[] = {
      {"both", true, true, 0.125f},
      {"kr.CullFace(both)", true, false, 0.125f},
      {"kr.CullFace(both, 'back')", true, false, 0.125f},
      {"kr.CullFace(both, 'front')", false, true, 0.125f},
      {"kr.CullFace(both, 'off')", true, true, 0.125f},
      // Turned over, each shows its other side.
      {"kr.Pitch(kr.CullFace(both), 180)", false, true, -0.125f},
  };
  for (const Case& c : cases) {
    draw(c.node);
    EXPECT_TRUE(at_is(0.125f, c.y, c.front ? kWhite : kBlack)) << c.node;
    EXPECT_TRUE(at_is(0.625f, c.y, c.back ? kWhite : kBlack)) << c.node;
  }
}

// The inner node is the last argument and so draws first. The sibling drawn after it shows whether
// the outer mode came back, in both directions: from culling to off, and from off to culling.
TEST_F(ThreeDTest, NestedCullFacesCullOnlyInsideTheInnerNode) {
  ASSERT_EQ(lua.run("front = kr.Rect(0, 0, 0.25, 0.25); front2 = kr.Rect(-0.5, 0, -0.25, 0.25)"
                    "back = kr.Rect(0.75, 0, 0.5, 0.25); back2 = kr.Rect(-0.75, 0.5, -1, 0.75)"),
            "");
  // A layer draws its last argument first.
  draw("kr.CullFace(kr.Layer(front2, kr.CullFace(front, 'front')), 'off')");
  EXPECT_TRUE(at_is(0.125f, 0.125f, kBlack));
  EXPECT_TRUE(at_is(-0.375f, 0.125f, kWhite));
  draw("kr.CullFace(kr.Layer(back2, kr.CullFace(back, 'off')), 'back')");
  EXPECT_TRUE(at_is(0.625f, 0.125f, kWhite));
  EXPECT_TRUE(at_is(-0.875f, 0.625f, kBlack));

  // Snapshot 0 comes from the inner probe and snapshot 1 from the outer one, again because the
  // last argument draws first. The fixture emptied the list, and the two scenes above hold no
  // probes, so exactly two are expected.
  draw("kr.CullFace(kr.Layer(test.GLProbe(), kr.CullFace(test.GLProbe(), 'front')), 'back')");
  ASSERT_EQ(probe_snapshots().size(), 2u);
  EXPECT_TRUE(probe_snapshots()[0].cull);
  EXPECT_EQ(probe_snapshots()[0].cull_mode, GL_FRONT);
  EXPECT_TRUE(probe_snapshots()[1].cull);
  EXPECT_EQ(probe_snapshots()[1].cull_mode, GL_BACK);
  expect_device_at_rest();
}

// --- depth ---

TEST_F(ThreeDTest, DepthTestHidesTheFartherQuadAndDepthMaskLetsItThrough) {
  // Red near (z 0.5) over 0..0.5, green far (z -0.5) over 0.25..0.75; a
  // layer draws its last argument first, so red comes first.
  ASSERT_EQ(lua.run("near = kr.Translate(kr.Tint(kr.Rect(0, 0, 0.5, 0.5), 1, 0, 0, 1), 0, 0, 0.5)"
                    "far = kr.Translate(kr.Tint(kr.Rect(0.25, 0.25, 0.75, 0.75), 0, 1, 0, 1), 0, 0, -0.5)"),
            "");
  const Pixel red = {255, 0, 0}, green = {0, 255, 0};
  // At (0.4, 0.4) the quads overlap. Without a depth test the later one, green, wins; with it
  // green at z -0.5 fails against the stored 0.5 and red stays. A near quad that writes no depth
  // leaves nothing to fail against. Switching the test off around it has the same effect, since
  // OpenGL writes no depth while the test is disabled. Under the perspective the quads cover
  // 0..0.667 and 0.2..0.6, so the point is still in both.
  const ColorCase cases[] = {
      {"kr.Layer(far, near)", {0.4f, 0.4f}, green},
      {"kr.DepthTest(kr.Layer(far, near))", {0.4f, 0.4f}, red},
      {"kr.DepthTest(kr.Layer(far, near), true)", {0.1f, 0.1f}, red},
      {"kr.DepthTest(kr.Layer(far, near), false)", {0.4f, 0.4f}, green},
      {"kr.DepthTest(kr.Layer(far, kr.DepthMask(near, false)))", {0.4f, 0.4f}, green},
      {"kr.DepthTest(kr.Layer(far, kr.DepthMask(near, true)))", {0.4f, 0.4f}, red},
      // The outer test is back for the far quad after an inner one without it.
      {"kr.DepthTest(kr.Layer(far, kr.DepthTest(near, false)))", {0.4f, 0.4f}, green},
      {"kr.DepthTest(kr.Layer(far, kr.DepthTest(near)))", {0.4f, 0.4f}, red},
      // The same through a perspective: the near quad grows, the far one shrinks.
      {"kr.Perspective(kr.DepthTest(kr.Layer(far, near)))", {0.4f, 0.4f}, red},
      {"kr.Perspective(kr.Layer(far, near))", {0.4f, 0.4f}, green},
      {"kr.Perspective(kr.DepthTest(kr.Layer(far, kr.DepthMask(near, false))))", {0.4f, 0.4f}, green},
  };
  for (const ColorCase& c : cases) {
    draw(c.node);
    EXPECT_TRUE(at_is(c.point.x, c.point.y, c.color)) << c.node;
    expect_device_at_rest();
  }
}

TEST_F(ThreeDTest, NestedDepthNodesRestoreWhatTheyFound) {
  struct Case {
    const char* node;
    std::vector<bool> test, mask;  // per probe, in drawing order
  };
  // The vectors run in drawing order, not in the order of the text. In the third case the inner
  // probe draws first and sees the test off, then the outer one sees it on again, hence {false,
  // true}.
  const Case cases[] = {
      {"kr.DepthTest(p)", {true}, {true}},
      {"kr.DepthTest(p, false)", {false}, {true}},
      {"kr.DepthTest(kr.Layer(p, kr.DepthTest(p, false)))", {false, true}, {true, true}},
      {"kr.DepthTest(kr.Layer(p, kr.DepthTest(p, true)), false)", {true, false}, {true, true}},
      {"kr.DepthTest(kr.Layer(p, kr.DepthTest(p)))", {true, true}, {true, true}},
      {"kr.DepthMask(kr.Layer(p, kr.DepthMask(p, true)), false)", {false, false}, {true, false}},
      {"kr.DepthMask(kr.Layer(p, kr.DepthTest(kr.DepthMask(p, false))))", {true, false}, {false, true}},
  };
  ASSERT_EQ(lua.run("p = test.GLProbe()"), "");
  for (const Case& c : cases) {
    // Drawing appends to the list and doesn't empty it, so the probes of the previous case have to
    // go first.
    probe_snapshots().clear();
    draw(c.node);
    // This has to be fatal: the loop below indexes the snapshots by the expected count.
    ASSERT_EQ(probe_snapshots().size(), c.test.size()) << c.node;
    for (size_t i = 0; i < c.test.size(); ++i) {
      EXPECT_EQ(probe_snapshots()[i].depth_test, c.test[i]) << c.node << " probe " << i;
      EXPECT_EQ(probe_snapshots()[i].depth_mask, c.mask[i]) << c.node << " probe " << i;
    }
    expect_device_at_rest();
  }
}

// --- fog ---

TEST_F(ThreeDTest, FogDarkensWithDistance) {
  // Blue fog from eye distance 1 to 5; the plane z = 0 is 2 from the eye.
  const ColorCase cases[] = {
      {"kr.Perspective(kr.Fog(kr.Translate(r, 0, 0, 0.5), 1, 5, 0, 0, 1))", {0.33f, 0.33f}, {223, 223, 255}},
      {"kr.Perspective(kr.Fog(r, 1, 5, 0, 0, 1))", {0.25f, 0.25f}, {191, 191, 255}},
      {"kr.Perspective(kr.Fog(kr.Translate(r, 0, 0, -2), 1, 5, 0, 0, 1))", {0.12f, 0.12f}, {64, 64, 255}},
      {"kr.Perspective(kr.Fog(kr.Translate(r, 0, 0, -4), 1, 5, 0, 0, 1))", {0.08f, 0.08f}, {0, 0, 255}},
      {"kr.Perspective(kr.Fog(kr.Translate(r, 0, 0, -2), 1, 5, 1, 0, 0))", {0.12f, 0.12f}, {255, 64, 64}},
      // Without a perspective the plane z = 0 is at distance 0.
      {"kr.Fog(r, -1, 1, 0, 1, 0)", {0.25f, 0.25f}, {128, 255, 128}},
  };
  // The share of the shape's own colour is (end - distance) / (end - start). At distance 2 with
  // fog from 1 to 5 that is 3 / 4, so white keeps 191 in red and green; at distance 4 it is 1 / 4,
  // or 64. At distance 6, past the end, the fog colour covers it completely.
  for (const ColorCase& c : cases) {
    draw(c.node);
    EXPECT_TRUE(at_is(c.point.x, c.point.y, c.color)) << c.node;
    expect_device_at_rest();
  }
}

// Unlike the culling and depth nodes, an inner fog doesn't bring the outer one back. `after` is
// drawn second and stays white even inside the red fog, where a restored fog would have tinted it.
TEST_F(ThreeDTest, FogEndsSwitchedOffEvenInsideAnOuterFog) {
  ASSERT_EQ(lua.run("after = kr.Translate(r, 0.75, 0)"), "");
  draw("kr.Layer(after, kr.Fog(r, -1, 1, 0, 0, 1))");
  EXPECT_TRUE(at_is(0.25f, 0.25f, {128, 128, 255}));
  EXPECT_TRUE(at_is(1, 0.25f, kWhite));
  draw("kr.Fog(kr.Layer(after, kr.Fog(r, -1, 1, 0, 0, 1)), -1, 1, 1, 0, 0)");
  EXPECT_TRUE(at_is(0.25f, 0.25f, {128, 128, 255}));
  EXPECT_TRUE(at_is(1, 0.25f, kWhite));
}

// --- what the nodes leave behind ---

TEST_F(ThreeDTest, WrappersWithoutAChildTouchNoState) {
  for (const char* wrapper : {"kr.Perspective()", "kr.Pitch(nil, 30)", "kr.CullFace(nil, 'front')",
                              "kr.DepthTest()", "kr.DepthMask(nil, false)", "kr.Fog(nil, 1, 5)",
                              "kr.Lighting()", "kr.Light()", "kr.Material()"}) {
    // The trace is opened before the draw and renewed for each wrapper, so a call is charged to
    // the wrapper that issued it.
    GLTrace trace;
    EXPECT_EQ(lua.run(std::string("kr.DrawSceneNode(") + wrapper + ")"), "");
    // The streamed text is evaluated only on failure, so front() isn't reached while the list is
    // empty.
    EXPECT_TRUE(trace.calls().empty()) << wrapper << " issued " << trace.calls().front();
  }
}

namespace {
// The calls matter besides the pixels: a wrong cached switch can add or drop a call while the
// picture stays the same.
struct FrameRecord {
  std::vector<std::string> calls;
  std::vector<unsigned char> pixels;
};
}  // namespace

TEST_F(ThreeDTest, AFrameAfterTheseNodesDrawsExactlyAsBefore) {
  // `flat` is a 2D scene with tint, blending and a shifted depth; `deep` stacks the 3D nodes
  // around lit shapes. Its ten nested lights are more than the eight that OpenGL guarantees, so
  // running out of lights may be part of what has to leave no trace.
  ASSERT_EQ(lua.run("flat = kr.Layer(kr.Tint(kr.Rect(-1, -0.5, 0.5, 0.5), 1, 0.5, 0, 0.75),"
                    "                kr.BlendMode(kr.Tint(kr.Rect(0, 0, 1, 0.8), 0, 0.5, 1, 1), 'add'),"
                    "                kr.Translate(kr.Rect(-1.5, -1, -1, -0.5), 0, 0, 0.9))"
                    "lights = test.GLProbe() for i = 1, 10 do lights = kr.Light(lights) end "
                    "solid = kr.Material(kr.Layer(kr.Pitch(r, 40), kr.Material(r, {emission_red = 1})))"
                    "deep = kr.Perspective(kr.CullFace(kr.DepthTest(kr.DepthMask(kr.Fog("
                    "  kr.Lighting(kr.Light(kr.Layer(lights, solid, kr.Translate(r, 0, 0, -3)), {fixed = true})),"
                    "  1, 6, 0.2, 0.2, 0.2), false)), 'back'), 1, 2, 10, 0.3, -0.2)"),
            "");
  // The calls are copied before the pixels are read, which keeps the reading itself out of the
  // record. The buffer takes four bytes a pixel.
  auto record_flat_frame = [&] {
    FrameRecord record;
    GLTrace trace;
    draw("flat");
    record.calls = trace.calls();
    record.pixels.resize(480 * 320 * 4);
    krReadPixels(0, 0, 480, 320, record.pixels.data());
    return record;
  };
  FrameRecord before = record_flat_frame();
  // Capturing starts before the first deep frame, so it covers the three frames that follow.
  LogCapture log;
  draw("deep");
  // If the deep scene drew nothing, the comparison below would prove nothing.
  EXPECT_NE(at(0.5f, 0.05f).r, 0) << "the 3D scene drew";
  // Here `flat` also runs between two deep scenes within a single frame.
  draw("kr.Layer(deep, flat, deep)");
  FrameRecord after = record_flat_frame();
  EXPECT_EQ(after.calls, before.calls);
  EXPECT_TRUE(after.pixels == before.pixels);
  for (const std::string& line : log.captured()) EXPECT_EQ(line.find("OpenGL error"), std::string::npos) << line;
  expect_device_at_rest();
}
