#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "test_3d_frame.h"

// `r` is the square 0..0.5 on both axes, sampled at its centre. Nothing in
// the engine sets a normal, so every face has OpenGL's default (0, 0, 1)
// before the modelview matrix turns it. With the default material and
// OpenGL's global ambient of 0.2 a face lit at angle a shows
// 0.04 + 0.8 cos a.

namespace {
class LightingTest : public Frame3DTest {
 protected:
  void SetUp() override {
    Frame3DTest::SetUp();
    ASSERT_EQ(lua.run("r = kr.Rect(0, 0, 0.5, 0.5)"), "");
  }
  // The grey a lit face shows; `level` is 0..1.
  static Pixel grey(float level) { return to_pixel(level, level, level); }

  int light_limit() const {
    GLint n = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &n);
    return n;
  }
};

struct LitCase {
  const char* node;
  WorldPoint point;
  Pixel color;
};

void expect_no_gl_error_logged(const LogCapture& log) {
  for (const std::string& line : log.captured()) EXPECT_EQ(line.find("OpenGL error"), std::string::npos) << line;
}
}  // namespace

TEST_F(LightingTest, ALitQuadIsBrighterTheMoreItFacesTheLight) {
  const LitCase cases[] = {
      {"kr.Lighting(kr.Light(r, {fixed = true}))", {0.25f, 0.25f}, grey(0.84f)},
      {"kr.Lighting(kr.Light(r, {x = 0, y = 1, z = 1, fixed = true}))", {0.25f, 0.25f}, grey(0.606f)},
      // Light along the face, and from behind it: ambient only.
      {"kr.Lighting(kr.Light(r, {x = 1, y = 0, z = 0, fixed = true}))", {0.25f, 0.25f}, grey(0.04f)},
      {"kr.Lighting(kr.Light(r, {z = -1, fixed = true}))", {0.25f, 0.25f}, grey(0.04f)},
      // The face tilted by 75 degrees away from the same light.
      {"kr.Lighting(kr.Light(kr.Pitch(r, 75), {fixed = true}))", {0.25f, 0.06f}, grey(0.247f)},
      // The light tilted with the face keeps shining straight at it.
      {"kr.Lighting(kr.Pitch(kr.Light(r, {fixed = true}), 75))", {0.25f, 0.06f}, grey(0.84f)},
      // No lighting: the current colour; lighting without a light: ambient.
      {"kr.Lighting(kr.Light(r), false)", {0.25f, 0.25f}, kWhite},
      {"kr.Light(r)", {0.25f, 0.25f}, kWhite},
      {"kr.Lighting(r)", {0.25f, 0.25f}, grey(0.04f)},
      {"kr.Lighting(kr.Light(r, {diffuse_red = 0, diffuse_blue = 0.5, fixed = true}))", {0.25f, 0.25f},
       to_pixel(0.04f, 0.84f, 0.44f)},
      {"kr.Lighting(kr.Light(r, {ambient_red = 1, fixed = true}))", {0.25f, 0.25f}, to_pixel(1, 0.84f, 0.84f)},
      // Lighting inside a node that switched it off.
      {"kr.Lighting(kr.Lighting(kr.Light(r, {fixed = true})), false)", {0.25f, 0.25f}, grey(0.84f)},
  };
  for (const LitCase& c : cases) {
    draw(c.node);
    EXPECT_TRUE(at_is(c.point.x, c.point.y, c.color)) << c.node;
    expect_device_at_rest();
  }
}

TEST_F(LightingTest, PointLightsFallOffAndDirectionalOnesDoNot) {
  // Small squares at the origin and at x = 1.2, lit at their corners: a
  // light 0.3 above the centre of one meets its corners at cos a = 0.973
  // and the other's at 0.243.
  ASSERT_EQ(lua.run("s = kr.Layer(kr.Rect(-0.05, -0.05, 0.05, 0.05), kr.Rect(1.15, -0.05, 1.25, 0.05))"), "");
  const float above = 0.04f + 0.8f * 0.973f, aside = 0.04f + 0.8f * 0.243f;
  struct Case {
    const char* light;
    float origin, right;
  };
  const Case cases[] = {
      {"{x = 0, y = 0, z = 0.3}", above, aside},
      {"{x = 1.2, y = 0, z = 0.3}", aside, above},
      // Directional: only the direction counts, and it turns with x, y, z.
      {"{x = 0, y = 0, z = 0.3, fixed = true}", 0.84f, 0.84f},
      {"{x = 1.2, y = 0, z = 5, fixed = true}", 0.04f + 0.8f * 0.9724f, 0.04f + 0.8f * 0.9724f},
      {"{x = 1, y = 0, z = 1, fixed = true}", 0.606f, 0.606f},
  };
  for (const Case& c : cases) {
    std::string node = std::string("kr.Lighting(kr.Light(s, ") + c.light + "))";
    draw(node);
    EXPECT_TRUE(at_is(0, 0, grey(c.origin))) << node;
    EXPECT_TRUE(at_is(1.2f, 0, grey(c.right))) << node;
  }
  // The modelview in effect at the light places it: here over x = 1.2.
  draw("kr.Translate(kr.Lighting(kr.Light(kr.Translate(s, -1.2, 0), {x = 0, y = 0, z = 0.3})), 1.2, 0)");
  EXPECT_TRUE(at_is(0, 0, grey(aside)));
  EXPECT_TRUE(at_is(1.2f, 0, grey(above)));
}

