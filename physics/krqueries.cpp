// The spatial questions scripts ask: which fixtures touch a fixture
// (fixture:Touching), which lie in a box (world:FixturesIn) and what a
// segment crosses (world:RayCast). Each asks the world's broad phase
// directly, so that the mirrored half of a chain stays out of the answers.
#include <algorithm>
#include <vector>

#include <box2d/b2_broad_phase.h>
#include <box2d/b2_contact_manager.h>

#include "physics/krfixture.h"

namespace {
struct RayCastData {
  b2Fixture* fixture;
  b2Vec2 point;
  b2Vec2 normal;
  float fraction;
};
}  // namespace

// Per process: scratch space reused by every query, so that once warm,
// queries allocate nothing on the C++ side.
static struct {
  std::vector<b2Fixture*> found;
  std::vector<RayCastData> hits;
} QUERIES;

// A proxy of a child that scripts see; the mirrored half of a chain is not.
static b2FixtureProxy* visible_proxy(const b2BroadPhase& broad_phase, int32 id) {
  auto* proxy = static_cast<b2FixtureProxy*>(broad_phase.GetUserData(id));
  return proxy->childIndex < krFixtureChildCount(proxy->fixture) ? proxy : nullptr;
}

namespace {
// Every fixture whose broad-phase box overlaps the query box, once per
// proxy, in the broad phase's order.
struct BoxCollector {
  const b2BroadPhase& broad_phase;
  bool QueryCallback(int32 id) {
    if (b2FixtureProxy* proxy = visible_proxy(broad_phase, id)) QUERIES.found.push_back(proxy->fixture);
    return true;
  }
};

// Records every live fixture the segment crosses and never shortens it.
struct RayCastRecorder {
  const b2BroadPhase& broad_phase;
  float RayCastCallback(const b2RayCastInput& input, int32 id) {
    b2FixtureProxy* proxy = visible_proxy(broad_phase, id);
    if (!proxy) return input.maxFraction;
    KRFixture* fixture = krFixtureOf(proxy->fixture);
    b2RayCastOutput output;
    if (!fixture || !fixture->live() || !proxy->fixture->RayCast(&output, input, proxy->childIndex)) {
      return input.maxFraction;
    }
    float f = output.fraction;
    QUERIES.hits.push_back({proxy->fixture, (1.0f - f) * input.p1 + f * input.p2, output.normal, f});
    return 1;
  }
};
}  // namespace

static void collect_in_box(const KRWorld* world, const b2AABB& box) {
  QUERIES.found.clear();
  BoxCollector collector{krBroadPhaseOf(world)};
  collector.broad_phase.Query(&collector, box);
}

// Appends the script object of the fixture to the table on top, at the
// next index after *count.
static void append_fixture(lua_State* L, int world_index, KRFixture* fixture, int* count) {
  if (!krPushFixtureObject(L, world_index, fixture)) return;
  lua_rawseti(L, -2, ++*count);
}

// --- Touching ---

static bool any_child_overlaps(const b2Shape* chain, int children, const b2Transform& chain_xf,
                               const b2Shape* other, const b2Transform& other_xf) {
  for (int i = 0; i < children; ++i) {
    if (b2TestOverlap(chain, i, other, 0, chain_xf, other_xf)) return true;
  }
  return false;
}

static bool shapes_overlap(b2Fixture* mine, b2Fixture* other) {
  bool my_chain = mine->GetType() == b2Shape::e_chain;
  bool other_chain = other->GetType() == b2Shape::e_chain;
  const b2Transform& my_xf = mine->GetBody()->GetTransform();
  const b2Transform& other_xf = other->GetBody()->GetTransform();
  if (my_chain && other_chain) return false;
  if (other_chain) {
    return any_child_overlaps(other->GetShape(), krFixtureChildCount(other), other_xf, mine->GetShape(), my_xf);
  }
  if (my_chain) {
    return any_child_overlaps(mine->GetShape(), krFixtureChildCount(mine), my_xf, other->GetShape(), other_xf);
  }
  return b2TestOverlap(mine->GetShape(), 0, other->GetShape(), 0, my_xf, other_xf);
}

