// The body methods that add fixtures: Polygon, Circle and Chain, the
// attribute table, and the checks that keep shapes Box2D would stop the
// program on (too few distinct points, no area, vertices too close) away
// from it.
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <cfloat>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "binding/krguard.h"
#include "binding/kroptiontables.h"
#include "physics/krfixture.h"
#include "physics/krmass.h"

static const int kMaxPolygonVertices = 8;
static_assert(kMaxPolygonVertices <= b2_maxPolygonVertices, "Box2D holds every polygon scripts may give");

// --- polygon geometry ---

static double signed_area(const b2Vec2* v, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const b2Vec2& a = v[i];
    const b2Vec2& b = v[(i + 1) % n];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return sum / 2;
}

bool krCheckB2Poly(const b2Vec2* vertices, int count) {
  if (count < 2) return false;
  if (count == 2) return true;
  return signed_area(vertices, count) > FLT_EPSILON;
}

static void reverse(b2Vec2* v, int n) {
  for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(v[i], v[j]);
}

// Box2D first merges points closer than half its linear slop, then needs
// three of them and a real area; the margin keeps its own single-precision
// sums clear of its limit.
static bool box2d_accepts_polygon(const b2Vec2* v, int n) {
  b2Vec2 kept[kMaxPolygonVertices];
  int count = 0;
  const float weld = 0.5f * b2_linearSlop;
  for (int i = 0; i < n; ++i) {
    bool unique = true;
    for (int j = 0; j < count && unique; ++j) unique = b2DistanceSquared(v[i], kept[j]) >= weld * weld;
    if (unique) kept[count++] = v[i];
  }
  return count >= 3 && signed_area(kept, count) > 2 * FLT_EPSILON;
}

// --- reading arguments ---

static KRBody* body_taking_fixtures(lua_State* L, int min_args) {
  krLuaCheckNArgs(L, min_args);
  KRBody* body = kr_expect_KRBody(L, 1);
  if (!body->physics_body) luaL_error(L, "Cannot add fixtures to destroyed body");
  krRefuseWhileStepping(L, body->world.get(), "add a fixture");
  return body;
}

// The vertices of the flat coordinate array at index 2, in physics units.
static void read_vertices(lua_State* L, int count, float scale, b2Vec2* out) {
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 2; ++k) {
      lua_rawgeti(L, 2, 2 * i + k + 1);
      if (!lua_isnumber(L, -1)) {
        luaL_argerror(L, 2, lua_pushfstring(L, "number expected at index %d, got %s", 2 * i + k + 1,
                                            luaL_typename(L, -1)));
      }
      float value = static_cast<float>(lua_tonumber(L, -1)) / scale;
      if (!std::isfinite(value)) {
        luaL_argerror(L, 2, lua_pushfstring(L, "finite number expected at index %d", 2 * i + k + 1));
      }
      (k == 0 ? out[i].x : out[i].y) = value;
      lua_pop(L, 1);
    }
  }
}

static int coordinate_count(lua_State* L) {
  if (!lua_istable(L, 2)) luaL_error(L, "Expecting an array in second argument");
  return static_cast<int>(lua_objlen(L, 2));
}

static void non_negative_attribute(lua_State* L, int table, const char* key, float* out) {
  if (krOptFinite(L, table, key, out) && *out < 0) {
    luaL_argerror(L, table, lua_pushfstring(L, "'%s' must not be negative", key));
  }
}

// The fixture definition: defaults, then the attribute table at index when
// one was passed.
static b2FixtureDef fixture_def(lua_State* L, int index, const char* function) {
  b2FixtureDef def;
  def.friction = 0.2f;
  def.restitution = 0;
  def.density = 1;
  def.filter.categoryBits = 1;
  def.filter.maskBits = 0xFFFF;
  def.filter.groupIndex = 0;
  def.isSensor = false;
  if (lua_gettop(L) < index) return def;
  if (!lua_istable(L, index)) luaL_error(L, "Expecting a table in position %d", index);
  krLuaCheckOptions(L, index, function, {"friction", "restitution", "density", "category", "mask", "group", "sensor"});
  non_negative_attribute(L, index, "friction", &def.friction);
  krOptFinite(L, index, "restitution", &def.restitution);
  non_negative_attribute(L, index, "density", &def.density);
  krRawField(L, index, "category");
  if (!lua_isnil(L, -1)) def.filter.categoryBits = static_cast<uint16>(lua_tointeger(L, -1));
  krRawField(L, index, "mask");
  if (!lua_isnil(L, -1)) def.filter.maskBits = static_cast<uint16>(lua_tointeger(L, -1));
  krRawField(L, index, "group");
  if (!lua_isnil(L, -1)) def.filter.groupIndex = static_cast<int16>(lua_tointeger(L, -1));
  lua_pop(L, 3);
  def.isSensor = krOptBool(L, index, "sensor", false);
  return def;
}

