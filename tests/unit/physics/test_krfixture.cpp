/*
 * Builds polygon, circle and chain fixtures on one body from short Lua chunks and checks the Box2D
 * objects that result. Script lengths are divided by the world's scale of 10 on the way to Box2D,
 * so a length of 10 is expected back as 1. Calls that fail to create a fixture are checked for
 * their message and for leaving the body's fixture count as it was. Later tests follow a fixture
 * past its destruction and cover shapes that lie far from their body's origin.
 */
#include <cmath>

#include "physics_test.h"

using testing::HasSubstr;

class FixtureTest : public PhysicsTest {
 protected:
  void SetUp() override { run("w = box2d.World(0, 0, true, 10); b = w:Body({})"); }
  // The chunk's result as the test sees it: "fixture", "nil" or the error.
  std::string outcome(const std::string& call) {
    // When the call raises an error, the assignment never happens and result keeps the value of an
    // earlier call, so the error has to be returned before result is looked at.
    std::string error = lua.run("result = " + call);
    if (!error.empty()) return error;
    if (lua.eval("result") == "nil") return "nil";
    return fixture("result") ? "fixture" : "something else: " + lua.eval("result");
  }
};

// --- polygons ---

TEST_F(FixtureTest, PolygonAcceptsThreeToEightVerticesWithArea) {
  // In the last case (10, 0) and (10.001, 0.001) end up about 0.00014 physics units apart, so
  // Box2D merges them and a triangle remains.
  const struct {
    const char* call;
    const char* expected;  // "fixture", "nil" or the end of an error
  } cases[] = {
      {"b:Polygon({0, 0, 10, 0, 0, 10})", "fixture"},
      {"b:Polygon({0, 0, 0, 10, 10, 0})", "fixture"},  // clockwise
      {"b:Polygon({0, 0, 10, 10, 20, 20})", "nil"},    // collinear
      {"b:Polygon({0, 0, 10, 0, 0, 10, -5, 5})", "fixture"},
      {"b:Polygon({0, 0, 10, 0, 10, 10, 5, 2, 0, 10})", "fixture"},  // not convex: its hull is used
      {"b:Polygon({0, 0, 10, 0, 13, 4, 10, 8, 5, 11, 0, 8, -3, 4, -1, 1})", "fixture"},
      {"b:Polygon({0, 0, 10, 0, 13, 4, 10, 8, 5, 11, 0, 8, -3, 4, -1, 1, -0.5, 0.5})",
       "Too many vertices (at most 8 allowed)"},
      {"b:Polygon({0, 0, 10, 0, 0, 10, 4})", "Expecting an even number of elements in vertex array"},
      {"b:Polygon({0, 0, 10, 0})", "Need at least 3 vertices"},
      {"b:Polygon({})", "Need at least 3 vertices"},
      {"b:Polygon('square')", "Expecting an array in second argument"},
      {"b:Polygon()", "Expecting at least 2 args, got 1."},
      {"b.Polygon(w, {0, 0, 10, 0, 0, 10})", "Expecting a value of type box2d.Body at position 1"},
      {"b:Polygon({0, 0, 10, 0, 0, 10}, nil)", "Expecting a table in position 3"},
      {"b:Polygon({0, 0, 10, 0, 0, 10}, 5)", "Expecting a table in position 3"},
      {"b:Polygon({0, 0, 'x', 0, 0, 10})", "number expected at index 3, got string"},
      {"b:Polygon({0, 0, 10, 0/0, 0, 10})", "finite number expected at index 4"},
      {"b:Polygon({0, 0, 1e39, 0, 0, 10})", "finite number expected at index 3"},
      // Box2D merges points closer than 0.0025 physics units: nothing left.
      {"b:Polygon({0, 0, 0.02, 0, 0, 0.02})", "nil"},
      {"b:Polygon({0, 0, 10, 0, 10.001, 0.001, 0, 10})", "fixture"},
  };
  for (const auto& c : cases) {
    std::string got = outcome(c.call);
    if (std::string(c.expected) == "fixture" || std::string(c.expected) == "nil") {
      EXPECT_EQ(got, c.expected) << c.call;
    } else {
      EXPECT_THAT(got, HasSubstr(c.expected)) << c.call;
    }
  }
  // The cases share body b, so the six that expect a fixture must account for the whole count; a
  // refused call that left one behind would raise it.
  EXPECT_EQ(fixture_count(b2body("b")), 6);
}

