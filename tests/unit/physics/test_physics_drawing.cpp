#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gfx/kropengl.h"
#include "support/gl_frame.h"
#include "support/lua_state.h"

// A 480 x 320 window shows x -1.5..1.5 and y -1..1: 160 pixels per unit,
// the world origin at pixel (240, 160). Outlines are white: filled shapes
// at half strength over the black background, edges and chains at full.

namespace {
const Pixel kHalf = {128, 128, 128};
// One-pixel lines land on either side of a pixel boundary: white anywhere
// within a pixel of the point.
const Pixel kLine = {-1, -1, -1};

struct Point {
  float x, y;
  Pixel color;
};

struct DrawCase {
  const char* setup;  // Lua that leaves the node to draw in n
  std::vector<Point> points;
};

class PhysicsDrawingTest : public GLFrameTest {
 protected:
  void SetUp() override { ASSERT_TRUE(start(480, 320)); }
  void draw(const std::string& chunk) {
    krClearColor(0, 0, 0, 1);
    krClear(true, false);
    krInitGraphics();
    EXPECT_EQ(lua.run(chunk), "") << chunk;
  }
  testing::AssertionResult at(float x, float y, const Pixel& color) {
    int px = static_cast<int>(std::lround(240 + 160 * x)), py = static_cast<int>(std::lround(160 + 160 * y));
    if (color.r >= 0) return window->pixel_is(px, py, color, 3);
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        if (near(window->pixel(px + dx, py + dy), kWhite, 3)) return testing::AssertionSuccess();
      }
    }
    return testing::AssertionFailure() << "no line near pixel (" << px << ", " << py << ")";
  }
  void check(const DrawCase& c) {
    draw(std::string(c.setup) + "; kr.DrawSceneNode(n)");
    for (const Point& p : c.points) EXPECT_TRUE(at(p.x, p.y, p.color)) << c.setup << " at " << p.x << ", " << p.y;
  }

  LuaState lua;
};
}  // namespace

TEST_F(PhysicsDrawingTest, ABodyCarriesItsChildAlong) {
  const DrawCase cases[] = {
      {"w = box2d.World(); n = w:Body({x = 0.5, y = 0.25}); n.child = kr.Rect(0, 0, 0.25, 0.25)",
       {{0.625f, 0.375f, kWhite}, {0.125f, 0.125f, kBlack}, {0.4f, 0.375f, kBlack}}},
      // A quarter turn: the square now spans x -0.25..0 about the body.
      {"w = box2d.World(); n = w:Body({x = 0.5, y = 0.25, angle = 90}); n.child = kr.Rect(0, 0, 0.25, 0.25)",
       {{0.375f, 0.375f, kWhite}, {0.625f, 0.375f, kBlack}}},
      // Scale 2 shows the body where the script placed it, in world units.
      {"w = box2d.World(0, 0, true, 2); n = w:Body({x = -0.5}); n.child = kr.Rect(0, 0, 0.25, 0.25)",
       {{-0.375f, 0.125f, kWhite}, {0.125f, 0.125f, kBlack}}},
      // Stepping moves what is drawn.
      {"w = box2d.World(); n = w:Body({vx = 3}); n.child = kr.Rect(0, 0, 0.25, 0.25); w:Step(0.25)",
       {{0.875f, 0.125f, kWhite}, {0.125f, 0.125f, kBlack}}},
      // Without debug, fixtures are not drawn.
      {"w = box2d.World(); n = w:Body({}); n:Circle(0.5, 0, 0)", {{0, 0, kBlack}}},
  };
  for (const DrawCase& c : cases) check(c);
}

