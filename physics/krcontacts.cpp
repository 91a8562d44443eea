/*
 * Queues Box2D's begin and end callbacks and turns the queue into Lua tables when a script asks.
 * The first request switches recording on and seeds the queue with the contacts touching at that
 * moment. Queued events hold raw fixture pointers, which forget nulls when a fixture goes;
 * push_events then judges from the sides left whether an event still goes out. Points and speeds
 * stay in physics units until they are scaled there.
 */
#include "physics/krcontacts.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>

#include "physics/krbox2d.h"
#include "physics/krfixture.h"

void KRContactRecorder::record_begin(b2Contact* contact) {
  KRFixture* a = krFixtureOf(contact->GetFixtureA());
  KRFixture* b = krFixtureOf(contact->GetFixtureB());
  if (!a || !b) return;
  Event event{true, a, b, contact, b2Vec2_zero, b2Vec2_zero, 0, false};
  int points = contact->GetManifold()->pointCount;
  // Sensors touch without a manifold.
  if (points > 0) {
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    b2Vec2 point = manifold.points[0];
    if (points == 2) point = 0.5f * (manifold.points[0] + manifold.points[1]);
    b2Vec2 va = contact->GetFixtureA()->GetBody()->GetLinearVelocityFromWorldPoint(point);
    b2Vec2 vb = contact->GetFixtureB()->GetBody()->GetLinearVelocityFromWorldPoint(point);
    event.point = point;
    event.normal = manifold.normal;
    // With a moving at 3 and b at 1 along the normal this gives 2; a negative value means the two
    // are separating.
    event.speed = b2Dot(va - vb, manifold.normal);
    event.has_point = true;
  }
  events_.push_back(event);
}

void KRContactRecorder::BeginContact(b2Contact* contact) {
  if (recording_) record_begin(contact);
}

void KRContactRecorder::EndContact(b2Contact* contact) {
  if (!recording_) return;
  // A side already destroyed reads null here.
  events_.push_back({false, krFixtureOf(contact->GetFixtureA()), krFixtureOf(contact->GetFixtureB()), contact,
                     b2Vec2_zero, b2Vec2_zero, 0, false});
}

void KRContactRecorder::forget(const KRFixture* fixture) {
  // Records are blanked rather than erased, because an end with one side left may still have to be
  // reported.
  for (Event& event : events_) {
    if (event.a == fixture) event.a = nullptr;
    if (event.b == fixture) event.b = nullptr;
  }
}

bool KRContactRecorder::begin_reported(size_t end_index) const {
  // Searches backwards because one contact can begin and end several times in a queue, and the
  // nearest earlier record decides. If that is a begin, it sits in this same batch and is itself
  // withheld for its missing side.
  for (size_t i = end_index; i-- > 0;) {
    if (events_[i].contact == events_[end_index].contact) return !events_[i].begin;
  }
  return true;
}

static void set_number(lua_State* L, const char* key, float value) {
  lua_pushnumber(L, value);
  lua_setfield(L, -2, key);
}

// Sets key to the fixture's script object; false when it cannot be reached.
static bool set_fixture(lua_State* L, int world_index, const char* key, KRFixture* fixture) {
  if (!krPushFixtureObject(L, world_index, fixture)) return false;
  lua_setfield(L, -2, key);
  return true;
}

void KRContactRecorder::push_events(lua_State* L, int world_index, const KRWorld* world) {
  if (!recording_) {
    recording_ = true;
    for (b2Contact* c = world->physics_world->GetContactList(); c; c = c->GetNext()) {
      if (c->IsTouching()) record_begin(c);
    }
  }
  lua_newtable(L);
  int count = 0;
  const float s = world->scale;
  for (size_t i = 0; i < events_.size(); ++i) {
    const Event& event = events_[i];
    // A begin needs both sides; an end of a destroyed fixture's contact
    // goes out with that side left out, if scripts saw it begin.
    bool whole = event.a && event.b;
    // If a contact begins and ends within one batch and b is then destroyed, the begin is dropped
    // as incomplete and the end through begin_reported, so scripts get no end without its begin.
    if (event.begin ? !whole : (!event.a && !event.b) || (!whole && !begin_reported(i))) continue;
    lua_createtable(L, 0, 8);
    lua_pushstring(L, event.begin ? "begin" : "end");
    lua_setfield(L, -2, "phase");
    bool reached = (!event.a || set_fixture(L, world_index, "a", event.a)) &&
                   (!event.b || set_fixture(L, world_index, "b", event.b));
    // Dropping the half-filled table before count advances keeps the array free of holes.
    if (!reached) {
      lua_pop(L, 1);
      continue;
    }
    if (event.has_point) {
      set_number(L, "x", event.point.x * s);
      set_number(L, "y", event.point.y * s);
      set_number(L, "normal_x", event.normal.x);
      set_number(L, "normal_y", event.normal.y);
      set_number(L, "speed", event.speed * s);
    }
    lua_rawseti(L, -2, ++count);
  }
  events_.clear();
}

// world:Contacts(): the contacts that began and ended since the last call.
int krWorldContacts(lua_State* L) {
  krLuaCheckNArgs(L, 1);
  KRWorld* world = kr_expect_KRWorld(L, 1);
  lua_settop(L, 1);
  world->contacts.push_events(L, 1, world);
  return 1;
}
