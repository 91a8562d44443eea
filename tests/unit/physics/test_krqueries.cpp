/*
 * Checks the queries that find fixtures by place: RayCast and FixturesIn on a world, Touching on a
 * fixture, and the C++ shape queries. A case sets fixtures at known spots, asks, and compares the
 * answer by object identity or by name. For names, fixtures are entered in the Lua table name_of,
 * and the helper names() turns a result list into sorted text, so the order of a list matters only
 * where a case checks it. Later cases destroy fixtures and bodies and ask again.
 */
#include <cmath>

#include "physics_test.h"

using testing::HasSubstr;

// The world has scale 10: script lengths are ten times Box2D's.
class QueryTest : public PhysicsTest {
 protected:
  void SetUp() override {
    run("w = box2d.World(0, 0, true, 10)");
    // Returns the fixture first and the body second, so a single assignment keeps just the
    // fixture. An options table replaces x and y altogether.
    run("function box(x, y, half, options) local b = w:Body(options or {x = x, y = y}); "
        "return b:Polygon({-half, -half, half, -half, half, half, -half, half}), b end");
    // A fixture that was not entered shows up as '?', so an unexpected one in a result still fails
    // the comparison.
    run("function names(list) local t = {} for i, f in ipairs(list) do t[i] = name_of[f] or '?' end "
        "table.sort(t) return table.concat(t, ' ') end");
    run("name_of = {}");
  }
  // Names the fixture global for names().
  void name(const std::string& global) { run("name_of[" + global + "] = '" + global + "'"); }
};

// --- RayCast ---

TEST_F(QueryTest, ARayThroughACircleReportsTheHitInWorldUnits) {
  run("c = w:Body({}); f = c:Circle(10, 0, 0); hits = w:RayCast(-100, 0, 100, 0)");
  EXPECT_FLOAT_EQ(b2fixture("f")->GetShape()->m_radius, 1);
  ASSERT_EQ(lua.eval("#hits"), "1");
  EXPECT_EQ(lua.eval("rawequal(hits[1].fixture, f)"), "true");
  EXPECT_NEAR(number("hits[1].x"), -10, 1e-4);
  EXPECT_NEAR(number("hits[1].y"), 0, 1e-4);
  // The ray is 200 long and meets the circle's edge at x = -10, after 90: 90 / 200 = 0.45. The
  // normal points back towards the start.
  EXPECT_NEAR(number("hits[1].fraction"), 0.45, 1e-6);
  EXPECT_NEAR(number("hits[1].normal_x"), -1, 1e-6);
  EXPECT_NEAR(number("hits[1].normal_y"), 0, 1e-6);
}

TEST_F(QueryTest, HitsComeNearestFirstWhicheverWayTheRayRuns) {
  // The boxes reach from -35 to -25 and from 25 to 35. A ray from the left enters at -35 and 25,
  // one from the right at 35 and -25.
  run("a = box(-30, 0, 5); b = box(30, 0, 5); name_of[a] = 'a'; name_of[b] = 'b'");
  const struct {
    const char* ray;
    const char* first;
    float first_x, second_x, first_normal_x;
  } cases[] = {
      {"-100, 0, 100, 0", "a", -35, 25, -1},
      {"100, 0, -100, 0", "b", 35, -25, 1},
  };
  for (const auto& c : cases) {
    run(std::string("hits = w:RayCast(") + c.ray + ")");
    ASSERT_EQ(lua.eval("#hits"), "2") << c.ray;
    EXPECT_EQ(lua.eval("name_of[hits[1].fixture]"), c.first) << c.ray;
    EXPECT_NEAR(number("hits[1].x"), c.first_x, 1e-3) << c.ray;
    EXPECT_NEAR(number("hits[2].x"), c.second_x, 1e-3) << c.ray;
    EXPECT_NEAR(number("hits[1].normal_x"), c.first_normal_x, 1e-6) << c.ray;
    EXPECT_LT(number("hits[1].fraction"), number("hits[2].fraction")) << c.ray;
  }
}

