// box2d.Body: a body's state in script units, forces and impulses,
// destruction, and the scene-node side that carries a child along.
#include <cmath>

#include "base/krutil.h"
#include "gfx/kropengl.h"
#include "physics/krbox2d.h"
#include "physics/krfixture.h"
#include "physics/krjoint.h"

static const char kBodyClass[] = "box2d.Body";

// Takes the body out of the world's set and cuts its links. It does not call DestroyBody; only
// body_destroy does. A body whose world reference is already gone has nothing left to undo.
KRBody::~KRBody() {
  if (!world) return;
  world->bodies.erase(this);
  detach();
}

// Cuts the links between the script object and Box2D in both directions without freeing the Box2D
// body. The fixtures have to be walked before physics_body is cleared, and clearing the user data
// keeps Box2D's body from leading back to this object.
void KRBody::detach() {
  if (physics_body) {
    for (b2Fixture* f = physics_body->GetFixtureList(); f; f = f->GetNext()) {
      if (KRFixture* fixture = krFixtureOf(f)) fixture->detach();
    }
    physics_body->GetUserData().pointer = 0;
  }
  physics_body = nullptr;
  world.forget();
}

// --- fields ---

float KRBody::get_x() const { return physics_body ? physics_body->GetPosition().x * world->scale : 0; }
// The scale is script units per physics unit: with a scale of 32, a Box2D y of 2 reads as 64, and
// set_y(64) stores 2 again. A destroyed body reads as 0.
float KRBody::get_y() const { return physics_body ? physics_body->GetPosition().y * world->scale : 0; }
float KRBody::get_angle() const { return physics_body ? physics_body->GetAngle() * kRadiansToDegrees : 0; }
float KRBody::get_vx() const { return physics_body ? physics_body->GetLinearVelocity().x * world->scale : 0; }
float KRBody::get_vy() const { return physics_body ? physics_body->GetLinearVelocity().y * world->scale : 0; }
float KRBody::get_angular_velocity() const {
  return physics_body ? physics_body->GetAngularVelocity() * kRadiansToDegrees : 0;
}

// Moves or turns the body through its transform, keeping the other parts.
static void place(b2Body* body, const char* field, b2Vec2 position, float angle) {
  // Box2D does not allow a transform change during a step, for instance from a contact callback,
  // so the assignment is dropped with a warning.
  if (body->GetWorld()->IsLocked()) {
    krLog("WARNING: box2d.Body field '%s' cannot be set while the world is stepping; ignored", field);
    return;
  }
  // The values are tested after conversion, which also catches a division by the scale that
  // overflowed. A NaN in a transform would spread through the simulation.
  if (!krFiniteOrWarn(kBodyClass, field, position.x) || !krFiniteOrWarn(kBodyClass, field, position.y) ||
      !krFiniteOrWarn(kBodyClass, field, angle)) {
    return;
  }
  body->SetTransform(position, angle);
  // SetTransform does not wake a sleeping body, which would otherwise hang at its new place
  // without reacting.
  krWake(body);
}

void KRBody::set_x(float x) {
  if (!physics_body) return;
  place(physics_body, "x", b2Vec2(x / world->scale, physics_body->GetPosition().y), physics_body->GetAngle());
}

void KRBody::set_y(float y) {
  if (!physics_body) return;
  place(physics_body, "y", b2Vec2(physics_body->GetPosition().x, y / world->scale), physics_body->GetAngle());
}

void KRBody::set_angle(float degrees) {
  if (!physics_body) return;
  place(physics_body, "angle", physics_body->GetPosition(), degrees * kDegreesToRadians);
}

// Unlike place, this has no lock test, so a velocity can be set while the world is stepping. The
// component not being assigned is passed in at its current value.
static void set_velocity(b2Body* body, const char* field, b2Vec2 velocity) {
  if (!krFiniteOrWarn(kBodyClass, field, velocity.x) || !krFiniteOrWarn(kBodyClass, field, velocity.y)) return;
  body->SetLinearVelocity(velocity);
  krWake(body);
}

void KRBody::set_vx(float vx) {
  if (!physics_body) return;
  set_velocity(physics_body, "vx", b2Vec2(vx / world->scale, physics_body->GetLinearVelocity().y));
}

void KRBody::set_vy(float vy) {
  if (!physics_body) return;
  set_velocity(physics_body, "vy", b2Vec2(physics_body->GetLinearVelocity().x, vy / world->scale));
}

void KRBody::set_angular_velocity(float degrees_per_second) {
  if (!physics_body) return;
  float radians = degrees_per_second * kDegreesToRadians;
  if (!krFiniteOrWarn(kBodyClass, "angular_velocity", radians)) return;
  physics_body->SetAngularVelocity(radians);
  krWake(physics_body);
}

// --- methods ---

// The live Box2D body of the body at 1 after the count and type checks, or
// null when it has been destroyed.
static b2Body* live_body(lua_State* L, int min_args) {
  // A wrong argument count or type raises an error, but a destroyed body gives null and its
  // callers return quietly, before looking at the numbers.
  krLuaCheckNArgs(L, min_args);
  return kr_expect_KRBody(L, 1)->physics_body;
}

// The application point of a force or impulse: (px, py) in physics units
// when both are given, else the centre of mass.
static b2Vec2 application_point(lua_State* L, b2Body* body) {
  // Needs both coordinates: a lone px is ignored and the centre of mass is used. The point is not
  // divided by the scale, so with a scale of 32 a spot at script x 64 is given as 2.
  if (lua_gettop(L) >= 5) return b2Vec2(krCheckFinite(L, 4), krCheckFinite(L, 5));
  return body->GetWorldCenter();
}