TEST_F(FixtureTest, PolygonsAreStoredCounterClockwiseInPhysicsUnits) {
  run("f = b:Polygon({0, 0, 0, 10, 10, 0})");
  // The cast is unchecked, so the type has to be asserted before m_count and m_vertices are read
  // through it.
  auto* shape = static_cast<b2PolygonShape*>(b2fixture("f")->GetShape());
  ASSERT_EQ(shape->GetType(), b2Shape::e_polygon);
  ASSERT_EQ(shape->m_count, 3);
  EXPECT_TRUE(krCheckB2Poly(shape->m_vertices, 3));
  EXPECT_FLOAT_EQ(shape->m_radius, 0.01f);
  b2MassData mass;
  // The legs of 10 shrink to 1, which gives an area of 1 * 1 / 2 = 0.5 and the same mass at
  // density 1. Unscaled vertices would give 50.
  shape->ComputeMass(&mass, 1);
  EXPECT_FLOAT_EQ(mass.mass, 0.5f);
}

// Three points need a positive signed area that is not tiny: the clockwise order gives -0.5, the
// flat row gives 0, and the speck has the right order but too little area.
TEST_F(FixtureTest, AreaTestOfPolygons) {
  const b2Vec2 ccw[] = {{0, 0}, {1, 0}, {0, 1}};
  const b2Vec2 cw[] = {{0, 0}, {0, 1}, {1, 0}};
  const b2Vec2 flat[] = {{0, 0}, {1, 1}, {2, 2}};
  const b2Vec2 speck[] = {{0, 0}, {1e-4f, 0}, {0, 1e-4f}};  // area 5e-9
  EXPECT_TRUE(krCheckB2Poly(ccw, 3));
  EXPECT_FALSE(krCheckB2Poly(cw, 3));
  EXPECT_FALSE(krCheckB2Poly(flat, 3));
  EXPECT_FALSE(krCheckB2Poly(speck, 3));
  // Two points pass although they enclose no area, so the area limit does not apply to them; a
  // single point is refused.
  EXPECT_TRUE(krCheckB2Poly(flat, 2));
  EXPECT_FALSE(krCheckB2Poly(ccw, 1));
}

// --- the fixture definition ---

TEST_F(FixtureTest, AFixtureWithoutAttributesHasTheEngineDefaults) {
  run("f = b:Circle(10, 0, 0)");
  b2Fixture* f = b2fixture("f");
  EXPECT_FLOAT_EQ(f->GetDensity(), 1);
  EXPECT_FLOAT_EQ(f->GetFriction(), 0.2f);
  EXPECT_FLOAT_EQ(f->GetRestitution(), 0);
  EXPECT_EQ(f->GetFilterData().categoryBits, 1);
  EXPECT_EQ(f->GetFilterData().maskBits, 0xFFFF);
  EXPECT_EQ(f->GetFilterData().groupIndex, 0);
  EXPECT_FALSE(f->IsSensor());
  // Density 1 gives the body mass.
  EXPECT_NEAR(b2body("b")->GetMass(), M_PI, 1e-5);
}

TEST_F(FixtureTest, AttributesReplaceTheDefaults) {
  run("f = b:Circle(10, 0, 0, {friction = 0.5, restitution = 0.25, density = 2, category = 4, mask = 0xF0, "
      "group = -3, sensor = 1})");
  b2Fixture* f = b2fixture("f");
  EXPECT_FLOAT_EQ(f->GetDensity(), 2);
  EXPECT_FLOAT_EQ(f->GetFriction(), 0.5f);
  EXPECT_FLOAT_EQ(f->GetRestitution(), 0.25f);
  EXPECT_EQ(f->GetFilterData().categoryBits, 4);
  EXPECT_EQ(f->GetFilterData().maskBits, 0xF0);
  EXPECT_EQ(f->GetFilterData().groupIndex, -3);
  EXPECT_TRUE(f->IsSensor());
  // Filter bits keep 16 bits; non-numbers convert to 0.
  run("g = b:Polygon({0, 0, 10, 0, 0, 10}, {category = 0x12345, mask = 'all', group = 40000, sensor = false})");
  b2Fixture* g = b2fixture("g");
  // 0x12345 loses its top digit in the 16-bit field. In the same way 40000 wraps to 40000 - 65536
  // = -25536 as a signed 16-bit group.
  EXPECT_EQ(g->GetFilterData().categoryBits, 0x2345);
  EXPECT_EQ(g->GetFilterData().maskBits, 0);
  EXPECT_EQ(g->GetFilterData().groupIndex, static_cast<int16>(40000));
  EXPECT_FALSE(g->IsSensor());
  EXPECT_FLOAT_EQ(g->GetDensity(), 1);
}

