// box2d.Contact and the pre-solve and post-solve callbacks of a world.
#include "physics/krcallbacks.h"

#include <box2d/b2_collision.h>

#include "binding/krluacall.h"
#include "physics/krbox2d.h"
#include "physics/krfixture.h"

// --- the contact ---

void KRContact::set_friction(float value) {
  if (!contact || !krFiniteOrWarn("box2d.Contact", "friction", value)) return;
  // A negative friction is stored as 0 rather than refused, so -0.5 reads back as 0.
  contact->SetFriction(value < 0 ? 0 : value);
}

void KRContact::set_restitution(float value) {
  if (contact && krFiniteOrWarn("box2d.Contact", "restitution", value)) contact->SetRestitution(value);
}

void KRContact::set_tangent_speed(float value) {
  // Speeds are world units in scripts and physics units in Box2D: with a scale of 50, a value of
  // 100 is stored as 2.
  if (contact && krFiniteOrWarn("box2d.Contact", "tangent_speed", value)) contact->SetTangentSpeed(value / scale);
}

float KRContact::point(bool y) const {
  int count = get_points();
  // Without points Box2D leaves the world manifold unfilled, so reading it would return
  // uninitialised numbers.
  if (count == 0) return 0;
  b2WorldManifold manifold;
  contact->GetWorldManifold(&manifold);
  // Two points are reduced to their midpoint: (1, 0) and (3, 0) give x = 2, which a scale of 50
  // turns into 100.
  b2Vec2 p = count == 2 ? 0.5f * (manifold.points[0] + manifold.points[1]) : manifold.points[0];
  return (y ? p.y : p.x) * scale;
}

float KRContact::normal(bool y) const {
  if (get_points() == 0) return 0;
  b2WorldManifold manifold;
  contact->GetWorldManifold(&manifold);
  return y ? manifold.normal.y : manifold.normal.x;
}

static int construct_contact_directly(lua_State* L) {
  return luaL_error(L, "box2d.Contact cannot be constructed directly; contact callbacks receive one");
}

KR_CLASS(KRContact, "box2d.Contact", "kr.Object",
         KR_METHOD(new, construct_contact_directly),
         KR_OBJECT_FIELD_RO(a, KRFixture),
         KR_OBJECT_FIELD_RO(b, KRFixture),
         KR_PROPERTY(enabled, get_enabled, set_enabled),
         KR_PROPERTY(friction, get_friction, set_friction),
         KR_PROPERTY(restitution, get_restitution, set_restitution),
         KR_PROPERTY(tangent_speed, get_tangent_speed, set_tangent_speed),
         KR_PROPERTY_RO(points, get_points),
         KR_PROPERTY_RO(x, get_x),
         KR_PROPERTY_RO(y, get_y),
         KR_PROPERTY_RO(normal_x, get_normal_x),
         KR_PROPERTY_RO(normal_y, get_normal_y),
         KR_PROPERTY_RO(normal_impulse, get_normal_impulse),
         KR_PROPERTY_RO(tangent_impulse, get_tangent_impulse));

// --- calling the callbacks ---

void KRContactCallbacks::begin_step(lua_State* L, int world_index, const KRWorld* world) {
  failed_ = false;
  // A null L_ is what switches the callbacks off: call, PostSolve and end_step all test it, so a
  // step without callbacks costs nothing further.
  L_ = nullptr;
  if (!has_pre_solve && !has_post_solve) return;
  // Stack space is reserved before Box2D starts, while raising an error is still allowed.
  luaL_checkstack(L, 24, "contact callbacks");
  pre_solve.push(L, world_index);
  // Slots are kept as absolute indices, so they stay right as calls push and pop above them. A
  // callback that is not set still takes its slot, as nil, which call tests for.
  pre_slot_ = lua_gettop(L);
  post_solve.push(L, world_index);
  post_slot_ = lua_gettop(L);
  if (!contact_object) {
    krLuaPushNew<KRContact>(L);
    lua_getfenv(L, -1);
    for (const char* key : {"a", "b"}) {
      // The placeholder is false and not nil, since assigning nil would create no key in the
      // environment.
      lua_pushboolean(L, 0);
      lua_setfield(L, -2, key);
    }
    lua_pop(L, 1);
    contact_object.set(L, world_index, -1);
    lua_pop(L, 1);
  }
  // Pushed afresh even when just made, so the stack has the same layout on the first step as on
  // later ones.
  contact_object.push(L, world_index);
  contact_slot_ = lua_gettop(L);
  contact_ = static_cast<KRContact*>(lua_touserdata(L, contact_slot_));
  contact_->scale = world->scale;
  // What every call needs, on the stack once for the whole step: the
  // contact's environment and the names of its fixture fields, which exist
  // there already, so setting them allocates nothing. (An error outside a
  // protected call could not be caught without unwinding through Box2D.)
  lua_getfenv(L, contact_slot_);
  env_slot_ = lua_gettop(L);
  lua_pushliteral(L, "a");
  lua_pushliteral(L, "b");
  world_index_ = world_index;
  // Set last, so an error raised earlier in this method leaves the callbacks switched off.
  L_ = L;
}