TEST_F(PhysicsDrawingTest, DebugOutlinesShowEveryFixture) {
  const DrawCase cases[] = {
      {"w = box2d.World(); w.debug = true; n = w:Body({}); n:Polygon({-0.25, -0.25, 0.25, -0.25, 0.25, 0.25, "
       "-0.25, 0.25})",
       {{0, 0, kHalf}, {0.2f, -0.2f, kHalf}, {0.25f, 0, kLine}, {0, -0.25f, kLine}, {-0.25f, 0.1f, kLine},
        {0.1f, 0.25f, kLine}, {0.35f, 0, kBlack}}},
      {"w = box2d.World(); w.debug = true; n = w:Body({x = 0.5}); n:Circle(0.25, 0.25, 0)",
       {{0.75f, 0, kHalf}, {0.95f, 0, kHalf}, {0.5f + 0.25f + 0.3f, 0, kBlack}, {0.45f, 0, kBlack}}},
      {"w = box2d.World(); w.debug = true; n = w:Body({type = 'static'}); n:Chain({-1, -0.5, 0, 0, 1, -0.5})",
       {{-0.5f, -0.25f, kLine}, {0.5f, -0.25f, kLine}, {0, -0.25f, kBlack}, {0, 0.05f, kBlack}}},
      // Outlines are scaled with the world and turned with the body.
      {"w = box2d.World(0, 0, true, 2); w.debug = true; n = w:Body({x = 0.5, angle = 90}); "
       "n:Polygon({0, -0.1, 0.5, -0.1, 0.5, 0.1, 0, 0.1})",
       {{0.5f, 0.25f, kHalf}, {0.5f, -0.1f, kBlack}, {0.75f, 0.25f, kBlack}}},
      // The child is drawn as well, beneath the outlines.
      {"w = box2d.World(); w.debug = true; n = w:Body({}); n.child = kr.Tint(kr.Rect(-0.5, -0.5, 0.5, 0.5), 1, 0, "
       "0, 1); n:Circle(0.25, 0, 0)",
       {{0, 0, {255, 128, 128}}, {0.4f, 0.4f, kRed}}},
  };
  for (const DrawCase& c : cases) check(c);
}

TEST_F(PhysicsDrawingTest, DestroyedBodiesAndFixturesDrawNothing) {
  const DrawCase cases[] = {
      {"w = box2d.World(); w.debug = true; n = w:Body({}); n.child = kr.Rect(0, 0, 0.25, 0.25); "
       "n:Circle(0.5, 0, 0); n:Destroy()",
       {{0.125f, 0.125f, kBlack}, {-0.2f, 0, kBlack}}},
      {"w = box2d.World(); w.debug = true; n = w:Body({}); n:Circle(0.5, 0, 0); f = n:Circle(0.25, 0.6, 0); "
       "f:Destroy()",
       {{0, 0, kHalf}, {0.7f, 0, kBlack}}},
  };
  for (const DrawCase& c : cases) check(c);
}

TEST_F(PhysicsDrawingTest, AFixtureInASceneDrawsInTheCurrentSpace) {
  const DrawCase cases[] = {
      {"w = box2d.World(0, 0, true, 4); b = w:Body({x = 100}); f = b:Circle(1, 0, 0); n = kr.Translate(f, 0.5, "
       "0)",
       {{0.5f, 0, kHalf}, {0.5f + 0.2f, 0, kHalf}, {0.5f + 0.3f, 0, kBlack}}},
      {"w = box2d.World(); b = w:Body({}); f = b:Circle(0.25, 0, 0); f:Destroy(); n = f", {{0, 0, kBlack}}},
  };
  for (const DrawCase& c : cases) check(c);
}

// Like the other transform nodes, a body leaves its transform in place.
TEST_F(PhysicsDrawingTest, TheBodysTransformIsLeftForTheCaller) {
  draw("w = box2d.World(); b = w:Body({x = 0.5}); b.child = kr.SceneNode(); kr.DrawSceneNode(b); "
       "kr.DrawSceneNode(kr.Rect(0, 0, 0.25, 0.25))");
  EXPECT_TRUE(at(0.625f, 0.125f, kWhite));
  EXPECT_TRUE(at(0.125f, 0.125f, kBlack));
  // With debug on, the outlines' matrix is the one left: scaled by the world's scale.
  draw("w = box2d.World(0, 0, true, 0.5); w.debug = true; b = w:Body({}); kr.DrawSceneNode(b); "
       "kr.DrawSceneNode(kr.Rect(0, 0, 0.25, 0.25))");
  EXPECT_TRUE(at(0.1f, 0.1f, kWhite));
  EXPECT_TRUE(at(0.2f, 0.1f, kBlack));
}
