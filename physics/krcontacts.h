// Contact events: the contacts that began and ended in a world, recorded by
// Box2D's contact listener while it steps and handed to scripts by
// world:Contacts(). Begin and end run no script (the pre- and post-solve
// callbacks of physics/krcallbacks.h do).
//
// Records point at fixtures' engine objects, which may be collected once a
// fixture is destroyed: a fixture that goes forgets itself in every record
// first, so no record points at a dead fixture.
#pragma once

#include <vector>

#include <box2d/b2_contact.h>
#include <box2d/b2_world_callbacks.h>
#include <lua.hpp>

class KRFixture;
class KRWorld;

class KRContactRecorder : public b2ContactListener {
 public:
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;

  // Clears the fixture from every record.
  void forget(const KRFixture* fixture);

  // Pushes the array of event tables recorded since the last call and starts
  // afresh. The first call starts the recording, reporting the contacts
  // touching at that moment as begins: a world nobody asks records nothing.
  void push_events(lua_State* L, int world_index, const KRWorld* world);

 private:
  struct Event {
    bool begin;
    KRFixture* a;  // null once destroyed
    KRFixture* b;
    const b2Contact* contact;  // compared, never followed: it may be gone
    b2Vec2 point;   // begins between solid shapes only, as has_point says
    b2Vec2 normal;  // from a to b
    float speed;    // how fast a and b approach along the normal
    bool has_point;
  };

  void record_begin(b2Contact* contact);
  // Whether the end of a contact with a destroyed side is news to scripts:
  // only when its begin went out in an earlier call.
  bool begin_reported(size_t end_index) const;

  bool recording_ = false;
  std::vector<Event> events_;
};

// world:Contacts()
int krWorldContacts(lua_State* L);