TEST_F(QueryTest, AChainIsCrossedOnceFromEitherSide) {
  // The chain is a roof with its peak at (0, 10). At x = 20 its height is 10 * (1 - 20 / 50) = 6,
  // and the same at -20.
  run("g = w:Body({type = 'static'}); chain = g:Chain({-50, 0, 0, 10, 50, 0})");
  const struct {
    const char* ray;
    float normal_y_sign;
  } cases[] = {{"20, 50, 20, -50", 1}, {"20, -50, 20, 50", -1}, {"-20, -50, -20, 50", -1}};
  for (const auto& c : cases) {
    run(std::string("hits = w:RayCast(") + c.ray + ")");
    ASSERT_EQ(lua.eval("#hits"), "1") << c.ray;
    EXPECT_EQ(lua.eval("rawequal(hits[1].fixture, chain)"), "true") << c.ray;
    EXPECT_NEAR(number("hits[1].y"), 6, 1e-3) << c.ray;
    // The normal faces the side the ray came from. On this slope its y part is 50 / sqrt(50 * 50 +
    // 10 * 10), about 0.98, hence the bound of 0.9.
    EXPECT_GT(number("hits[1].normal_y") * c.normal_y_sign, 0.9) << c.ray;
  }
}

TEST_F(QueryTest, RaysThatMeetNothingReportNothing) {
  run("a = box(0, 0, 5); s = w:Body({}); sensor = s:Circle(5, 30, 0, {sensor = true})");
  EXPECT_EQ(lua.eval("#w:RayCast(-100, 50, 100, 50)"), "0");
  // Box2D asserts that a ray has some length, so this one must be answered without passing it on.
  EXPECT_EQ(lua.eval("#w:RayCast(0, 0, 0, 0)"), "0");
  // The ray ends at -50, well short of the box's left side at -5.
  EXPECT_EQ(lua.eval("#w:RayCast(-100, 0, -50, 0)"), "0");
  // Sensors are hit like any fixture.
  EXPECT_EQ(lua.eval("rawequal(w:RayCast(100, 0, 0, 0)[1].fixture, sensor)"), "true");
  EXPECT_THAT(lua.run("w:RayCast(1, 2, 3)"), HasSubstr("Expecting at least 5 args, got 4."));
  EXPECT_THAT(lua.run("w:RayCast(0, 0/0, 1, 1)"), HasSubstr("finite number expected"));
  EXPECT_THAT(lua.run("w.RayCast(a, 0, 0, 1, 1)"), HasSubstr("Expecting a value of type box2d.World at position 1"));
}

// --- FixturesIn ---

TEST_F(QueryTest, FixturesInFindsBoundingBoxesWithCornersInEitherOrder) {
  run("a = box(0, 0, 2); b = box(30, 30, 2); c = w:Body({}); circle = c:Circle(3, -30, 0)");
  for (const char* n : {"a", "b", "circle"}) name(n);
  // The first three rows give the same square by different corners. The circle spans -33 to -27
  // and -3 to 3, so a thin strip across it finds it.
  const struct {
    const char* corners;
    const char* found;
  } cases[] = {
      {"-5, -5, 5, 5", "a"},
      {"5, 5, -5, -5", "a"},
      {"5, -5, -5, 5", "a"},
      {"-40, -40, 40, 40", "a b circle"},
      {"-35, 1, -25, 2", "circle"},
      {"100, 100, 200, 200", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lua.eval(std::string("names(w:FixturesIn(") + c.corners + "))"), c.found) << c.corners;
  }
  EXPECT_THAT(lua.run("w:FixturesIn(1, 2, 3)"), HasSubstr("Expecting at least 5 args, got 4."));
}

// --- Touching ---

TEST_F(QueryTest, TouchingListsOverlappingFixturesButNotItself) {
  // floor ends at y = 10 and top starts at 9.9, an overlap of 0.1.
  run("floor, fb = box(0, 0, 10); top, tb = box(0, 19.9, 10); far = box(100, 0, 10)");
  for (const char* n : {"floor", "top", "far"}) name(n);
  EXPECT_EQ(lua.eval("names(floor:Touching())"), "top");
  EXPECT_EQ(lua.eval("names(top:Touching())"), "floor");
  EXPECT_EQ(lua.eval("names(far:Touching())"), "");
  // Fixtures of the same body see each other too.
  run("inner = tb:Circle(3, 0, 0); name_of[inner] = 'inner'");
  // inner reaches down to 16.9 only, so it meets top, which surrounds it, but not floor.
  EXPECT_EQ(lua.eval("names(top:Touching())"), "floor inner");
  EXPECT_EQ(lua.eval("names(inner:Touching())"), "top");
}

