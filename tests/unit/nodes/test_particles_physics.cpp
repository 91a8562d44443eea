// Particle systems born inside physics fixtures: points drawn from the box
// the broad phase keeps, tested against the shape at the body's transform,
// scaled to world units; emission stops once the fixture is destroyed.
#include <box2d/box2d.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "nodes/test_particles.h"
#include "physics/krfixture.h"

namespace {

class ParticleFixtureTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    // Ten world units per physics unit.
    ASSERT_EQ(lua.run("w = box2d.World(0, 0, true, 10)"), "");
  }
  KRFixture* fixture(const std::string& expression) {
    EXPECT_TRUE(lua.push(expression));
    KRFixture* found = kr_is_KRFixture(lua.L, -1) ? kr_expect_KRFixture(lua.L, -1) : nullptr;
    lua_pop(lua.L, 1);
    return found;
  }
  // Emits n particles at once from the fixture f.
  KRParticleSystem* emit_from_fixture(int n, const std::string& more = "") {
    KRParticleSystem* ps = make("fixture = f, speed = 0, life = 100, emission_rate = 1e7, max_particles = " +
                                std::to_string(n) + more);
    if (ps) ps->advance(1e-4f);
    return ps;
  }
};

}  // namespace

TEST_F(ParticleFixtureTest, ParticlesAreBornInsideTheShapeInWorldUnits) {
  // A triangle of legs 30 world units on a body 100 units to the right and
  // turned a quarter: the legs run up and to the left from (100, 0).
  ASSERT_EQ(lua.run("b = w:Body({x = 100, angle = 90}) f = b:Polygon({0, 0, 30, 0, 0, 30})"), "");
  srandom(17);
  KRParticleSystem* ps = emit_from_fixture(300);
  ASSERT_TRUE(ps);
  ASSERT_EQ(ps->count, 300);
  float min_x = 1e9f, max_y = -1e9f;
  for (int i = 0; i < ps->count; ++i) {
    const float x = ps->particles[i].pos_x, y = ps->particles[i].pos_y;
    // Inside: x <= 100, y >= 0, and (100 - x) + y <= 30, give or take the skin.
    EXPECT_LE(x, 100.01f) << i;
    EXPECT_GE(y, -0.01f) << i;
    EXPECT_LE(100 - x + y, 30.01f) << i;
    min_x = std::min(min_x, x);
    max_y = std::max(max_y, y);
  }
  EXPECT_LT(min_x, 75) << "the particles fill the shape";
  EXPECT_GT(max_y, 25);
}

TEST_F(ParticleFixtureTest, PointsComeFromTheBroadPhaseBoxInDrawOrder) {
  // A small circle in its enlarged box: many tries miss, some particles
  // exhaust all twenty and keep the last point.
  ASSERT_EQ(lua.run("b = w:Body({x = 50, y = -20}) f = b:Circle(0.5, 0, 0)"), "");
  KRFixture* f = fixture("f");
  ASSERT_TRUE(f);
  b2AABB box;
  ASSERT_TRUE(krFixtureBroadPhaseBox(f, &box));
  EXPECT_GT(box.upperBound.x - box.lowerBound.x, 0.1f) << "the broad phase enlarges the box";

  const unsigned seed = 8;
  KRParticleSystem* ps = make("fixture = f, speed = 0, life = 100, emission_rate = 1e7, max_particles = 40");
  ASSERT_TRUE(ps);
  srandom(seed);
  // Replays the draws of each particle: its life, then up to twenty points,
  // then the seventeen values that follow.
  std::vector<b2Vec2> expected;
  int exhausted = 0;
  for (int n = 0; n < 40; ++n) {
    random();
    b2Vec2 point;
    bool inside = false;
    for (int attempt = 0; attempt < 20 && !inside; ++attempt) {
      point.x = box.lowerBound.x + (box.upperBound.x - box.lowerBound.x) * float(random() * 0x1p-31);
      point.y = box.lowerBound.y + (box.upperBound.y - box.lowerBound.y) * float(random() * 0x1p-31);
      inside = krFixtureContains(f, point.x, point.y);
    }
    exhausted += !inside;
    expected.push_back({point.x * 10, point.y * 10});
    for (int k = 0; k < 17; ++k) random();
  }
  ASSERT_GT(exhausted, 0) << "the seed should give a particle that found no point inside";
  srandom(seed);
  ps->advance(1e-5f);
  ASSERT_EQ(ps->count, 40);
  for (int n = 0; n < 40; ++n) {
    EXPECT_NEAR(ps->particles[n].pos_x, expected[n].x, 1e-3) << n;
    EXPECT_NEAR(ps->particles[n].pos_y, expected[n].y, 1e-3) << n;
    EXPECT_GE(ps->particles[n].pos_x, box.lowerBound.x * 10) << n;
    EXPECT_LE(ps->particles[n].pos_x, box.upperBound.x * 10) << n;
  }
}

