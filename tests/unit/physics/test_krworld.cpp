/*
 * Drives worlds and bodies from Lua and compares what scripts read with the b2World and b2Body
 * behind them. Positions and linear velocities are converted by the world's scale and angles
 * between degrees and radians, while gravity, forces, impulses and time pass unscaled. Bad body
 * options raise errors, whereas bad field values are logged and dropped. Other tests check that
 * equal scripts give bit-identical worlds, and what keeps what alive: a fixture holds its body,
 * and a body and its world hold each other until Destroy ends the world's hold.
 */
#include <cmath>

#include "physics_test.h"
#include "support/log_capture.h"

using testing::HasSubstr;

// --- worlds ---

using WorldTest = PhysicsTest;

TEST_F(WorldTest, ANewWorldHasNoGravityScaleOneAndNoBodies) {
  run("w = box2d.World()");
  KRWorld* w = world("w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(number("w.gx"), 0);
  EXPECT_EQ(number("w.gy"), 0);
  EXPECT_EQ(lua.eval("w.auto_clear_forces"), "true");
  EXPECT_EQ(number("w.scale"), 1);
  EXPECT_EQ(lua.eval("w.debug"), "false");
  EXPECT_TRUE(w->physics_world->GetAllowSleeping());
  EXPECT_EQ(w->physics_world->GetBodyCount(), 0);
  // bodies is the script side's own set, checked apart from Box2D's body count because the two
  // have to agree.
  EXPECT_TRUE(w->bodies.empty());
}

TEST_F(WorldTest, ConstructorTakesGravityClearingScaleAndDebugInOrderOrByName) {
  run("a = box2d.World(1, -9.5, false, 50, true)");
  // Gravity arrives as (1, -9.5) despite the scale of 50, so scripts give it in physics units.
  EXPECT_EQ(world("a")->physics_world->GetGravity(), b2Vec2(1, -9.5f));
  EXPECT_FALSE(world("a")->physics_world->GetAutoClearForces());
  EXPECT_EQ(world("a")->scale, 50);
  EXPECT_TRUE(world("a")->debug);
  run("b = box2d.World({gy = -10, scale = 2})");
  EXPECT_EQ(world("b")->physics_world->GetGravity(), b2Vec2(0, -10));
  EXPECT_EQ(world("b")->scale, 2);
  EXPECT_EQ(lua.eval("b.type"), "box2d.World");
}

TEST_F(WorldTest, GravityAndClearingAreTheBox2DWorlds) {
  run("w = box2d.World(); w.gx = 3; w.gy = -4; w.auto_clear_forces = false");
  b2World* b2w = world("w")->physics_world;
  EXPECT_EQ(b2w->GetGravity(), b2Vec2(3, -4));
  EXPECT_FALSE(b2w->GetAutoClearForces());
  // Changing gravity behind the script's back shows that w.gx and w.gy read the b2World itself and
  // not a copy that could go stale.
  b2w->SetGravity(b2Vec2(-1, 2));
  EXPECT_EQ(number("w.gx"), -1);
  EXPECT_EQ(number("w.gy"), 2);
}

TEST_F(WorldTest, NonFiniteGravityAndBadScalesAreRefusedWithAWarning) {
  run("w = box2d.World(1, 2, true, 4)");
  LogCapture log;
  run("w.gx = 0/0; w.gy = 1/0; w.scale = 0; w.scale = -2; w.scale = 1/0");
  EXPECT_EQ(number("w.gx"), 1);
  EXPECT_EQ(number("w.gy"), 2);
  EXPECT_EQ(number("w.scale"), 4);
  // One warning is due for each of the five assignments. The size is asserted first because entry
  // 2, the one for scale = 0, is read by index below.
  ASSERT_EQ(log.captured().size(), 5u);
  EXPECT_THAT(log.captured()[0], HasSubstr("WARNING: box2d.World field 'gx' needs a finite number"));
  EXPECT_THAT(log.captured()[2], HasSubstr("WARNING: box2d.World field 'scale' needs a positive finite number"));
}

TEST_F(WorldTest, MethodsCheckTheirArguments) {
  run("w = box2d.World(); b = w:Body({})");
  // Lua's own "bad argument" text leaves the receiver of a colon call out of its numbering, so the
  // string in w:Step('soon') is #1, although the binding's own messages count the world as
  // position 1.
  const struct {
    const char* chunk;
    const char* error;
  } cases[] = {
      {"w.Step()", "Expecting at least 2 args, got 0."},
      {"w.Step(b, 1)", "Expecting a value of type box2d.World at position 1"},
      {"w:Step('soon')", "bad argument #1 to 'Step' (number expected, got string)"},
      {"w:Step(0/0)", "finite number expected"},
      {"w:Body()", "Expecting at least 2 args, got 1."},
      {"w:Body(5)", "table expected, got number"},
      {"w.Body(b, {})", "Expecting a value of type box2d.World at position 1"},
      {"b.Force(w, 1, 2)", "Expecting a value of type box2d.Body at position 1"},
      {"b:Force(1)", "Expecting at least 3 args, got 2."},
      {"b:Torque()", "Expecting at least 2 args, got 1."},
      {"b:Impulse(1, {})", "bad argument #2 to 'Impulse'"},
      {"b:AngularImpulse(1/0)", "finite number expected"},
      {"b:Force(1, 2, 3, 0/0)", "finite number expected"},
      {"b.Destroy()", "Expecting at least 1 args, got 0."},
      {"box2d.Body()", "box2d.Body cannot be constructed directly; use world:Body(options)"},
      {"b.world = w", "Attempt to set readonly field 'world'"},
      {"b.destroyed = true", "Attempt to set readonly field 'destroyed'"},
  };
  for (const auto& c : cases) EXPECT_THAT(lua.run(c.chunk), HasSubstr(c.error)) << c.chunk;
}

// --- creating bodies ---

using BodyTest = PhysicsTest;

TEST_F(BodyTest, PositionsAndVelocitiesAreInWorldUnits) {
  run("w = box2d.World(0, 0, true, 100); b = w:Body({x = 250, y = -50, vx = 300, vy = 20})");
  b2Body* b2b = b2body("b");
  EXPECT_FLOAT_EQ(b2b->GetPosition().x, 2.5f);
  EXPECT_FLOAT_EQ(b2b->GetPosition().y, -0.5f);
  EXPECT_FLOAT_EQ(b2b->GetLinearVelocity().x, 3);
  EXPECT_FLOAT_EQ(b2b->GetLinearVelocity().y, 0.2f);
  EXPECT_FLOAT_EQ(number("b.x"), 250);
  EXPECT_FLOAT_EQ(number("b.vx"), 300);
  // A new scale changes how the stored state is read, not the state itself: the position stays at
  // 2.5 units, which now reads as 2.5 * 50 = 125.
  run("w.scale = 50");
  EXPECT_FLOAT_EQ(number("b.x"), 125);
  EXPECT_FLOAT_EQ(number("b.vy"), 10);
  EXPECT_FLOAT_EQ(b2b->GetPosition().x, 2.5f);
}

TEST_F(BodyTest, AnglesAreDegreesOnTheScriptSide) {
  // Angular damping is converted like the angles, so 180 arrives as pi.
  run("w = box2d.World(); b = w:Body({angle = 90, angular_velocity = -45, angular_damping = 180})");
  b2Body* b2b = b2body("b");
  EXPECT_NEAR(b2b->GetAngle(), M_PI / 2, 1e-6);
  EXPECT_NEAR(b2b->GetAngularVelocity(), -M_PI / 4, 1e-6);
  EXPECT_NEAR(b2b->GetAngularDamping(), M_PI, 1e-6);
  EXPECT_NEAR(number("b.angle"), 90, 1e-4);
  run("b.angular_velocity = 180");
  EXPECT_NEAR(number("b.angular_velocity"), 180, 1e-4);
  EXPECT_NEAR(b2b->GetAngularVelocity(), M_PI, 1e-6);
}

TEST_F(BodyTest, OptionsReachTheBodyDefinition) {
  run("w = box2d.World()");
  run("d = w:Body({})");
  b2Body* d = b2body("d");
  EXPECT_EQ(d->GetType(), b2_dynamicBody);
  EXPECT_TRUE(d->IsSleepingAllowed());
  EXPECT_TRUE(d->IsAwake());
  EXPECT_FALSE(d->IsFixedRotation());
  EXPECT_FALSE(d->IsBullet());
  EXPECT_TRUE(d->IsEnabled());
  EXPECT_EQ(d->GetGravityScale(), 1);
  EXPECT_EQ(d->GetLinearDamping(), 0);
  EXPECT_EQ(krBodyOf(d), body("d"));

  run("s = w:Body({type = 'static'}); k = w:Body({type = 'kinematic', damping = 0.5})");
  EXPECT_EQ(b2body("s")->GetType(), b2_staticBody);
  EXPECT_EQ(b2body("k")->GetType(), b2_kinematicBody);
  EXPECT_FLOAT_EQ(b2body("k")->GetLinearDamping(), 0.5f);

  // In a Lua table awake = nil is the same as no entry, so the default of true applies. Flags need
  // not be booleans: 1 and 'yes' switch theirs on.
  run("o = w:Body({type = 'dynamic', can_sleep = false, awake = nil, fixed_rotation = 1, bullet = 'yes', "
      "active = false})");
  b2Body* o = b2body("o");
  EXPECT_FALSE(o->IsSleepingAllowed());
  EXPECT_TRUE(o->IsAwake());
  EXPECT_TRUE(o->IsFixedRotation());
  EXPECT_TRUE(o->IsBullet());
  EXPECT_FALSE(o->IsEnabled());
  run("z = w:Body({awake = false})");
  EXPECT_FALSE(b2body("z")->IsAwake());
}

TEST_F(BodyTest, BadOptionsRaiseErrorsAndCreateNothing) {
  run("w = box2d.World()");
  // 1e300 is finite as a Lua number but too large for Box2D's floats, so it is refused just like
  // 1/0. Type names are case-sensitive, which is why 'Dynamic' fails.
  const struct {
    const char* options;
    const char* error;
  } cases[] = {
      {"{type = 'Dynamic'}", "Unknown body type: Dynamic"},
      {"{type = 'ghost'}", "Unknown body type: ghost"},
      {"{type = {}}", "string expected, got table"},
      {"{x = 'left'}", "number expected for 'x', got string"},
      {"{vy = true}", "number expected for 'vy', got boolean"},
      {"{y = 0/0}", "finite number expected for 'y'"},
      {"{angle = 1/0}", "finite number expected for 'angle'"},
      {"{x = 1e300}", "finite number expected for 'x'"},
      {"{damping = -1}", "'damping' must not be negative"},
      {"{angular_damping = -90}", "'angular_damping' must not be negative"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(lua.run(std::string("w:Body(") + c.options + ")"), HasSubstr(c.error)) << c.options;
  }
  EXPECT_EQ(world("w")->physics_world->GetBodyCount(), 0);
  EXPECT_TRUE(world("w")->bodies.empty());
  // Numeric strings pass Lua's number check.
  run("b = w:Body({x = '2'})");
  EXPECT_EQ(number("b.x"), 2);
}

TEST_F(BodyTest, TheWorldReferencesEachBodyAndEachBodyItsWorld) {
  run("w = box2d.World(); a = w:Body({}); b = w:Body({})");
  KRWorld* w = world("w");
  KRBody* a = body("a");
  ASSERT_EQ(w->bodies.size(), 2u);
  ASSERT_EQ(w->bodies.count(a), 1u);
  EXPECT_EQ(a->world.get(), w);
  lua_State* L = lua.L;
  lua.push("w");
  // in_world is the world's reference to the body. It is resolved against the world on top of the
  // stack and must push the body's own userdata; the pop of 2 then removes both.
  a->in_world.push(L, -1);
  EXPECT_EQ(lua_touserdata(L, -1), a);
  lua_pop(L, 2);
  EXPECT_EQ(lua.eval("rawequal(a.world, w)"), "true");
}

// --- fields ---

TEST_F(BodyTest, MovingAndTurningKeepTheRestAndWakeTheBody) {
  run("w = box2d.World(0, 0, true, 2); b = w:Body({x = 2, y = 4, angle = 30})");
  b2Body* b2b = b2body("b");
  // The cases build on each other: x = 10 becomes 5 at scale 2, and the later rows expect that 5
  // to survive changes to other fields.
  const struct {
    const char* assignment;
    b2Vec2 position;
    float angle_degrees;
  } cases[] = {
      {"b.x = 10", {5, 2}, 30},
      {"b.y = -2", {5, -1}, 30},
      {"b.angle = -60", {5, -1}, -60},
      {"b.angular_velocity = 0", {5, -1}, -60},
      {"b.vx = 0", {5, -1}, -60},
  };
  for (const auto& c : cases) {
    // Sleep is forced first so that the wake can only come from the assignment. Box2D's velocity
    // setters wake a body just for non-zero values, so the rows that assign 0 need the field code
    // to do it.
    b2b->SetAwake(false);
    run(c.assignment);
    EXPECT_TRUE(b2b->IsAwake()) << c.assignment;
    EXPECT_FLOAT_EQ(b2b->GetPosition().x, c.position.x) << c.assignment;
    EXPECT_FLOAT_EQ(b2b->GetPosition().y, c.position.y) << c.assignment;
    EXPECT_NEAR(b2b->GetAngle(), c.angle_degrees * M_PI / 180, 1e-6) << c.assignment;
  }
  run("b.vx = 6");
  EXPECT_EQ(b2b->GetLinearVelocity(), b2Vec2(3, 0));
  run("b.vy = 8");
  EXPECT_EQ(b2b->GetLinearVelocity(), b2Vec2(3, 4));
  run("b.vx = -2");
  EXPECT_EQ(b2b->GetLinearVelocity(), b2Vec2(-1, 4));
}

TEST_F(BodyTest, NonFiniteValuesAreIgnoredWithAWarning) {
  // The tiny scale makes a finite value overflow: 1e10 / 1e-30 = 1e40 exceeds the largest float,
  // about 3.4e38, so the last assignment below is refused too. The starting values become 1e30 and
  // 2e30, which fit.
  run("w = box2d.World(0, 0, true, 1e-30); b = w:Body({x = 1, y = 2, angle = 3})");
  LogCapture log;
  run("b.x = 0/0; b.y = 1/0; b.angle = -1/0; b.vx = 0/0; b.angular_velocity = 1/0; b.x = 1e10");
  EXPECT_FLOAT_EQ(number("b.x"), 1);
  EXPECT_FLOAT_EQ(number("b.y"), 2);
  EXPECT_NEAR(number("b.angle"), 3, 1e-4);
  EXPECT_EQ(number("b.vx"), 0);
  EXPECT_EQ(log.captured().size(), 6u);
  EXPECT_THAT(log.captured()[0], HasSubstr("WARNING: box2d.Body field 'x' needs a finite number"));
}

// --- forces and impulses ---

// A 1 x 1 box of density 1 (mass 1, inertia 1/6 about its centre) at the
// origin of a world without gravity.
class ForceTest : public PhysicsTest {
 protected:
  // The sides of 10 script units become 1 physics unit. GoogleTest skips the test body when SetUp
  // itself fails an ASSERT, so the worked numbers below can rely on mass 1.
  void SetUp() override {
    run("w = box2d.World(0, 0, true, 10); b = w:Body({})");
    run("f = b:Polygon({-5, -5, 5, -5, 5, 5, -5, 5})");
    b2b = b2body("b");
    ASSERT_FLOAT_EQ(b2b->GetMass(), 1);
  }
  b2Body* b2b = nullptr;
};

TEST_F(ForceTest, ImpulsesChangeVelocitiesAtOnce) {
  // With mass 1 a central impulse equals the change in velocity. At (0, 1) the impulse (3, 0) has
  // the moment 0 * 0 - 1 * 3 = -3, and dividing by the inertia of 1/6 gives -18.
  const struct {
    const char* call;
    b2Vec2 velocity;
    float angular_velocity;
  } cases[] = {
      {"b:Impulse(2, -1)", {2, -1}, 0},
      // The point is in physics units and not scaled: (0, 1) is above the centre.
      {"b:Impulse(3, 0, 0, 1)", {3, 0}, -3 * 6},
      {"b:Impulse(3, 0, 0)", {3, 0}, 0},
      {"b:AngularImpulse(0.5)", {0, 0}, 0.5f * 6},
  };
  for (const auto& c : cases) {
    b2b->SetLinearVelocity(b2Vec2(0, 0));
    b2b->SetAngularVelocity(0);
    b2b->SetAwake(false);
    run(c.call);
    EXPECT_TRUE(b2b->IsAwake()) << c.call;
    EXPECT_NEAR(b2b->GetLinearVelocity().x, c.velocity.x, 1e-5) << c.call;
    EXPECT_NEAR(b2b->GetLinearVelocity().y, c.velocity.y, 1e-5) << c.call;
    EXPECT_NEAR(b2b->GetAngularVelocity(), c.angular_velocity, 1e-4) << c.call;
  }
}

TEST_F(ForceTest, ForcesAndTorquesActOverTheNextStep) {
  // Over 1/60 s a force of 60 gives a velocity of 1. Applied at (1, 0) it also has a torque of 60,
  // which gives 60 / 60 * 6 = 6. With the point's y left out the force acts at the centre, so
  // nothing turns.
  const struct {
    const char* call;
    b2Vec2 velocity;
    float angular_velocity;
  } cases[] = {
      {"b:Force(60, 120)", {1, 2}, 0},
      {"b:Force(0, 60, 1, 0)", {0, 1}, 6},
      {"b:Force(0, 60, 1)", {0, 1}, 0},
      {"b:Torque(10)", {0, 0}, 1},
  };
  for (const auto& c : cases) {
    // The step of the case before moved the box, so it goes back to the origin unturned; otherwise
    // the point (1, 0) might have another lever arm.
    b2b->SetTransform(b2Vec2(0, 0), 0);
    b2b->SetLinearVelocity(b2Vec2(0, 0));
    b2b->SetAngularVelocity(0);
    b2b->SetAwake(false);
    run(c.call);
    EXPECT_TRUE(b2b->IsAwake()) << c.call;
    run("w:Step(1/60)");
    EXPECT_NEAR(b2b->GetLinearVelocity().x, c.velocity.x, 1e-4) << c.call;
    EXPECT_NEAR(b2b->GetLinearVelocity().y, c.velocity.y, 1e-4) << c.call;
    EXPECT_NEAR(b2b->GetAngularVelocity(), c.angular_velocity, 1e-4) << c.call;
  }
}

TEST_F(ForceTest, OnlyDynamicBodiesFeelForcesAndOthersStayAsleep) {
  // k is put to sleep by its option, while s is expected to be asleep without one. Code that woke
  // a body before looking at its type would fail here.
  run("k = w:Body({type = 'kinematic', awake = false}); s = w:Body({type = 'static'})");
  for (const char* name : {"k", "s"}) {
    std::string n = name;
    run(n + ":Force(10, 10); " + n + ":Impulse(5, 5, 1, 1); " + n + ":Torque(3); " + n + ":AngularImpulse(2)");
    b2Body* other = b2body(n);
    EXPECT_FALSE(other->IsAwake()) << name;
    EXPECT_EQ(other->GetLinearVelocity(), b2Vec2(0, 0)) << name;
    EXPECT_EQ(other->GetAngularVelocity(), 0) << name;
  }
}

// --- stepping and determinism ---

// A pile of boxes and circles dropped on a static ground, built the same
// way every time.
static const char kPile[] =
    "local w = box2d.World(0, -10, true, 2)\n"
    "local ground = w:Body({type = 'static'})\n"
    "ground:Chain({-40, 0, 0, -2, 40, 0})\n"
    "for i = 0, 19 do\n"
    "  local b = w:Body({x = (i % 5) * 2.2 - 4, y = 2 + i * 2.5, angle = i * 7})\n"
    "  if i % 2 == 0 then b:Polygon({-1, -1, 1, -1, 1, 1, -1, 1}) else b:Circle(1, 0, 0, {friction = 0.5}) end\n"
    "end\n"
    "return w\n";

class StepTest : public PhysicsTest {
 protected:
  // Builds the pile as global name and steps it n times with the arguments.
  uint64_t pile(const std::string& name, int n, const std::string& step_args) {
    // Wrapping the script in a function keeps its locals private and makes its return value the
    // world. The pile's bodies have no other script reference, so the world has to keep them
    // alive. EXPECT is used because ASSERT cannot return from a function with a result.
    EXPECT_EQ(lua.run(name + " = (function() " + kPile + " end)()"), "");
    EXPECT_EQ(lua.run("for i = 1, " + std::to_string(n) + " do " + name + ":Step(" + step_args + ") end"), "");
    return world_hash(world(name)->physics_world);
  }
};

TEST_F(StepTest, TheSameScriptGivesTheSameWorldBitForBit) {
  uint64_t first = pile("a", 120, "1/60");
  uint64_t second = pile("b", 120, "1/60");
  EXPECT_EQ(first, second);
  // One extra step must change the hash; without this control a hash blind to the motion would
  // pass as well.
  EXPECT_NE(pile("c", 121, "1/60"), first);
}

// The last two runs are controls: they show that the pile reacts to both iteration counts, so
// equal hashes really mean equal defaults.
TEST_F(StepTest, OneArgumentStepsWithEightVelocityAndThreePositionIterations) {
  uint64_t defaults = pile("a", 120, "1/60");
  EXPECT_EQ(pile("b", 120, "1/60, 8, 3"), defaults);
  EXPECT_EQ(pile("c", 120, "1/60, 8"), defaults);
  EXPECT_NE(pile("d", 120, "1/60, 2, 3"), defaults);
  EXPECT_NE(pile("e", 120, "1/60, 8, 1"), defaults);
}

TEST_F(StepTest, TheTimeStepIsNotScaled) {
  // Gravity of -10 over 0.1 s gives -1 in physics units, which the script reads as -1 * 100 =
  // -100.
  run("w = box2d.World(0, -10, true, 100); b = w:Body({}); b:Circle(10, 0, 0); w:Step(0.1)");
  EXPECT_FLOAT_EQ(b2body("b")->GetLinearVelocity().y, -1);
  EXPECT_FLOAT_EQ(number("b.vy"), -100);
}

// --- destroying ---

TEST_F(BodyTest, ADestroyedBodyIsAnInertHusk) {
  run("w = box2d.World(); b = w:Body({x = 3, vx = 1}); f = b:Circle(1, 0, 0); g = b:Polygon({0, 0, 1, 0, 0, 1})");
  // These pointers stay valid after b:Destroy() because the Lua globals w and b still hold the
  // objects.
  KRWorld* w = world("w");
  KRBody* b = body("b");
  run("b:Destroy()");
  EXPECT_EQ(lua.eval("b.destroyed"), "true");
  EXPECT_EQ(b->physics_body, nullptr);
  EXPECT_EQ(b->world.get(), nullptr);
  EXPECT_FALSE(b->in_world.held());
  EXPECT_EQ(w->bodies.count(b), 0u);
  EXPECT_EQ(w->physics_world->GetBodyCount(), 0);
  for (const char* field : {"x", "y", "angle", "vx", "vy", "angular_velocity"}) {
    EXPECT_EQ(number(std::string("b.") + field), 0) << field;
  }
  // The C++ link to the world is gone by now, yet the script's field still gives the world.
  EXPECT_EQ(lua.eval("rawequal(b.world, w)"), "true");
  // Writes, forces and a second Destroy on a husk must do nothing and raise nothing, whereas
  // adding a fixture below is an error.
  run("b:Destroy(); b.x = 5; b.angular_velocity = 3; b:Force(1, 1); b:Impulse(1, 1); b:Torque(1); b:AngularImpulse(1)");
  EXPECT_EQ(number("b.x"), 0);
  for (const char* f : {"f", "g"}) {
    EXPECT_FALSE(fixture(f)->live()) << f;
    EXPECT_EQ(lua.eval(std::string("rawequal(") + f + ".body, b)"), "true") << f;
    EXPECT_EQ(lua.eval(std::string("#") + f + ":Touching()"), "0") << f;
    run(std::string(f) + ":Destroy()");
  }
  for (const char* call : {"b:Polygon({0, 0, 1, 0, 0, 1})", "b:Circle(1, 0, 0)", "b:Chain({0, 0, 1, 1})"}) {
    EXPECT_THAT(lua.run(call), HasSubstr("Cannot add fixtures to destroyed body")) << call;
  }
  // Still a scene node.
  run("kr.DrawSceneNode(b); n = kr.Translate(b, 1, 2)");
  // Null pointers can be passed because a destroyed body has to return false before it reads the
  // point.
  EXPECT_FALSE(b->inverse_transform(nullptr, nullptr));
}

TEST_F(BodyTest, ADestroyedBodyIsNoLongerHeldByItsWorld) {
  // Destroy has to drop the world's reference, or destroyed bodies would pile up for as long as
  // the world lives. The live body c further down is the control: the world still holds it.
  run("w = box2d.World(); b = w:Body({}); weak = setmetatable({b}, {__mode = 'v'}); b:Destroy(); b = nil");
  lua.collect();
  EXPECT_EQ(lua.eval("weak[1]"), "nil");
  run("c = w:Body({}); weak[1] = c; c = nil");
  lua.collect();
  EXPECT_EQ(lua.eval("weak[1] ~= nil"), "true");
}

// --- hit testing ---

TEST_F(BodyTest, InverseTransformUndoesPositionAndRotation) {
  run("w = box2d.World(0, 0, true, 2); b = w:Body({x = 3, y = -1, angle = 90})");
  // The body's position is subtracted, then its turn is undone: (3, 0) - (3, -1) = (0, 1), which
  // turned back by 90 degrees is (1, 0). The points are in script units although Box2D stores the
  // position as (1.5, -0.5).
  const struct {
    float x, y;
    float local_x, local_y;
  } cases[] = {
      {3, 0, 1, 0},       // one unit above the origin is along the child's x axis
      {3, -1, 0, 0},
      {2, -1, 0, 1},
      {3, -3, -2, 0},
  };
  for (const auto& c : cases) {
    float x = c.x, y = c.y;
    ASSERT_TRUE(body("b")->inverse_transform(&x, &y));
    EXPECT_NEAR(x, c.local_x, 1e-5) << c.x << ", " << c.y;
    EXPECT_NEAR(y, c.local_y, 1e-5) << c.x << ", " << c.y;
  }
}

// --- lifetime ---

using PhysicsLifetimeTest = PhysicsTest;

TEST_F(PhysicsLifetimeTest, BodiesKeepTheirWorldAliveAndAllGoTogether) {
  run("w = box2d.World(0, -10); b = w:Body({}); f = b:Circle(1, 0, 0); "
      "weak = setmetatable({w, b, f}, {__mode = 'v'}); w = nil");
  lua.collect();
  run("b.world:Step(0.1)");
  EXPECT_FLOAT_EQ(number("b.vy"), -1);
  // The fixture holds its body, which holds the world.
  run("b = nil");
  lua.collect();
  EXPECT_EQ(lua.eval("weak[1] ~= nil and weak[2] ~= nil"), "true");
  // World, body and fixture now refer just to each other. The collector can free such a ring only
  // if it sees the links as such; a strong registry reference to one of them would keep all three.
  run("f = nil");
  lua.collect();
  EXPECT_EQ(lua.eval("weak[1] or weak[2] or weak[3]"), "nil");
}

// Only the collector finalizes: a script's own call of __gc on a world, a
// body or a fixture that is still in use leaves everything working.
TEST_F(PhysicsLifetimeTest, AHandCallOfAWorldsFinalizerChangesNothing) {
  run("w = box2d.World(); b = w:Body({x = 1}); f = b:Circle(1, 0, 0); c = b:Chain({0, 0, 4, 0})");
  // If the hand call released the b2World, the reads and the step that follow would work on freed
  // memory.
  run("getmetatable(w).__gc(w)");
  EXPECT_EQ(lua.eval("b.destroyed"), "false");
  EXPECT_EQ(number("b.x"), 1);
  EXPECT_TRUE(fixture("f")->live());
  run("w:Step(1/60); b.x = 2; kr.DrawSceneNode(b)");
  EXPECT_EQ(number("b.x"), 2);
}

TEST_F(PhysicsLifetimeTest, AHandCallOfABodysOrFixturesFinalizerChangesNothing) {
  run("w = box2d.World(); a = w:Body({}); fa = a:Circle(1, 0, 0); b = w:Body({}); fb = b:Circle(1, 0, 0)");
  KRWorld* w = world("w");
  run("getmetatable(a).__gc(a); getmetatable(fb).__gc(fb)");
  EXPECT_EQ(w->bodies.size(), 2u);
  EXPECT_TRUE(fixture("fa")->live());
  EXPECT_TRUE(fixture("fb")->live());
  // Both circles lie at the origin, inside the queried box, so a result of 2 shows that neither
  // has left the Box2D world.
  EXPECT_EQ(lua.eval("#w:FixturesIn(-5, -5, 5, 5)"), "2");
  run("w:Step(1/60); b:Destroy(); fa:Destroy()");
  // Now the collector runs the finalizers for real, after the hand calls. Nothing is asserted
  // here; a second release of the same object could show as a crash.
  run("w = nil; a = nil; b = nil; fa = nil; fb = nil");
  lua.collect();
}

// Dynamic bodies always have mass, so gravity and forces move them.
TEST_F(BodyTest, DynamicBodiesWithoutMassGetAUnitMass) {
  // Three ways to have no mass of one's own: empty has no shape, chained has a shape without area,
  // and light has area but density 0.
  run("w = box2d.World(0, -10); empty = w:Body({}); chained = w:Body({}); chained:Chain({0, 0, 1, 0}); "
      "light = w:Body({}); f = light:Circle(1, 0, 0, {density = 0}); heavy = w:Body({}); g = heavy:Circle(1, 0, 0)");
  for (const char* name : {"empty", "chained", "light"}) {
    b2Body* b = b2body(name);
    EXPECT_FLOAT_EQ(b->GetMass(), 1) << name;
    EXPECT_EQ(b->GetInertia(), 0) << name;
  }
  // Removing g leaves heavy without a shape, so it needs the unit mass as well. The force is given
  // after the first step and acts in the second alone: 60 * 0.1 / 1 = 6, while gravity takes light
  // to -2 over both.
  run("g:Destroy(); w:Step(0.1); empty:Force(60, 0); w:Step(0.1)");
  EXPECT_FLOAT_EQ(b2body("heavy")->GetMass(), 1);
  EXPECT_FLOAT_EQ(number("light.vy"), -2);
  EXPECT_FLOAT_EQ(number("empty.vx"), 6);
  run("s = w:Body({type = 'static'}); s:Circle(1, 0, 0)");
  EXPECT_EQ(b2body("s")->GetMass(), 0);
}