// Leaves the stack as it found it. The key names lie in the two slots above the environment, and
// krPushFixtureObject pushes nothing when it fails, so false takes the value's place before each
// raw set.
void KRContactCallbacks::set_sides(KRFixture* a, KRFixture* b) {
  lua_State* L = L_;
  lua_pushvalue(L, env_slot_ + 1);
  if (!krPushFixtureObject(L, world_index_, a)) lua_pushboolean(L, 0);
  lua_rawset(L, env_slot_);
  lua_pushvalue(L, env_slot_ + 2);
  if (!krPushFixtureObject(L, world_index_, b)) lua_pushboolean(L, 0);
  lua_rawset(L, env_slot_);
}

bool KRContactCallbacks::end_step() {
  // The contact object outlives the step, so its fields are reset to stop it from keeping fixtures
  // reachable. This leaves the stack balanced, so an error value left by call is still on top
  // afterwards.
  if (L_) set_sides(nullptr, nullptr);
  L_ = nullptr;
  return failed_;
}

void KRContactCallbacks::call(int function_slot, b2Contact* contact) {
  lua_State* L = L_;
  // Once a call has failed, nothing more may run: another call would bury the error value that
  // end_step promises on top.
  if (!L || failed_ || lua_isnil(L, function_slot)) return;
  set_sides(krFixtureOf(contact->GetFixtureA()), krFixtureOf(contact->GetFixtureB()));
  contact_->contact = contact;
  lua_pushvalue(L, function_slot);
  lua_pushvalue(L, contact_slot_);
  // A failure leaves its error value on top until world:Step raises it.
  failed_ = krLuaPCall(L, 1, 0) != 0;
  // Reached after a failed call too, because the protected call returns either way. A script that
  // kept the contact object then reads zeros instead of following a pointer Box2D may have freed.
  contact_->contact = nullptr;
}

void KRContactCallbacks::PreSolve(b2Contact* contact, const b2Manifold*) { call(pre_slot_, contact); }

void KRContactCallbacks::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) {
  // contact_ is set up only by a step that has callbacks, so it must not be touched before this
  // test.
  if (!L_) return;
  // Totals restart for each contact: two points with normal impulses 2 and 3 report 5.
  contact_->normal_impulse = contact_->tangent_impulse = 0;
  for (int i = 0; i < impulse->count; ++i) {
    contact_->normal_impulse += impulse->normalImpulses[i];
    contact_->tangent_impulse += impulse->tangentImpulses[i];
  }
  call(post_slot_, contact);
}

// --- setting them ---

static int set_callback(lua_State* L, KRValueRef KRContactCallbacks::*function, bool KRContactCallbacks::*flag) {
  krLuaCheckNArgs(L, 2);
  KRWorld* world = kr_expect_KRWorld(L, 1);
  luaL_argcheck(L, lua_isfunction(L, 2) || lua_isnil(L, 2), 2, "function or nil expected");
  lua_settop(L, 2);
  (world->contacts.*function).set(L, 1, 2);
  // The flag mirrors whether a function is set, so begin_step can decide without touching the
  // stack. Since begin_step pushes the functions once, a callback replaced from inside a callback
  // takes effect from the next step.
  world->contacts.*flag = !lua_isnil(L, 2);
  return 0;
}

int krWorldPreSolve(lua_State* L) {
  return set_callback(L, &KRContactCallbacks::pre_solve, &KRContactCallbacks::has_pre_solve);
}

int krWorldPostSolve(lua_State* L) {
  return set_callback(L, &KRContactCallbacks::post_solve, &KRContactCallbacks::has_post_solve);
}
