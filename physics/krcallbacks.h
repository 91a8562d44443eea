// The world's contact listener: the recorder behind world:Contacts(), and
// the script's pre-solve and post-solve callbacks, which Box2D calls inside
// world:Step for each touching contact before and after it is solved.
//
// A callback runs while Box2D is mid-step, so nothing may unwind through
// Box2D: each call is a protected call. The first error ends the callbacks
// for the rest of the step and is raised again, with its traceback, once
// Box2D's Step has returned. The world is locked meanwhile, so creating and
// destroying bodies, fixtures and joints is refused (krRefuseWhileStepping).
#pragma once

#include <lua.hpp>

#include "binding/krobject.h"
#include "physics/krcontacts.h"

// "box2d.Contact": the contact a callback is called with, one per world and
// used again for every call; outside a call it reads as empty.
class KRContact : public KRObject {
 public:
  bool get_enabled() const { return contact && contact->IsEnabled(); }
  void set_enabled(bool on) {
    if (contact) contact->SetEnabled(on);
  }
  float get_friction() const { return contact ? contact->GetFriction() : 0; }
  void set_friction(float value);
  float get_restitution() const { return contact ? contact->GetRestitution() : 0; }
  void set_restitution(float value);
  float get_tangent_speed() const { return contact ? contact->GetTangentSpeed() * scale : 0; }
  void set_tangent_speed(float value);
  int get_points() const { return contact ? contact->GetManifold()->pointCount : 0; }
  float get_x() const { return point(false); }
  float get_y() const { return point(true); }
  float get_normal_x() const { return normal(false); }
  float get_normal_y() const { return normal(true); }
  float get_normal_impulse() const { return contact ? normal_impulse : 0; }
  float get_tangent_impulse() const { return contact ? tangent_impulse : 0; }

  b2Contact* contact = nullptr;  // only during a callback
  float scale = 1;
  float normal_impulse = 0;  // post-solve only: summed over the points
  float tangent_impulse = 0;

 private:
  float point(bool y) const;
  float normal(bool y) const;
};
KR_DECLARE_CLASS(KRContact);

class KRContactCallbacks : public KRContactRecorder {
 public:
  void PreSolve(b2Contact* contact, const b2Manifold* old_manifold) override;
  void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

  // Around Box2D's Step, in the frame of world:Step with the world at
  // world_index: begin pushes what the callbacks need; end answers whether
  // one failed, with its error value then on top of the stack.
  void begin_step(lua_State* L, int world_index, const KRWorld* world);
  bool end_step();

  bool has_pre_solve = false;
  bool has_post_solve = false;
  // The world's references (their owner is the world): the callbacks, and
  // the one contact object every call is handed, made on first use.
  KRValueRef pre_solve;
  KRValueRef post_solve;
  KRRef<KRContact> contact_object;

 private:
  void call(int function_slot, b2Contact* contact);
  // Sets the contact's fields a and b to the fixtures' objects, or false.
  void set_sides(KRFixture* a, KRFixture* b);

  lua_State* L_ = nullptr;  // set only while stepping with a callback
  int world_index_ = 0;
  int pre_slot_ = 0, post_slot_ = 0, contact_slot_ = 0;
  int env_slot_ = 0;  // the contact's environment, then the keys "a" and "b"
  KRContact* contact_ = nullptr;
  bool failed_ = false;
};

// world:PreSolve(function(contact) ... end), world:PostSolve(...); nil clears.
int krWorldPreSolve(lua_State* L);
int krWorldPostSolve(lua_State* L);
