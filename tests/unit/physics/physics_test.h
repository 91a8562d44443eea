// A fixture for the physics tests: a Lua state with the engine's classes
// and lookups from Lua expressions to the engine and Box2D objects behind
// them.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "physics/krbox2d.h"
#include "physics/krfixture.h"
#include "support/lua_state.h"

class PhysicsTest : public testing::Test {
 protected:
  KRWorld* world(const std::string& e) { return lua.object<KRWorld>(e); }
  KRBody* body(const std::string& e) { return lua.object<KRBody>(e); }
  KRFixture* fixture(const std::string& e) { return lua.object<KRFixture>(e); }
  b2Body* b2body(const std::string& e) { return body(e)->physics_body; }
  b2Fixture* b2fixture(const std::string& e) { return fixture(e)->physics_fixture; }

  // The number a Lua expression gives (NaN when it gives none).
  double number(const std::string& expression) {
    if (!lua.push(expression)) {
      ADD_FAILURE() << expression << ": " << lua_tostring(lua.L, -1);
      lua_pop(lua.L, 1);
      return NAN;
    }
    double value = lua_isnumber(lua.L, -1) ? lua_tonumber(lua.L, -1) : NAN;
    lua_pop(lua.L, 1);
    return value;
  }

  // Runs the chunk and requires it to succeed.
  void run(const std::string& chunk) { ASSERT_EQ(lua.run(chunk), "") << chunk; }

  static int fixture_count(b2Body* body) {
    int n = 0;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) ++n;
    return n;
  }

  LuaState lua;
};

// FNV-1a over the exact bits of every body's position, angle and
// velocities, in the world's body order.
inline uint64_t world_hash(b2World* world) {
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      hash ^= (bits >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  for (b2Body* b = world->GetBodyList(); b; b = b->GetNext()) {
    mix(b->GetPosition().x);
    mix(b->GetPosition().y);
    mix(b->GetAngle());
    mix(b->GetLinearVelocity().x);
    mix(b->GetLinearVelocity().y);
    mix(b->GetAngularVelocity());
  }
  return hash;
}