TEST_F(FixtureTest, BadAttributesRaiseErrorsAndCreateNothing) {
  const struct {
    const char* attributes;
    const char* error;
  } cases[] = {
      {"{density = -1}", "'density' must not be negative"},
      {"{friction = -0.1}", "'friction' must not be negative"},
      {"{friction = 'high'}", "number expected for 'friction', got string"},
      {"{restitution = 0/0}", "finite number expected for 'restitution'"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(lua.run(std::string("b:Circle(10, 0, 0, ") + c.attributes + ")"), HasSubstr(c.error))
        << c.attributes;
  }
  // The attributes have to be checked before the circle is attached, or a failed call would leave
  // a fixture the script has no handle to.
  EXPECT_EQ(fixture_count(b2body("b")), 0);
}

// --- circles and chains ---

TEST_F(FixtureTest, CirclesAreScaled) {
  run("f = b:Circle(10, 20, -30)");
  auto* shape = static_cast<b2CircleShape*>(b2fixture("f")->GetShape());
  ASSERT_EQ(shape->GetType(), b2Shape::e_circle);
  EXPECT_FLOAT_EQ(shape->m_radius, 1);
  EXPECT_EQ(shape->m_p, b2Vec2(2, -3));
  const struct {
    const char* call;
    const char* error;
  } cases[] = {
      {"b:Circle(10, 0)", "Expecting at least 4 args, got 3."},
      {"b:Circle(0, 0, 0)", "positive radius expected"},
      {"b:Circle(-1, 0, 0)", "positive radius expected"},
      {"b:Circle(1, 0/0, 0)", "finite number expected"},
      {"b:Circle(1, 0, 0, nil)", "Expecting a table in position 5"},
  };
  // The binding's counts and positions include the body passed by the colon, so b:Circle(10, 0)
  // has 3 arguments and the attribute table is at position 5. An explicit nil there is refused,
  // while leaving the argument out is fine.
  for (const auto& c : cases) EXPECT_THAT(lua.run(c.call), HasSubstr(c.error)) << c.call;
  EXPECT_EQ(fixture_count(b2body("b")), 1);
}

// Three numbers are reported as too few vertices although their count is odd too, so the minimum
// is tested before evenness. A gap of 0.01 is 0.001 physics units, below Box2D's slop of 0.005.
// The messages number vertices from 1.
TEST_F(FixtureTest, ChainsCheckTheirVertices) {
  const struct {
    const char* call;
    const char* error;
  } cases[] = {
      {"b:Chain({0, 0, 10})", "Chain requires at least 2 vertices"},
      {"b:Chain({0, 0, 10, 0, 20})", "Vertex list should have even length"},
      {"b:Chain(7)", "Expecting an array in second argument"},
      {"b:Chain({0, 0, 0.01, 0, 20, 0})", "Chain vertices 1 and 2 are too close together"},
      {"b:Chain({0, 0, 10, 0, 10, 0})", "Chain vertices 2 and 3 are too close together"},
      {"b:Chain({0, 0, 10, 0}, 'slippery')", "Expecting a table in position 3"},
  };
  for (const auto& c : cases) EXPECT_THAT(lua.run(c.call), HasSubstr(c.error)) << c.call;
  EXPECT_EQ(fixture_count(b2body("b")), 0);
}

TEST_F(FixtureTest, AChainKeepsItsVerticesAndEdges) {
  run("c = b:Chain({0, 0, 10, 0, 20, 10}, {friction = 0.9})");
  b2Fixture* c = b2fixture("c");
  auto* shape = static_cast<b2ChainShape*>(c->GetShape());
  ASSERT_EQ(shape->GetType(), b2Shape::e_chain);
  EXPECT_EQ(krChainVertexCount(shape), 3);
  EXPECT_EQ(krFixtureChildCount(c), 2);
  EXPECT_EQ(shape->m_vertices[0], b2Vec2(0, 0));
  EXPECT_EQ(shape->m_vertices[1], b2Vec2(1, 0));
  EXPECT_EQ(shape->m_vertices[2], b2Vec2(2, 1));
  EXPECT_FLOAT_EQ(c->GetFriction(), 0.9f);
  EXPECT_FLOAT_EQ(b2body("b")->GetMass(), 1);  // chains have no mass: a dynamic body gets 1
}

// A box dropped onto a chain from either side, and along it past its end.
TEST_F(FixtureTest, ChainsCollideOnBothSides) {
  // The chains are given in both directions because vertex order can decide on which side Box2D
  // lets a chain collide. The box has a half side of 5 script units, so its centre should rest 5
  // above or below the chain.
  const struct {
    const char* chain;
    float start_y, gravity_y, start_vx;
    float end_y;  // where the box comes to rest, within a skin
  } cases[] = {
      {"{-50, 0, 0, 0, 50, 0}", 20, -10, 0, 5},
      {"{-50, 0, 0, 0, 50, 0}", -20, 10, 0, -5},
      {"{50, 0, 0, 0, -50, 0}", 20, -10, 0, 5},
      {"{50, 0, 0, 0, -50, 0}", -20, 10, 0, -5},
      {"{-50, 0, 50, 0}", 20, -10, 0, 5},
      {"{-50, 0, 50, 0}", -20, 10, 0, -5},
  };
  for (const auto& c : cases) {
    std::string setup = "w = box2d.World(0, " + std::to_string(c.gravity_y) + ", true, 10); ground = w:Body({type = "
                        "'static'}); ground:Chain(" + c.chain + "); box = w:Body({y = " + std::to_string(c.start_y) +
                        "}); box:Polygon({-5, -5, 5, -5, 5, 5, -5, 5})";
    run(setup);
    // Three seconds are enough to settle: the box falls 15 script units, or 1.5 physics units,
    // which takes about 0.55 s at a gravity of 10.
    run("for i = 1, 180 do w:Step(1/60) end");
    // Box2D keeps a skin of 0.01 units round both shapes, together 0.2 script units, so a resting
    // box may hover slightly and still be within 0.3.
    EXPECT_NEAR(number("box.y"), c.end_y, 0.3) << c.chain << " from " << c.start_y;
    EXPECT_NEAR(number("box.x"), 0, 1e-3) << c.chain << " from " << c.start_y;
  }
  // Sliding along the top, the box leaves over the end and falls.
  run("w = box2d.World(0, -10, true, 10); ground = w:Body({type = 'static'}); ground:Chain({-50, 0, 50, 0}); "
      "box = w:Body({x = 30, y = 5.2, vx = 30}); box:Polygon({-5, -5, 5, -5, 5, 5, -5, 5}, {friction = 0})");
  // At 30 script units a second the centre passes the chain's end at x = 50 after about 0.67 s.
  // The remaining 2.3 s of falling take it far below -50 while x goes on to about 120.
  run("for i = 1, 180 do w:Step(1/60) end");
  EXPECT_LT(number("box.y"), -50);
  EXPECT_GT(number("box.x"), 60);
}

// --- destroying ---

TEST_F(FixtureTest, DestroyingAFixtureLeavesAnInertNode) {
  run("f = b:Circle(10, 0, 0); g = b:Circle(20, 0, 0)");
  // The pointer outlives f:Destroy() because the Lua global f still holds the object; it must not
  // be used once f is set to nil further down.
  KRFixture* f = fixture("f");
  b2Body* b2b = b2body("b");
  ASSERT_TRUE(f->live());
  EXPECT_EQ(krFixtureOf(f->physics_fixture), f);
  EXPECT_EQ(f->body.get(), body("b"));
  EXPECT_EQ(lua.eval("rawequal(f.body, b)"), "true");
  run("f:Destroy()");
  EXPECT_FALSE(f->live());
  EXPECT_FALSE(f->in_body.held());
  EXPECT_EQ(fixture_count(b2b), 1);
  // The circle of radius 20 / 10 = 2 remains, with mass 4 * pi, so destroying a fixture must also
  // update the body's mass.
  EXPECT_NEAR(b2b->GetMass(), 4 * M_PI, 1e-4);
  EXPECT_EQ(lua.eval("rawequal(f.body, b)"), "true");
  EXPECT_EQ(lua.eval("#f:Touching()"), "0");
  run("f:Destroy(); kr.DrawSceneNode(f)");
  EXPECT_EQ(fixture_count(b2b), 1);
  EXPECT_THAT(lua.run("f.body = b"), HasSubstr("Attempt to set readonly field 'body'"));
  EXPECT_THAT(lua.run("box2d.Fixture()"), HasSubstr("box2d.Fixture cannot be constructed directly"));
  EXPECT_THAT(lua.run("f.Destroy(b)"), HasSubstr("Expecting a value of type box2d.Fixture at position 1"));
  // The body lets go of a destroyed fixture.
  run("weak = setmetatable({f}, {__mode = 'v'}); f = nil");
  lua.collect();
  EXPECT_EQ(lua.eval("weak[1]"), "nil");
  // The counterpart: g is still attached, so the body keeps it alive although no script variable
  // refers to it.
  run("weak[1] = g; g = nil");
  lua.collect();
  EXPECT_EQ(lua.eval("weak[1] ~= nil"), "true");
}

// --- fixtures far from their body's origin ---

TEST_F(FixtureTest, FixturesTooFarFromTheOriginForTheirSizeAreRefused) {
  // 1 unit wide, 10,000 units out: Box2D would lose the inertia to rounding.
  const char* far_box = "{99995, -5, 100005, -5, 100005, 5, 99995, 5}";
  // The box has mass 1 and, 10,000 units out, an inertia near 1e8 about the body's origin. Floats
  // of that size are 8 apart, so the box's own share of 1/6 would vanish.
  EXPECT_THAT(lua.run(std::string("b:Polygon(") + far_box + ")"),
              HasSubstr("Cannot add fixture: the body's fixtures would lie too far from its origin for their size"));
  EXPECT_THAT(lua.run("b:Circle(1, 100000, 0)"), HasSubstr("too far from its origin"));
  EXPECT_EQ(fixture_count(b2body("b")), 0);
  // Bodies without rotation have no inertia to lose.
  run(std::string("s = w:Body({type = 'static'}); s:Polygon(") + far_box + ")");
  run(std::string("r = w:Body({fixed_rotation = true}); r:Polygon(") + far_box + ")");
  // A large fixture near the origin carries a small far one, but cannot go first.
  run(std::string("big = b:Circle(1000, 0, 0); small = b:Polygon(") + far_box + ")");
  // Without the big circle the far box would be alone on the body, the state refused above, so
  // Destroy must fail and leave big live. Removing small first avoids that state.
  EXPECT_THAT(lua.run("big:Destroy()"), HasSubstr("Cannot destroy fixture:"));
  EXPECT_TRUE(fixture("big")->live());
  run("small:Destroy(); big:Destroy()");
  EXPECT_EQ(fixture_count(b2body("b")), 0);
}

// No script runs while a fixture or body is being made: a table's __index
// could otherwise destroy the body half way.
TEST_F(FixtureTest, AttributeAndOptionTablesAreReadRaw) {
  // The function answers a missing key with 5 and destroys b on the way, so a lookup that honoured
  // metatables would show as a destroyed body or a density of 5.
  run("trap = setmetatable({}, {__index = function() b:Destroy() return 5 end})");
  run("f = b:Circle(10, 0, 0, trap); c = w:Body(trap); g = b:Chain({0, 0, 10, 0}, trap)");
  EXPECT_EQ(lua.eval("b.destroyed"), "false");
  EXPECT_FLOAT_EQ(b2fixture("f")->GetDensity(), 1);
  EXPECT_EQ(number("c.x"), 0);
  EXPECT_EQ(b2body("c")->GetType(), b2_dynamicBody);
}
