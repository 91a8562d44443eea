// Two corrections to Box2D's mass computation. When a dynamic body's
// fixtures lie very far from its origin for their size, rounding leaves the
// rotational inertia about the centre of mass at zero or below, and Box2D
// stops the program: a check replays that sum before a fixture is added or
// removed. And a dynamic body without mass gets a unit mass.
#pragma once

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

// The end of the error message that a refused change gives.
extern const char kKRInertiaProblem[];

// Whether the body's inertia stays clearly positive once the shape (when
// given, with its density) is added and the fixture removed (when given).
bool krInertiaStaysPositive(const b2Body* body, const b2Shape* added, float added_density, const b2Fixture* removed);

// Box2D leaves a dynamic body whose fixtures have no mass (none, chains
// only, density 0) at mass 0, so that gravity and forces pass it by. Such a
// body gets a unit mass at its origin instead, without rotational inertia.
void krGiveDynamicBodyMass(b2Body* body);
