// A guard for Box2D's mass computation. When a dynamic body's fixtures lie
// very far from its origin for their size, rounding leaves the rotational
// inertia about the centre of mass at zero or below, and Box2D stops the
// program. The check replays that sum before a fixture is added or removed.
#pragma once

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

// The end of the error message that a refused change gives.
extern const char kKRInertiaProblem[];

// Whether the body's inertia stays clearly positive once the shape (when
// given, with its density) is added and the fixture removed (when given).
bool krInertiaStaysPositive(const b2Body* body, const b2Shape* added, float added_density, const b2Fixture* removed);
