#include "physics/krmass.h"

#include <cfloat>

const char kKRInertiaProblem[] = "the body's fixtures would lie too far from its origin for their size";

// Rounding in the sum stays a few units in the last place of the inertia
// about the origin; anything closer to zero than this is refused.
static const float kInertiaMargin = 4 * FLT_EPSILON;

namespace {
struct MassSum {
  float mass = 0, inertia = 0;
  b2Vec2 weighted_center{0, 0};
  void add(const b2Shape* shape, float density) {
    if (density == 0) return;
    b2MassData data;
    shape->ComputeMass(&data, density);
    mass += data.mass;
    weighted_center += data.mass * data.center;
    inertia += data.I;
  }
};
}  // namespace

bool krInertiaStaysPositive(const b2Body* body, const b2Shape* added, float added_density,
                            const b2Fixture* removed) {
  if (body->GetType() != b2_dynamicBody || body->IsFixedRotation()) return true;
  MassSum sum;
  // New fixtures go to the front of the body's list.
  if (added) sum.add(added, added_density);
  for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    if (f != removed) sum.add(f->GetShape(), f->GetDensity());
  }
  if (!(sum.inertia > 0)) return true;  // Box2D leaves such a body without rotation
  b2Vec2 center = sum.mass > 0 ? (1 / sum.mass) * sum.weighted_center : b2Vec2(0, 0);
  float mass = sum.mass > 0 ? sum.mass : 1;
  return sum.inertia - mass * b2Dot(center, center) > sum.inertia * kInertiaMargin;
}

void krGiveDynamicBodyMass(b2Body* body) {
  if (body->GetType() != b2_dynamicBody || body->GetMass() > 0) return;
  b2MassData unit;
  unit.mass = 1;
  unit.center.SetZero();
  unit.I = 0;
  body->SetMassData(&unit);
}