TEST_F(QueryTest, ChainsNeverTouchEachOtherButTouchOtherShapes) {
  // The two chains cross at the origin and still do not list each other. The ball's centre is 2
  // above that point with radius 5, so it touches both.
  run("g = w:Body({type = 'static'}); one = g:Chain({-50, 0, 50, 0}); two = g:Chain({0, -50, 0, 50}); "
      "ball = w:Body({y = 2}); round = ball:Circle(5, 0, 0)");
  for (const char* n : {"one", "two", "round"}) name(n);
  EXPECT_EQ(lua.eval("names(one:Touching())"), "round");
  EXPECT_EQ(lua.eval("names(two:Touching())"), "round");
  EXPECT_EQ(lua.eval("names(round:Touching())"), "one two");
}

TEST_F(QueryTest, DestroyedFixturesAndBodiesDropOutOfEveryQuery) {
  run("a, ab = box(0, 0, 10); b, bb = box(0, 15, 10); c = box(40, 0, 5)");
  for (const char* n : {"a", "b", "c"}) name(n);
  // Two ways out: b goes along with its body, c is destroyed directly.
  run("bb:Destroy(); c:Destroy()");
  EXPECT_EQ(lua.eval("#b:Touching()"), "0");
  EXPECT_EQ(lua.eval("names(a:Touching())"), "");
  EXPECT_EQ(lua.eval("names(w:FixturesIn(-100, -100, 100, 100))"), "a");
  EXPECT_EQ(lua.eval("#w:RayCast(40, 50, 40, -50)"), "0");
  // The ray passes where b stood, from 5 to 25, and finds a alone.
  EXPECT_EQ(lua.eval("#w:RayCast(0, 50, 0, -50)"), "1");
  EXPECT_EQ(lua.eval("rawequal(b.body, bb)"), "true");
}

// --- what particle systems read ---

TEST_F(QueryTest, ShapeQueriesFollowTheBodyAndStopWhenDestroyed) {
  // Script units here, physics units in the C++ queries below: the body stands at 5, and the box
  // spans 4.8 to 5.2 across and -1 to 1 up.
  run("b = w:Body({x = 50, y = 0, angle = 90}); f = b:Polygon({-10, -2, 10, -2, 10, 2, -10, 2})");
  KRFixture* f = fixture("f");
  EXPECT_FLOAT_EQ(krFixtureWorldScale(f), 10);
  // Turned upright: 0.4 wide and 2 high about (5, 0), in physics units.
  EXPECT_TRUE(krFixtureContains(f, 5, 0.9f));
  EXPECT_TRUE(krFixtureContains(f, 5.15f, -0.9f));
  // Without the turn the box would reach to x = 6 and contain this point.
  EXPECT_FALSE(krFixtureContains(f, 5.9f, 0));
  b2AABB box;
  ASSERT_TRUE(krFixtureBroadPhaseBox(f, &box));
  // The broad phase keeps a box larger than the shape.
  EXPECT_LT(box.lowerBound.x, 4.8f - 0.01f);
  EXPECT_GT(box.upperBound.y, 1.0f + 0.01f);
  // A box that ignored the turn would reach to 6.
  EXPECT_LT(box.upperBound.x, 5.5f);
  run("f:Destroy()");
  EXPECT_FALSE(krFixtureContains(f, 5, 0));
  EXPECT_FALSE(krFixtureBroadPhaseBox(f, &box));
  // Without a live fixture the scale falls back to 1 instead of the world's 10.
  EXPECT_FLOAT_EQ(krFixtureWorldScale(f), 1);
  // A disabled body's fixtures have no broad-phase box.
  run("off = w:Body({active = false}); g = off:Circle(1, 0, 0)");
  EXPECT_FALSE(krFixtureBroadPhaseBox(fixture("g"), &box));
  // The containment test still works on a disabled body, so a missing broad-phase box does not
  // mean the fixture is gone.
  EXPECT_TRUE(krFixtureContains(fixture("g"), 0, 0));
}
