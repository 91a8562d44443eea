// box2d.Fixture: a shape with its material on a body, drawn as a debug
// outline, and the shape queries that other subsystems (particle systems)
// read. Coordinates here are physics units unless a name says otherwise.
#pragma once

#include <box2d/b2_chain_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>
#include <lua.hpp>

#include "physics/krbox2d.h"
#include "scene/krscene.h"

class KRFixture : public KRSceneNode {
 public:
  ~KRFixture() override;
  void draw() override;

  bool live() const { return physics_fixture && body; }
  // Forgets the Box2D fixture, leaving Box2D untouched apart from the user
  // data that pointed back here, and leaves the world's contact records.
  void detach();

  b2Fixture* physics_fixture = nullptr;  // owned by the body's world
  KRRef<KRBody> body{"body"};  // forgotten once detached
  // The body's reference that keeps the fixture alive while Box2D has it;
  // its owner is the body.
  KRRef<KRFixture> in_body;
};
KR_DECLARE_CLASS(KRFixture);

// The engine object behind a Box2D fixture, or null once it is gone.
inline KRFixture* krFixtureOf(b2Fixture* fixture) {
  return reinterpret_cast<KRFixture*>(fixture->GetUserData().pointer);
}

// Open chains are built as a run out and back along the same vertices, so
// that both sides collide (Box2D's chain edges collide on one side only).
// The children of the way out are the chain's own edges; the way back
// mirrors them and is left out of drawing and of every query.
int krChainVertexCount(const b2ChainShape* chain);
// The children of the fixture's shape that scripts see.
int krFixtureChildCount(b2Fixture* fixture);

// --- shape queries for other subsystems ---

// The box the broad phase keeps for the fixture's first child (enlarged
// beyond the shape). False for a destroyed fixture.
bool krFixtureBroadPhaseBox(const KRFixture* fixture, b2AABB* box);
// Whether the point lies inside the shape at its body's current transform.
bool krFixtureContains(const KRFixture* fixture, float x, float y);
// World units per physics unit of the fixture's world; 1 when destroyed.
float krFixtureWorldScale(const KRFixture* fixture);

// Pushes the script object of a live fixture, reached from the world at
// world_index through the references; nothing when it cannot be reached.
bool krPushFixtureObject(lua_State* L, int world_index, KRFixture* fixture);

// fixture:Touching (physics/krqueries.cpp).
int krFixtureTouching(lua_State* L);

// --- body methods that add fixtures (physics/krshapes.cpp) ---
int krBodyPolygon(lua_State* L);
int krBodyCircle(lua_State* L);
int krBodyChain(lua_State* L);

// Whether the polygon's signed area exceeds single-precision epsilon: true
// for exactly 2 vertices, false for fewer.
bool krCheckB2Poly(const b2Vec2* vertices, int count);
