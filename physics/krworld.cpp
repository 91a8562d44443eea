// box2d.World: the Box2D world with its scale, stepping, and the creation
// of bodies from an options table.
#include <cmath>
#include <cstring>
#include <new>

#include "base/krutil.h"
#include "binding/kroptiontables.h"
#include "physics/krbox2d.h"
#include "physics/krjoint.h"
#include "physics/krmass.h"

// Ties a Box2D world to its script object. Script values are checked and converted to physics
// units on the way in, and each body made for a script carries a pointer back to its script
// object. A step runs between two calls on the contact listener, and neither a new body nor
// another step is accepted while one is running.
KRWorld::KRWorld() : physics_world(new b2World(b2Vec2(0, 0))) { physics_world->SetContactListener(&contacts); }

// Detaching comes before the delete because the b2World destructor frees its bodies and joints,
// and script objects may outlive them.
KRWorld::~KRWorld() {
  for (KRBody* body : bodies) body->detach();
  bodies.clear();
  for (KRJoint* joint : joints) joint->detach();
  joints.clear();
  delete physics_world;
}

// Created on the first call and reused afterwards. It has no script object and is not in bodies;
// the Box2D world owns it and frees it.
b2Body* KRWorld::ground() {
  if (!ground_) {
    b2BodyDef def;
    def.type = b2_staticBody;
    ground_ = physics_world->CreateBody(&def);
  }
  return ground_;
}

void KRWorld::set_gx(float gx) {
  if (!krFiniteOrWarn("box2d.World", "gx", gx)) return;
  // Box2D takes gravity as a whole vector, so the other component is read back and kept. The value
  // is not divided by the scale.
  physics_world->SetGravity(b2Vec2(gx, physics_world->GetGravity().y));
}

void KRWorld::set_gy(float gy) {
  if (!krFiniteOrWarn("box2d.World", "gy", gy)) return;
  physics_world->SetGravity(b2Vec2(physics_world->GetGravity().x, gy));
}

// Every conversion divides by the scale, so only positive finite values
// keep positions finite and shapes the right way out.
void KRWorld::set_scale(float value) {
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // too.
  if (!(value > 0) || !std::isfinite(value)) {
    krLog("WARNING: box2d.World field 'scale' needs a positive finite number; %g ignored", value);
    return;
  }
  // Only later conversions use the new scale; bodies already in the world keep their physics
  // coordinates.
  scale = value;
}

// world:Step(dt, velocity_iterations = 8, position_iterations = 3)
static int world_step(lua_State* L) {
  krLuaCheckNArgs(L, 2);
  KRWorld* world = kr_expect_KRWorld(L, 1);
  float dt = krCheckFinite(L, 2);
  int velocity_iterations = static_cast<int>(luaL_optinteger(L, 3, 8));
  int position_iterations = static_cast<int>(luaL_optinteger(L, 4, 3));
  // Refused before inverse_dt changes, so a Step call made from inside a running step cannot
  // overwrite the value that step uses.
  krRefuseWhileStepping(L, world, "step the world");
  // A dt of 0.02 gives 50; zero or less gives 0 instead of a division by zero.
  world->inverse_dt = dt > 0 ? 1 / dt : 0;
  lua_settop(L, 1);
  world->contacts.begin_step(L, 1, world);
  world->physics_world->Step(dt, velocity_iterations, position_iterations);
  // Raised only after Box2D's Step has returned: a Lua error jumping out of it would leave the
  // Box2D world locked.
  if (world->contacts.end_step()) return lua_error(L);
  return 0;
}

// --- creating bodies ---

static b2BodyType body_type(lua_State* L, int options) {
  krRawField(L, options, "type");
  b2BodyType type = b2_dynamicBody;
  if (!lua_isnil(L, -1)) {
    const char* name = luaL_checkstring(L, -1);
    if (strcmp(name, "static") == 0) {
      type = b2_staticBody;
    } else if (strcmp(name, "kinematic") == 0) {
      type = b2_kinematicBody;
    } else if (strcmp(name, "dynamic") != 0) {
      // Reached only for unknown names; "dynamic" passes through and keeps the default set above.
      luaL_error(L, "Unknown body type: %s", name);
    }
  }
  lua_pop(L, 1);
  return type;
}

static void scaled_option(lua_State* L, int options, const char* key, float factor, float* out) {
  float value;
  // Without a value, *out keeps the default that b2BodyDef gave it.
  if (!krOptFinite(L, options, key, &value)) return;
  *out = value * factor;
  // The product can overflow although the value is finite: 1e38 at scale 0.001 is multiplied by
  // 1000 and exceeds the float range.
  if (!std::isfinite(*out)) luaL_argerror(L, options, lua_pushfstring(L, "finite number expected for '%s'", key));
}