TEST_F(LightingTest, AttenuationDividesByConstantLinearAndQuadraticTerms) {
  // The light is 2 above the square's centre, at distance d from each
  // corner: the diffuse part is divided by c + l d + q d^2.
  const float d = std::sqrt(4.125f), facing = 2 / d;
  struct Case {
    float c, l, q;
    bool fixed;
  };
  const Case cases[] = {
      {1, 0, 0, false}, {2, 0, 0, false}, {1, 1, 0, false}, {1, 0, 1, false},
      {0.5f, 0.25f, 0, false}, {1, 0, 1, true},  // directional lights are not attenuated
  };
  for (const Case& c : cases) {
    std::string node = "kr.Lighting(kr.Light(r, {x = 0.25, y = 0.25, z = 2, c = " + std::to_string(c.c) +
                       ", l = " + std::to_string(c.l) + ", q = " + std::to_string(c.q) +
                       ", fixed = " + (c.fixed ? "true" : "false") + "}))";
    float attenuation = c.fixed ? 1 : 1 / (c.c + c.l * d + c.q * d * d);
    draw(node);
    EXPECT_TRUE(at_is(0.25f, 0.25f, grey(0.04f + 0.8f * facing * attenuation))) << node;
  }
}

TEST_F(LightingTest, MaterialsColourTheLitFace) {
  const LitCase cases[] = {
      {"kr.Material(r)", {0.25f, 0.25f}, grey(0.84f)},
      {"kr.Material(r, {diffuse_red = 1, diffuse_green = 0, diffuse_blue = 0})", {0.25f, 0.25f},
       to_pixel(1, 0.04f, 0.04f)},
      {"kr.Material(r, {emission_blue = 1})", {0.25f, 0.25f}, to_pixel(0.84f, 0.84f, 1)},
      {"kr.Material(r, {ambient_red = 1, ambient_green = 1, ambient_blue = 1})", {0.25f, 0.25f}, kWhite},
      // Blended by the diffuse alpha over the black background.
      {"kr.Material(r, {diffuse_alpha = 0.5})", {0.25f, 0.25f}, grey(0.42f)},
      // The light's specular colour, full strength at shininess 0.
      {"kr.Material(r, {diffuse_red = 0, diffuse_green = 0, diffuse_blue = 0, specular_green = 0.5})",
       {0.25f, 0.25f}, to_pixel(0.04f, 0.54f, 0.04f)},
  };
  for (const LitCase& c : cases) {
    std::string node = std::string("kr.Lighting(kr.Light(") + c.node + ", {fixed = true}))";
    draw(node);
    EXPECT_TRUE(at_is(c.point.x, c.point.y, c.color)) << node;
  }
}

TEST_F(LightingTest, OutOfRangeFactorsReachOpenGLInRange) {
  LogCapture log;
  draw("kr.Lighting(kr.Light(kr.Material(r, {shininess = 500, specular_red = 1}), {fixed = true}))");
  draw("kr.Lighting(kr.Light(kr.Material(r, {shininess = -3}), {c = -1, l = -2, q = -0.5}))");
  expect_no_gl_error_logged(log);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLfloat shininess = 0;
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
  EXPECT_EQ(shininess, 0);
  EXPECT_EQ(lua.eval("kr.Material(nil, {shininess = 500}).shininess"), "500");
}

