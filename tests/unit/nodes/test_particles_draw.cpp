// Particle systems drawn in a real window: one draw call for all particles,
// their own colours in place of the tint, the image's texture the right way
// round, and pixels read back.
#include <cmath>
#include <cstdlib>
#include <string>

#include "nodes/test_particles.h"
#include "support/gl_trace.h"

namespace {

class ParticleDrawTest : public ParticleTest {
 protected:
  // A new frame with the node that the Lua expression gives drawn in it.
  void draw(const std::string& node) {
    krInitGraphics();
    EXPECT_EQ(lua.run("kr.DrawSceneNode(" + node + ")"), "") << node;
  }
  // The window pixel whose centre is half a unit up and right of the world point.
  testing::AssertionResult at_is(int x, int y, const Pixel& colour) const {
    return window.pixel_is(32 + x, 32 + y, colour, 3);
  }
};

// One particle that stays where it is born, at world (x, y).
std::string still_particle(int x, int y) {
  return "max_particles = 1, emission_rate = 1000, speed = 0, life = 100, source_position_x = " +
         std::to_string(x) + ", source_position_y = " + std::to_string(y);
}

}  // namespace

TEST_F(ParticleDrawTest, AllParticlesInOneDrawCallFromClientMemory) {
  srandom(21);
  KRParticleSystem* ps = make("max_particles = 100, emission_rate = 1e6, life = 100, speed = 0,"
                              " source_position_variance_x = 30, source_position_variance_y = 30,"
                              " start_color_green = 0, start_color_blue = 0, end_color_green = 0, end_color_blue = 0");
  ASSERT_TRUE(ps);
  ps->advance(0.001f);
  ASSERT_EQ(ps->count, 100);
  krInitGraphics();
  GLTrace trace;
  ASSERT_EQ(lua.run("kr.DrawSceneNode(ps)"), "");
  EXPECT_EQ(trace.count("glDrawElements("), 1);
  EXPECT_EQ(trace.count("glDrawArrays("), 0);
  EXPECT_EQ(trace.count("glBufferData("), 0);
  EXPECT_EQ(trace.count("glEnableClientState(GL_COLOR_ARRAY)"), 1);
  EXPECT_EQ(trace.count("glDisableClientState(GL_COLOR_ARRAY)"), 1);
  EXPECT_EQ(trace.count("glColor4f("), 1) << "the tint comes back after the colour array";
  // Every particle that lies whole inside the window shows at its centre.
  int checked = 0;
  for (int i = 0; i < ps->count; ++i) {
    const KRParticle& p = ps->particles[i];
    if (std::fabs(p.pos_x) > 29 || std::fabs(p.pos_y) > 29) continue;
    const int x = static_cast<int>(std::floor(p.pos_x)), y = static_cast<int>(std::floor(p.pos_y));
    EXPECT_TRUE(at_is(x, y, kRed)) << "particle " << i << " at " << p.pos_x << ", " << p.pos_y;
    ++checked;
  }
  EXPECT_GT(checked, 50);
}

TEST_F(ParticleDrawTest, NothingToDrawIssuesNothing) {
  KRParticleSystem* ps = make(still_particle(0, 0) + ", duration = 0.5, life = 0.2");
  ASSERT_TRUE(ps);
  GLTrace trace;
  ASSERT_EQ(lua.run("kr.DrawSceneNode(ps)"), "");
  EXPECT_TRUE(trace.calls().empty()) << "no particle yet";
  ps->advance(0.1f);
  ASSERT_EQ(ps->count, 1);
  ps->advance(1);
  ASSERT_EQ(lua.eval("ps.finished"), "true");
  trace.clear();
  ASSERT_EQ(lua.run("kr.DrawSceneNode(ps)"), "");
  EXPECT_TRUE(trace.calls().empty()) << "finished";
}

TEST_F(ParticleDrawTest, ParticleShowsTheImageQuadInItsOwnColour) {
  KRParticleSystem* ps = make(still_particle(5, 6) + ", start_color_blue = 0, end_color_blue = 0");
  ASSERT_TRUE(ps);
  ps->advance(0.01f);
  draw("ps");
  const Pixel yellow = {255, 255, 0};
  // The 4 x 4 quad covers world x 3..7 and y 4..8.
  for (int x : {3, 6}) {
    for (int y : {4, 7}) EXPECT_TRUE(at_is(x, y, yellow)) << x << ", " << y;
  }
  EXPECT_TRUE(at_is(2, 5, kBlack));
  EXPECT_TRUE(at_is(7, 5, kBlack));
  EXPECT_TRUE(at_is(4, 3, kBlack));
  EXPECT_TRUE(at_is(4, 8, kBlack));
}