TEST_F(ParticleFixtureTest, DestroyingTheFixtureStopsEmissionQuietly) {
  for (const char* destroy : {"f:Destroy()", "b:Destroy()"}) {
    ASSERT_EQ(lua.run("b = w:Body({}) f = b:Polygon({-5, -5, 5, -5, 5, 5, -5, 5})"), "");
    KRParticleSystem* ps = make("fixture = f, max_particles = 100, emission_rate = 10, life = 1, speed = 0");
    ASSERT_TRUE(ps);
    ps->advance(0.35f);
    ASSERT_EQ(ps->count, 3) << destroy;
    ASSERT_EQ(lua.run(destroy), "") << destroy;
    ps->advance(0.25f);
    EXPECT_FALSE(ps->emitting) << destroy;
    EXPECT_EQ(ps->emit_counter, 0) << destroy;
    EXPECT_EQ(ps->count, 3) << destroy << ": the particles live on";
    EXPECT_EQ(lua.eval("ps.finished"), "false") << destroy;
    ps->advance(0.5f);
    EXPECT_EQ(ps->count, 0) << destroy;
    EXPECT_EQ(lua.eval("ps.finished"), "true") << destroy;
  }
}

TEST_F(ParticleFixtureTest, ADisabledBodyGivesNoParticlesUntilEnabled) {
  ASSERT_EQ(lua.run("b = w:Body({active = false}) f = b:Circle(2, 0, 0)"), "");
  KRParticleSystem* ps = make("fixture = f, max_particles = 10, emission_rate = 10, life = 100");
  ASSERT_TRUE(ps);
  ps->advance(0.55f);
  EXPECT_EQ(ps->count, 0);
  EXPECT_TRUE(ps->emitting);
  b2Body* body = ps->fixture->body->physics_body;
  body->SetEnabled(true);
  ps->advance(0.2f);
  EXPECT_EQ(ps->count, 2);
}

TEST_F(ParticleFixtureTest, OnlyFixturesAreAccepted) {
  EXPECT_THAT(lua.run("kr.ParticleSystem{img = images.dot, max_particles = 1, fixture = images.dot}"),
              error_is("Field 'fixture' expects a value of type 'box2d.Fixture'"));
  ASSERT_EQ(lua.run("b = w:Body({}) f = b:Circle(2, 0, 0)"
                    " ps = kr.ParticleSystem{img = images.dot, max_particles = 1, fixture = f,"
                    " emission_rate = 1, life = 10}"),
            "");
  EXPECT_EQ(lua.eval("ps.fixture == f"), "true");
  ASSERT_EQ(lua.run("ps.fixture = nil"), "");
  KRParticleSystem* ps = system("ps");
  ASSERT_TRUE(ps);
  ps->advance(1.5f);
  EXPECT_EQ(ps->count, 1) << "without its fixture the system emits around its source again";
}