// Creates the fixture on the body at 1 and returns its script object.
static int add_fixture(lua_State* L, KRBody* body, b2FixtureDef def, const b2Shape& shape) {
  b2Body* physics_body = body->physics_body;
  if (!krInertiaStaysPositive(physics_body, &shape, def.density, nullptr)) {
    return luaL_error(L, "Cannot add fixture: %s", kKRInertiaProblem);
  }
  KRFixture* fixture = krLuaPushNew<KRFixture>(L);
  int object = lua_gettop(L);
  fixture->body.set(L, object, 1);
  def.shape = &shape;
  def.userData.pointer = reinterpret_cast<uintptr_t>(fixture);
  fixture->physics_fixture = physics_body->CreateFixture(&def);
  krGiveDynamicBodyMass(physics_body);
  fixture->in_body.set(L, 1, object);
  return 1;
}

// --- the methods ---

// body:Polygon({x1, y1, ...}, attributes): nil for a polygon without area.
int krBodyPolygon(lua_State* L) {
  KRBody* body = body_taking_fixtures(L, 2);
  int n = coordinate_count(L);
  if (n % 2 != 0) return luaL_error(L, "Expecting an even number of elements in vertex array");
  n /= 2;
  if (n < 3) return luaL_error(L, "Need at least 3 vertices");
  if (n > kMaxPolygonVertices) return luaL_error(L, "Too many vertices (at most %d allowed)", kMaxPolygonVertices);
  b2Vec2 vertices[kMaxPolygonVertices];
  read_vertices(L, n, body->world->scale, vertices);
  if (!krCheckB2Poly(vertices, n)) {
    reverse(vertices, n);
    if (!krCheckB2Poly(vertices, n)) return 0;
  }
  if (!box2d_accepts_polygon(vertices, n)) return 0;
  b2PolygonShape shape;
  shape.Set(vertices, n);
  shape.m_radius = b2_polygonRadius;
  return add_fixture(L, body, fixture_def(L, 3, "body:Polygon"), shape);
}

// body:Circle(radius, x, y, attributes)
int krBodyCircle(lua_State* L) {
  KRBody* body = body_taking_fixtures(L, 4);
  float scale = body->world->scale;
  b2CircleShape shape;
  shape.m_radius = krCheckLength(L, 2, scale);
  if (!(shape.m_radius > 0)) luaL_argerror(L, 2, "positive radius expected");
  shape.m_p.Set(krCheckLength(L, 3, scale), krCheckLength(L, 4, scale));
  return add_fixture(L, body, fixture_def(L, 5, "body:Circle"), shape);
}

// body:Chain({x1, y1, ...}, attributes): an open chain that collides on
// both sides, built as described in physics/krfixture.h.
int krBodyChain(lua_State* L) {
  KRBody* body = body_taking_fixtures(L, 2);
  int n = coordinate_count(L);
  if (n < 4) return luaL_error(L, "Chain requires at least 2 vertices");
  if (n % 2 != 0) return luaL_error(L, "Vertex list should have even length");
  n /= 2;
  b2FixtureDef def = fixture_def(L, 3, "body:Chain");
  // On the Lua stack, after the arguments: an error below would jump over a C++ local.
  std::vector<b2Vec2>& vertices = *krLuaPushGuarded<std::vector<b2Vec2>>(L);
  vertices.resize(2 * n - 1);
  read_vertices(L, n, body->world->scale, vertices.data());
  for (int i = 1; i < n; ++i) {
    if (b2DistanceSquared(vertices[i - 1], vertices[i]) <= b2_linearSlop * b2_linearSlop) {
      return luaL_error(L, "Chain vertices %d and %d are too close together", i, i + 1);
    }
  }
  for (int i = 1; i < n; ++i) vertices[n - 1 + i] = vertices[n - 1 - i];
  // Also on the stack: it owns a copy of the vertices, and add_fixture may raise.
  b2ChainShape& shape = *krLuaPushGuarded<b2ChainShape>(L);
  // Each end turns back on itself, so the edge before the first and the one
  // after the last both start at the second vertex.
  shape.CreateChain(vertices.data(), 2 * n - 1, vertices[1], vertices[1]);
  shape.m_radius = b2_polygonRadius;
  return add_fixture(L, body, def, shape);
}