TEST_F(ParticleDrawTest, TintAboveDoesNotColourParticlesAndComesBackAfter) {
  KRParticleSystem* ps = make(still_particle(0, 0) + ", start_color_green = 0, start_color_blue = 0,"
                                                     " end_color_green = 0, end_color_blue = 0");
  ASSERT_TRUE(ps);
  ps->advance(0.01f);
  // The layer draws the rectangle after the particles, in the tint.
  draw("kr.Tint(kr.Layer(kr.Rect(10, 0, 14, 4), ps), 0, 1, 0, 1)");
  EXPECT_TRUE(at_is(0, 0, kRed));
  EXPECT_TRUE(at_is(11, 1, kGreen));
}

TEST_F(ParticleDrawTest, TextureKeepsItsOrientationAndSpinsClockwise) {
  struct Case {
    const char* spin;
    Pixel top_left, top_right, bottom_left, bottom_right;
  } cases[] = {
      {"start_spin = 0, end_spin = 0", kRed, kGreen, kBlue, kWhite},
      {"start_spin = 90, end_spin = 90", kBlue, kRed, kWhite, kGreen},
      {"start_spin = -90, end_spin = -90", kGreen, kWhite, kRed, kBlue},
  };
  for (const Case& c : cases) {
    KRParticleSystem* ps = make(still_particle(0, 0) + ", img = images.quads, " + c.spin);
    ASSERT_TRUE(ps);
    ps->advance(0.01f);
    draw("ps");
    // The 8 x 8 quad covers -4..4; sample the middle of each quarter.
    EXPECT_TRUE(at_is(-2, 1, c.top_left)) << c.spin;
    EXPECT_TRUE(at_is(1, 1, c.top_right)) << c.spin;
    EXPECT_TRUE(at_is(-2, -2, c.bottom_left)) << c.spin;
    EXPECT_TRUE(at_is(1, -2, c.bottom_right)) << c.spin;
    EXPECT_TRUE(at_is(4, 0, kBlack)) << c.spin;
  }
  // The image node itself, for comparison.
  draw("images.quads");
  EXPECT_TRUE(at_is(-2, 1, kRed));
  EXPECT_TRUE(at_is(1, -2, kWhite));
}

TEST_F(ParticleDrawTest, ReplacingTheImageSetsUpFromTheNewOne) {
  KRParticleSystem* ps = make(still_particle(0, 0));
  ASSERT_TRUE(ps);
  ps->advance(0.01f);
  draw("ps");
  EXPECT_TRUE(at_is(1, 1, kWhite));
  EXPECT_TRUE(at_is(3, 3, kBlack));

  ASSERT_EQ(lua.run("ps.img = images.quads"), "");
  EXPECT_EQ(lua.eval("ps.img == images.quads"), "true");
  EXPECT_EQ(ps->quad_right, 4);
  EXPECT_EQ(ps->vertices[0].s, ps->img->tex_left());
  ps->advance(0.01f);
  draw("ps");
  EXPECT_TRUE(at_is(-3, 3, kRed));
  EXPECT_TRUE(at_is(3, -3, kWhite));

  // Without an image the particles go on living and nothing is drawn.
  ASSERT_EQ(lua.run("ps.img = nil"), "");
  EXPECT_EQ(lua.eval("ps.img"), "nil");
  ps->advance(0.01f);
  EXPECT_EQ(ps->count, 1);
  krInitGraphics();
  GLTrace trace;
  ASSERT_EQ(lua.run("kr.DrawSceneNode(ps)"), "");
  EXPECT_TRUE(trace.calls().empty());

  ASSERT_EQ(lua.run("ps.img = images.dot"), "");
  ps->advance(0.01f);
  draw("ps");
  EXPECT_TRUE(at_is(1, 1, kWhite));
  EXPECT_TRUE(at_is(3, 3, kBlack));
}