// fixture:Touching(): the fixtures whose shapes overlap this one.
int krFixtureTouching(lua_State* L) {
  krLuaCheckNArgs(L, 1);
  KRFixture* self = kr_expect_KRFixture(L, 1);
  lua_settop(L, 1);
  lua_newtable(L);
  if (!self->live()) return 1;
  self->body.push(L, 1);
  self->body->world.push(L, 3);
  lua_pushvalue(L, 2);
  b2Fixture* mine = self->physics_fixture;
  b2AABB box;
  mine->GetShape()->ComputeAABB(&box, mine->GetBody()->GetTransform(), 0);
  collect_in_box(self->body->world.get(), box);
  int count = 0;
  for (b2Fixture* other : QUERIES.found) {
    KRFixture* fixture = krFixtureOf(other);
    if (!fixture || !fixture->live() || other == mine || !shapes_overlap(mine, other)) continue;
    append_fixture(L, 4, fixture, &count);
  }
  lua_settop(L, 2);
  return 1;
}

// --- FixturesIn ---

// world:FixturesIn(x1, y1, x2, y2): fixtures whose broad-phase boxes overlap
// the box with those corners, in either order.
int krWorldFixturesIn(lua_State* L) {
  krLuaCheckNArgs(L, 5);
  KRWorld* world = kr_expect_KRWorld(L, 1);
  float s = world->scale;
  float x1 = krCheckLength(L, 2, s), y1 = krCheckLength(L, 3, s);
  float x2 = krCheckLength(L, 4, s), y2 = krCheckLength(L, 5, s);
  b2AABB box;
  box.lowerBound.Set(std::min(x1, x2), std::min(y1, y2));
  box.upperBound.Set(std::max(x1, x2), std::max(y1, y2));
  lua_settop(L, 1);
  lua_newtable(L);
  collect_in_box(world, box);
  int count = 0;
  for (b2Fixture* f : QUERIES.found) append_fixture(L, 1, krFixtureOf(f), &count);
  return 1;
}

// --- RayCast ---

static void set_number(lua_State* L, const char* key, float value) {
  lua_pushnumber(L, value);
  lua_setfield(L, -2, key);
}

// world:RayCast(x1, y1, x2, y2): a table per fixture crossed, nearest first.
int krWorldRayCast(lua_State* L) {
  krLuaCheckNArgs(L, 5);
  KRWorld* world = kr_expect_KRWorld(L, 1);
  float s = world->scale;
  b2RayCastInput input;
  input.p1.Set(krCheckLength(L, 2, s), krCheckLength(L, 3, s));
  input.p2.Set(krCheckLength(L, 4, s), krCheckLength(L, 5, s));
  input.maxFraction = 1;
  lua_settop(L, 1);
  lua_newtable(L);
  // A segment of no length crosses nothing, and Box2D cannot aim one.
  if (b2DistanceSquared(input.p1, input.p2) == 0) return 1;

  QUERIES.hits.clear();
  RayCastRecorder recorder{krBroadPhaseOf(world)};
  recorder.broad_phase.RayCast(&recorder, input);
  // Nearest first; of hits at the same fraction the last reported stays.
  std::stable_sort(QUERIES.hits.begin(), QUERIES.hits.end(),
                   [](const RayCastData& a, const RayCastData& b) { return a.fraction < b.fraction; });
  int count = 0;
  for (size_t i = 0; i < QUERIES.hits.size(); ++i) {
    const RayCastData& hit = QUERIES.hits[i];
    if (i + 1 < QUERIES.hits.size() && QUERIES.hits[i + 1].fraction == hit.fraction) continue;
    lua_createtable(L, 0, 6);
    if (krPushFixtureObject(L, 1, krFixtureOf(hit.fixture))) lua_setfield(L, -2, "fixture");
    set_number(L, "x", hit.point.x * s);
    set_number(L, "y", hit.point.y * s);
    set_number(L, "normal_x", hit.normal.x);
    set_number(L, "normal_y", hit.normal.y);
    set_number(L, "fraction", hit.fraction);
    lua_rawseti(L, 2, ++count);
  }
  return 1;
}
