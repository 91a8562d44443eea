// box2d.Fixture: destruction, debug outlines, the shape queries other
// subsystems read, and the way from a Box2D fixture back to its script
// object.
#include "physics/krfixture.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_polygon_shape.h>

#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "physics/krmass.h"

// Ties a Box2D fixture to its script object and cuts that tie when either goes. The fixture's user
// data leads to the engine object, and the references from world to body and from body to fixture
// lead on to the script value. Destruction checks first, then detaches, then frees the Box2D
// fixture. Drawing and the shape queries test live() and do nothing or give a neutral answer once
// the fixture is destroyed. Outlines hand Box2D's vertices over in place as floats, which is why
// their size is asserted here.
static_assert(sizeof(b2Vec2) == 2 * sizeof(float), "vertex arrays are drawn as float pairs");

KRFixture::~KRFixture() { detach(); }

// A body that is still set is still alive: a body that goes detaches its
// fixtures first.
void KRFixture::detach() {
  // The order matters: user data is cleared while the fixture pointer is still held, and the
  // contact records are reached through body, so body is forgotten last. A second call finds both
  // null and changes nothing.
  if (physics_fixture) physics_fixture->GetUserData().pointer = 0;
  if (body && body->world) body->world->contacts.forget(this);
  physics_fixture = nullptr;
  body.forget();
}

// --- chains ---

int krChainVertexCount(const b2ChainShape* chain) { return (chain->m_count + 1) / 2; }

int krFixtureChildCount(b2Fixture* fixture) {
  const b2Shape* shape = fixture->GetShape();
  // A chain of 4 vertices run out and back is stored as 7, so the vertex count is (7 + 1) / 2 = 4
  // and scripts see 3 edges, where Box2D counts 6.
  if (shape->GetType() == b2Shape::e_chain) return krChainVertexCount(static_cast<const b2ChainShape*>(shape)) - 1;
  return shape->GetChildCount();
}

// --- methods ---

// fixture:Destroy(): the Box2D fixture goes; the script object stays inert.
static int fixture_destroy(lua_State* L) {
  krLuaCheckNArgs(L, 1);
  KRFixture* fixture = kr_expect_KRFixture(L, 1);
  if (!fixture->live()) return 0;
  krRefuseWhileStepping(L, fixture->body->world.get(), "destroy a fixture");
  b2Fixture* physics_fixture = fixture->physics_fixture;
  b2Body* physics_body = fixture->body->physics_body;
  // Asked before anything changes, so a refusal leaves the fixture and its body as they were.
  if (!krInertiaStaysPositive(physics_body, nullptr, 0, physics_fixture)) {
    return luaL_error(L, "Cannot destroy fixture: %s", kKRInertiaProblem);
  }
  // The body object is needed on the stack as the owner when in_body is cleared below, and detach
  // forgets the reference that leads to it.
  fixture->body.push(L, 1);
  // Must precede DestroyFixture, since detach writes to the Box2D fixture. Contact ends that Box2D
  // reports while destroying it then find no engine object in its user data.
  fixture->detach();
  physics_body->DestroyFixture(physics_fixture);
  krGiveDynamicBodyMass(physics_body);
  fixture->in_body.clear(L, -1);
  lua_pop(L, 1);
  return 0;
}

static int construct_fixture_directly(lua_State* L) {
  return luaL_error(L, "box2d.Fixture cannot be constructed directly; use body:Polygon, body:Circle or body:Chain");
}

KR_CLASS(KRFixture, "box2d.Fixture", "kr.SceneNode",
         KR_METHOD(new, construct_fixture_directly),
         KR_FIELD_RO(body),
         KR_METHOD(Destroy, fixture_destroy),
         KR_METHOD(Touching, krFixtureTouching));

// --- debug outlines ---

static const float* float_pairs(const b2Vec2* vertices) { return reinterpret_cast<const float*>(vertices); }

static void draw_circle(const b2CircleShape* circle) {
  krPushMatrix();
  krPushTint(1, 1, 1, 0.5f);
  // Moving before scaling keeps the centre unscaled: a centre at (2, 0) with radius 0.5 would
  // otherwise land at (1, 0).
  krTranslate(circle->m_p.x, circle->m_p.y, 0);
  krScale(circle->m_radius, circle->m_radius, 1);
  krDrawUnitCircle();
  krPopTint();
  krPopMatrix();
}