TEST_F(LightingTest, NestedMaterialsPutTheOuterOneBack) {
  // A layer draws its last argument first: the inner material's probe, then
  // the outer's.
  draw("kr.Material(kr.Layer(test.GLProbe(), kr.Material(test.GLProbe(), {diffuse_red = 1, diffuse_alpha = 0.5})),"
       "            {diffuse_green = 0.25})");
  ASSERT_EQ(probe_snapshots().size(), 2u);
  const std::vector<float> inner = {1, 0.8f, 0.8f, 0.5f}, outer = {0.8f, 0.25f, 0.8f, 1};
  EXPECT_EQ(std::vector<float>(probe_snapshots()[0].diffuse, probe_snapshots()[0].diffuse + 4), inner);
  EXPECT_EQ(std::vector<float>(probe_snapshots()[1].diffuse, probe_snapshots()[1].diffuse + 4), outer);
  // The outermost material stays in effect after it has drawn.
  GLfloat diffuse[4];
  glGetMaterialfv(GL_BACK, GL_DIFFUSE, diffuse);
  EXPECT_EQ(std::vector<float>(diffuse, diffuse + 4), outer);
  expect_device_at_rest();
}

TEST_F(LightingTest, NestedLightsTakeTheNextNumbersAndGiveThemBack) {
  struct Case {
    const char* node;
    std::vector<unsigned> lights;  // per probe in drawing order, bit n for light n
  };
  const Case cases[] = {
      {"kr.Light(p)", {0x1}},
      {"kr.Light(kr.Light(p))", {0x3}},
      {"kr.Light(kr.Layer(p, kr.Light(kr.Light(p))))", {0x7, 0x1}},
      {"kr.Layer(kr.Light(p), kr.Light(kr.Light(p)))", {0x3, 0x1}},
      {"p", {0}},
  };
  ASSERT_EQ(lua.run("p = test.GLProbe()"), "");
  for (const Case& c : cases) {
    probe_snapshots().clear();
    draw(c.node);
    ASSERT_EQ(probe_snapshots().size(), c.lights.size()) << c.node;
    for (size_t i = 0; i < c.lights.size(); ++i) {
      EXPECT_EQ(probe_snapshots()[i].lights, c.lights[i]) << c.node << " probe " << i;
    }
    expect_device_at_rest();
  }
}

TEST_F(LightingTest, LightPositionsAreTakenThroughTheModelview) {
  struct Case {
    const char* node;
    std::vector<float> position;  // of light 0, in eye coordinates
  };
  const Case cases[] = {
      {"kr.Light(p, {x = 1, y = 2, z = 3})", {1, 2, 3, 1}},
      {"kr.Translate(kr.Light(p, {x = 0, y = 0, z = 1}), 1, 0, 0)", {1, 0, 1, 1}},
      // A direction ignores translations but turns with rotations.
      {"kr.Translate(kr.Light(p, {fixed = true}), 1, 0, 0)", {0, 0, 1, 0}},
      {"kr.Pitch(kr.Light(p, {fixed = true}), 90)", {0, -1, 0, 0}},
  };
  ASSERT_EQ(lua.run("p = test.GLProbe()"), "");
  for (const Case& c : cases) {
    probe_snapshots().clear();
    draw(c.node);
    ASSERT_EQ(probe_snapshots().size(), 1u) << c.node;
    const float* got = probe_snapshots()[0].light0_position;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.position[i], 1e-5) << c.node << " component " << i;
  }
}

TEST_F(LightingTest, NestedLightingNodesRestoreWhatTheyFound) {
  ASSERT_EQ(lua.run("p = test.GLProbe()"), "");
  draw("kr.Lighting(kr.Layer(p, kr.Lighting(p, false)))");
  ASSERT_EQ(probe_snapshots().size(), 2u);
  EXPECT_FALSE(probe_snapshots()[0].lighting);
  EXPECT_TRUE(probe_snapshots()[1].lighting);
  expect_device_at_rest();
}

TEST_F(LightingTest, LightsBeyondTheDeviceLimitWarnAndLightNothing) {
  const int limit = light_limit();
  ASSERT_GE(limit, 8);
  ASSERT_EQ(lua.run("p = test.GLProbe() deep = p for i = 1, " + std::to_string(limit + 2) +
                    " do deep = kr.Light(deep) end"),
            "");
  LogCapture log;
  draw("deep");
  const std::string warning = "Warning: too many lights (max " + std::to_string(limit) + ")";
  EXPECT_EQ(log.captured(), std::vector<std::string>(2, warning));
  ASSERT_EQ(probe_snapshots().size(), 1u);
  EXPECT_EQ(probe_snapshots()[0].lights, (1u << limit) - 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  expect_device_at_rest();

  // The numbers all came back: the next light is light 0 again.
  probe_snapshots().clear();
  draw("kr.Light(p)");
  ASSERT_EQ(probe_snapshots().size(), 1u);
  EXPECT_EQ(probe_snapshots()[0].lights, 1u);
  expect_no_gl_error_logged(log);
}