static int body_force(lua_State* L) {
  b2Body* body = live_body(L, 3);
  if (!body) return 0;
  b2Vec2 force(krCheckFinite(L, 2), krCheckFinite(L, 3));
  // The final true wakes a sleeping body; with false Box2D would ignore the force on it.
  body->ApplyForce(force, application_point(L, body), true);
  return 0;
}

static int body_torque(lua_State* L) {
  b2Body* body = live_body(L, 2);
  if (!body) return 0;
  body->ApplyTorque(krCheckFinite(L, 2), true);
  return 0;
}

// An impulse changes the velocity at once, where a force acts over the next step. At the centre of
// mass, an impulse of 10 on a dynamic body of mass 2 adds 5 physics units per second, which vx
// shows as 160 at a scale of 32.
static int body_impulse(lua_State* L) {
  b2Body* body = live_body(L, 3);
  if (!body) return 0;
  b2Vec2 impulse(krCheckFinite(L, 2), krCheckFinite(L, 3));
  body->ApplyLinearImpulse(impulse, application_point(L, body), true);
  return 0;
}

static int body_angular_impulse(lua_State* L) {
  b2Body* body = live_body(L, 2);
  if (!body) return 0;
  body->ApplyAngularImpulse(krCheckFinite(L, 2), true);
  return 0;
}

// body:Destroy(): the Box2D body and its fixtures go; the script objects
// stay as inert husks.
static int body_destroy(lua_State* L) {
  krLuaCheckNArgs(L, 1);
  KRBody* body = kr_expect_KRBody(L, 1);
  if (!body->physics_body) return 0;
  KRWorld* world = body->world.get();
  // Refused before anything is changed, so an error here leaves the body whole.
  krRefuseWhileStepping(L, world, "destroy a body");
  b2Body* physics_body = body->physics_body;
  // Keeps the world on the Lua stack, because detach drops the body's own reference while the raw
  // world pointer is still needed below.
  body->world.push(L, 1);
  int world_index = lua_gettop(L);
  // Joints go first: DestroyBody deletes attached joints by itself, which would leave their script
  // objects pointing at freed memory.
  krDestroyJointsOf(L, world_index, world, physics_body);
  // Must precede DestroyBody, which frees the fixtures that detach walks. It also clears the
  // member, hence the local copy of the pointer.
  body->detach();
  world->physics_world->DestroyBody(physics_body);
  world->bodies.erase(body);
  body->in_world.clear(L, world_index);
  lua_pop(L, 1);
  return 0;
}

static int construct_body_directly(lua_State* L) {
  return luaL_error(L, "box2d.Body cannot be constructed directly; use world:Body(options)");
}

KR_CLASS(KRBody, "box2d.Body", "kr.Wrap",
         KR_METHOD(new, construct_body_directly),
         KR_FIELD_RO(world),
         KR_PROPERTY(x, get_x, set_x),
         KR_PROPERTY(y, get_y, set_y),
         KR_PROPERTY(angle, get_angle, set_angle),
         KR_PROPERTY(vx, get_vx, set_vx),
         KR_PROPERTY(vy, get_vy, set_vy),
         KR_PROPERTY(angular_velocity, get_angular_velocity, set_angular_velocity),
         KR_PROPERTY_RO(destroyed, get_destroyed),
         KR_METHOD(Force, body_force),
         KR_METHOD(Torque, body_torque),
         KR_METHOD(Impulse, body_impulse),
         KR_METHOD(AngularImpulse, body_angular_impulse),
         KR_METHOD(Destroy, body_destroy),
         KR_METHOD(Polygon, krBodyPolygon),
         KR_METHOD(Circle, krBodyCircle),
         KR_METHOD(Chain, krBodyChain));

// --- scene node ---

void KRBody::draw() {
  if (!physics_body) return;
  b2Vec2 p = physics_body->GetPosition();
  float s = world->scale;
  float degrees = physics_body->GetAngle() * kRadiansToDegrees;
  bool debug = world->debug;
  // The matrix is saved only for debug drawing, which has to start again from the state before the
  // child's move and turn.
  if (debug) krPushMatrix();
  if (child) {
    krTranslate(p.x * s, p.y * s, 0);
    krRotate(degrees, 0, 0, 1);
    KRWrapNode::draw();
  }
  if (!debug) return;
  krPopMatrix();
  // From here on coordinates are in physics units. The joints are drawn before the body's own
  // translation, the fixtures after it, in the body's local frame.
  krScale(s, s, 0);
  krDrawJointsOf(physics_body, s);
  krTranslate(p.x, p.y, 0);
  krRotate(degrees, 0, 0, 1);
  for (b2Fixture* f = physics_body->GetFixtureList(); f; f = f->GetNext()) {
    if (KRFixture* fixture = krFixtureOf(f)) fixture->draw();
  }
}

// Undoes what draw applies to the child: subtracts the position, then turns by the negative angle.
// For a body at script (100, 50) turned 90 degrees, the point (100, 60) gives dx 0 and dy 10 and
// becomes (10, 0). Without a Box2D body the point is left unchanged.
bool KRBody::inverse_transform(float* x, float* y) {
  if (!physics_body) return false;
  b2Vec2 p = physics_body->GetPosition();
  float s = world->scale;
  float a = physics_body->GetAngle();
  float dx = *x - p.x * s, dy = *y - p.y * s;
  float c = cosf(a), sn = sinf(a);
  *x = dx * c + dy * sn;
  *y = -dx * sn + dy * c;
  return true;
}
