// A real window with a Lua state for the depth, fog, perspective and
// lighting nodes, and test.GLProbe, a leaf that records the fixed-function
// state in effect each time it draws.
//
// The 480 x 320 window shows x -1.5..1.5 and y -1..1: 160 pixels per unit,
// the world origin at pixel (240, 160).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/krscene.h"
#include "support/gl_frame.h"
#include "support/lua_state.h"

// The state a probe saw while it drew.
struct GLSnapshot {
  unsigned lights = 0;  // bit n: GL_LIGHT0 + n enabled
  bool lighting = false, cull = false, depth_test = false, depth_mask = false, fog = false;
  GLint cull_mode = 0;
  float diffuse[4] = {};          // front material
  float light0_position[4] = {};  // in eye coordinates
};

class TestGLProbe : public KRSceneNode {
 public:
  void draw() override;
};
KR_DECLARE_CLASS(TestGLProbe);

// Every probe draw since the fixture started, in order.
std::vector<GLSnapshot>& probe_snapshots();

struct WorldPoint {
  float x, y;
};

class Frame3DTest : public GLFrameTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start(480, 320));
    probe_snapshots().clear();
  }
  // Starts a new frame and draws the node that the Lua expression gives.
  void draw(const std::string& node) {
    krInitGraphics();
    EXPECT_EQ(lua.run("kr.DrawSceneNode(" + node + ")"), "") << node;
  }
  Pixel at(float x, float y) const { return window->pixel(px(x), py(y)); }
  testing::AssertionResult at_is(float x, float y, const Pixel& color, int tolerance = 3) const {
    return window->pixel_is(px(x), py(y), color, tolerance);
  }
  static int px(float x) { return static_cast<int>(std::lround(240 + 160 * x)); }
  static int py(float y) { return static_cast<int>(std::lround(160 + 160 * y)); }

  LuaState lua;
};

// The device layer, its cache and OpenGL all as a 2D frame leaves them:
// every switch these nodes use off (depth writes on), no light enabled and
// both matrix stacks back at their base with the modelview selected.
void expect_device_at_rest();