static void damping_option(lua_State* L, int options, const char* key, float factor, float* out) {
  scaled_option(L, options, key, factor, out);
  // Also runs when the option is absent, which passes because Box2D's damping defaults are 0.
  if (*out < 0) luaL_argerror(L, options, lua_pushfstring(L, "'%s' must not be negative", key));
}

static b2BodyDef read_body_options(lua_State* L, int options, float scale) {
  krLuaCheckOptions(L, options, "world:Body",
                    {"type", "x", "y", "angle", "vx", "vy", "angular_velocity", "damping", "angular_damping",
                     "can_sleep", "awake", "fixed_rotation", "bullet", "active"});
  b2BodyDef def;
  def.type = body_type(L, options);
  // At scale 32, an x of 64 becomes position 2.
  float inverse_scale = 1 / scale;
  scaled_option(L, options, "x", inverse_scale, &def.position.x);
  scaled_option(L, options, "y", inverse_scale, &def.position.y);
  scaled_option(L, options, "angle", kDegreesToRadians, &def.angle);
  scaled_option(L, options, "vx", inverse_scale, &def.linearVelocity.x);
  scaled_option(L, options, "vy", inverse_scale, &def.linearVelocity.y);
  scaled_option(L, options, "angular_velocity", kDegreesToRadians, &def.angularVelocity);
  damping_option(L, options, "damping", 1, &def.linearDamping);
  damping_option(L, options, "angular_damping", kDegreesToRadians, &def.angularDamping);
  def.allowSleep = krOptBool(L, options, "can_sleep", true);
  def.awake = krOptBool(L, options, "awake", true);
  def.fixedRotation = krOptBool(L, options, "fixed_rotation", false);
  def.bullet = krOptBool(L, options, "bullet", false);
  def.enabled = krOptBool(L, options, "active", true);
  def.gravityScale = 1;
  return def;
}

// world:Body(options): a new body, referenced by the world until destroyed.
static int world_body(lua_State* L) {
  krLuaCheckNArgs(L, 2);
  KRWorld* world = kr_expect_KRWorld(L, 1);
  luaL_checktype(L, 2, LUA_TTABLE);
  lua_settop(L, 2);
  krRefuseWhileStepping(L, world, "create a body");
  // Options are read before anything is created, so a bad one raises its error without leaving a
  // half-made body in the world.
  b2BodyDef def = read_body_options(L, 2, world->scale);

  // Lands at stack index 3, because the stack was cut to 2 above; the set calls below rely on that
  // index.
  KRBody* body = krLuaPushNew<KRBody>(L);
  body->world.set(L, 3, 1);
  // Must be set before CreateBody, which copies it from the definition; it leads from the Box2D
  // body back to its script object.
  def.userData.pointer = reinterpret_cast<uintptr_t>(body);
  body->physics_body = world->physics_world->CreateBody(&def);
  // The new body has no fixtures yet, so a dynamic one would otherwise have no mass and ignore
  // gravity.
  krGiveDynamicBodyMass(body->physics_body);

  body->in_world.set(L, 1, 3);
  // The destructor walks this set to detach bodies, so every body made for a script must be in it.
  world->bodies.insert(body);
  return 1;
}

// RayCast and FixturesIn come from physics/krqueries.cpp and read the same scale as body creation
// does.
KR_CLASS(KRWorld, "box2d.World", "kr.Object",
         KR_PROPERTY(gx, get_gx, set_gx),
         KR_PROPERTY(gy, get_gy, set_gy),
         KR_PROPERTY(auto_clear_forces, get_auto_clear_forces, set_auto_clear_forces),
         KR_PROPERTY(scale, get_scale, set_scale),
         KR_FIELD(debug),
         KR_METHOD(Step, world_step),
         KR_METHOD(Body, world_body),
         KR_METHOD(RayCast, krWorldRayCast),
         KR_METHOD(FixturesIn, krWorldFixturesIn),
         KR_METHOD(Contacts, krWorldContacts),
         KR_METHOD(PreSolve, krWorldPreSolve),
         KR_METHOD(PostSolve, krWorldPostSolve),
         KR_METHOD(RevoluteJoint, krWorldRevoluteJoint),
         KR_METHOD(PrismaticJoint, krWorldPrismaticJoint),
         KR_METHOD(DistanceJoint, krWorldDistanceJoint),
         KR_METHOD(WeldJoint, krWorldWeldJoint),
         KR_METHOD(WheelJoint, krWorldWheelJoint),
         KR_METHOD(MotorJoint, krWorldMotorJoint),
         KR_METHOD(MouseJoint, krWorldMouseJoint),
         KR_METHOD(PulleyJoint, krWorldPulleyJoint),
         KR_METHOD(GearJoint, krWorldGearJoint),
         KR_METHOD(FrictionJoint, krWorldFrictionJoint));
