// Script access to Box2D worlds ("box2d.World") and bodies ("box2d.Body").
// Fixtures and their queries are in physics/krfixture.h.
//
// Units: body positions and linear velocities cross the script boundary in
// world units (divided by the world's scale on the way in), angles and
// angular velocities in degrees; everything else is in physics units.
//
// Liveness: Box2D objects belong to the world and die with it. A body or
// fixture whose Box2D object is gone keeps null pointers and answers as
// destroyed. Each side unlinks the other when it is destroyed, whatever the
// order in which the collector finalises them, so no pointer ever dangles.
#pragma once

#include <set>

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>
#include <lua.hpp>

#include "binding/krobject.h"
#include "physics/krcallbacks.h"
#include "scene/krscene.h"

class KRBody;
class KRJoint;

constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kDegreesToRadians = 0.017453292f;

class KRWorld : public KRObject {
 public:
  KRWorld();
  ~KRWorld() override;

  float get_gx() const { return physics_world->GetGravity().x; }
  void set_gx(float gx);
  float get_gy() const { return physics_world->GetGravity().y; }
  void set_gy(float gy);
  bool get_auto_clear_forces() const { return physics_world->GetAutoClearForces(); }
  void set_auto_clear_forces(bool on) { physics_world->SetAutoClearForces(on); }
  float get_scale() const { return scale; }
  void set_scale(float value);

  // The static body that mouse joints hold on to, made on first use; no
  // script sees it.
  b2Body* ground();

  b2World* physics_world;
  float scale = 1;  // world units per physics unit
  bool debug = false;
  float inverse_dt = 0;  // of the last step, for the forces joints report
  std::set<KRBody*> bodies;  // each live body, held by its in_world
  std::set<KRJoint*> joints;  // each live joint, held by its in_world
  KRContactCallbacks contacts;

 private:
  b2Body* ground_ = nullptr;
};
KR_DECLARE_CLASS(KRWorld);

class KRBody : public KRWrapNode {
 public:
  ~KRBody() override;
  void draw() override;
  bool inverse_transform(float* x, float* y) override;

  float get_x() const;
  void set_x(float x);
  float get_y() const;
  void set_y(float y);
  float get_angle() const;
  void set_angle(float degrees);
  float get_vx() const;
  void set_vx(float vx);
  float get_vy() const;
  void set_vy(float vy);
  float get_angular_velocity() const;
  void set_angular_velocity(float degrees_per_second);
  bool get_destroyed() const { return physics_body == nullptr; }

  // Forgets the Box2D body and marks every fixture destroyed, leaving Box2D
  // untouched apart from the user data that pointed back here.
  void detach();

  b2Body* physics_body = nullptr;  // owned by the world
  KRRef<KRWorld> world{"world"};  // forgotten once detached
  // The world's reference that keeps the body alive while Box2D has it; its
  // owner is the world.
  KRRef<KRBody> in_world;
};
KR_DECLARE_CLASS(KRBody);

// The engine object behind a Box2D body, or null once it is gone.
inline KRBody* krBodyOf(b2Body* body) { return reinterpret_cast<KRBody*>(body->GetUserData().pointer); }

// The broad phase of the world's contact manager, which the shape queries ask.
inline const b2BroadPhase& krBroadPhaseOf(const KRWorld* world) {
  return world->physics_world->GetContactManager().m_broadPhase;
}

// Marks the body awake (with its sleep time reset) unless it already is.
inline void krWake(b2Body* body) {
  if (!body->IsAwake()) body->SetAwake(true);
}

// --- argument checks shared by the physics methods ---

// A number that stays finite as a 32-bit float, else Lua's bad-argument error.
float krCheckFinite(lua_State* L, int index);
// The same, divided by scale: a length or position in physics units.
float krCheckLength(lua_State* L, int index, float scale);
// Option and attribute tables are read raw: no script runs while a body or
// fixture is half made. Pushes table[key]; table is a positive index.
void krRawField(lua_State* L, int table, const char* key);
// The finite number under key in the table at index; false when the key is
// absent or nil. Anything else is a bad-argument error naming the key.
bool krOptFinite(lua_State* L, int table, const char* key, float* value);
// The truth of the value under key, or fallback when absent or nil.
bool krOptBool(lua_State* L, int table, const char* key, bool fallback);
// Box2D's world is locked while it steps, which is when contact callbacks
// run: raises "Cannot <action> while the world is stepping (...)" then.
void krRefuseWhileStepping(lua_State* L, const KRWorld* world, const char* action);
// A setter's check: logs a warning naming the class and field and returns
// false when the value is not finite.
bool krFiniteOrWarn(const char* class_name, const char* field, float value);

// --- world methods answered by the queries (physics/krqueries.cpp) ---
int krWorldRayCast(lua_State* L);
int krWorldFixturesIn(lua_State* L);