static void draw_polygon(const b2PolygonShape* polygon) {
  const b2Vec2* v = polygon->m_vertices;
  int n = polygon->m_count;
  krPushTint(1, 1, 1, 0.5f);
  krDrawPoly(float_pairs(v), n);
  krPopTint();
  for (int i = 0; i < n; ++i) {
    const b2Vec2& a = v[i];
    // The modulo closes the outline: with 4 vertices, the last edge runs from vertex 3 to vertex
    // 0.
    const b2Vec2& b = v[(i + 1) % n];
    const float edge[] = {a.x, a.y, b.x, b.y};
    krDrawLineStrip(edge, 2);
  }
}

static void draw_chain(const b2ChainShape* chain) {
  krPushTint(1, 1, 1, 1);
  krDrawLineStrip(float_pairs(chain->m_vertices), krChainVertexCount(chain));
  krPopTint();
}

void KRFixture::draw() {
  if (!live()) return;
  const b2Shape* shape = physics_fixture->GetShape();
  switch (shape->GetType()) {
    case b2Shape::e_circle:
      draw_circle(static_cast<const b2CircleShape*>(shape));
      break;
    case b2Shape::e_polygon:
      draw_polygon(static_cast<const b2PolygonShape*>(shape));
      break;
    case b2Shape::e_chain:
      draw_chain(static_cast<const b2ChainShape*>(shape));
      break;
    default:
      break;
  }
}

// --- shape queries ---

namespace {
// Finds the broad-phase proxy of one fixture's first child.
struct ProxyFinder {
  const b2BroadPhase* broad_phase;
  const b2Fixture* fixture;
  int proxy_id = -1;
  bool QueryCallback(int32 id) {
    auto* proxy = static_cast<const b2FixtureProxy*>(broad_phase->GetUserData(id));
    // Returning true continues the broad-phase query and false ends it, so the search stops at the
    // first match.
    if (proxy->fixture != fixture || proxy->childIndex != 0) return true;
    proxy_id = id;
    return false;
  }
};
}  // namespace

bool krFixtureBroadPhaseBox(const KRFixture* fixture, b2AABB* box) {
  // A disabled body's fixtures have no proxies.
  if (!fixture->live() || !fixture->body->physics_body->IsEnabled()) return false;
  const b2BroadPhase& broad_phase = krBroadPhaseOf(fixture->body->world.get());
  ProxyFinder finder{&broad_phase, fixture->physics_fixture};
  // Box2D does not expose a fixture's proxy id, so it is searched for. The child's own box lies
  // within its enlarged one, so the query reaches the proxy, and the callback passes over other
  // fixtures that overlap.
  broad_phase.Query(&finder, fixture->physics_fixture->GetAABB(0));
  if (finder.proxy_id < 0) return false;
  *box = broad_phase.GetFatAABB(finder.proxy_id);
  return true;
}

bool krFixtureContains(const KRFixture* fixture, float x, float y) {
  return fixture->live() && fixture->physics_fixture->TestPoint(b2Vec2(x, y));
}

float krFixtureWorldScale(const KRFixture* fixture) { return fixture->live() ? fixture->body->world->scale : 1; }

// --- script objects ---

bool krPushFixtureObject(lua_State* L, int world_index, KRFixture* fixture) {
  if (!fixture || !fixture->live()) return false;
  // A live fixture's body is live, and referenced by its world.
  fixture->body->in_world.push(L, world_index);
  // The reference may no longer yield an object, in which case whatever was pushed is popped so
  // that a false result leaves the stack unchanged.
  if (lua_type(L, -1) != LUA_TUSERDATA) {
    lua_pop(L, 1);
    return false;
  }
  // The body just pushed is the owner of this reference, so it may be removed only after the
  // fixture is on the stack.
  fixture->in_body.push(L, -1);
  lua_remove(L, -2);
  if (lua_type(L, -1) != LUA_TUSERDATA) {
    lua_pop(L, 1);
    return false;
  }
  return true;
}
