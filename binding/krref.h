// References from one engine object (the owner) to another script-visible
// object or Lua value. A reference is the pointer together with the entry
// that keeps its target alive, written and cleared by the reference itself,
// so the pointer and the entry cannot drift apart. docs/architecture.md
// ("Lifetimes") says who owns what.
//
//   KRRef<T>       strong: the target's Lua value sits in the owner's
//                  environment table, under the field's name for an object
//                  field (KRRef<T> child{"child"}), else in a numbered entry.
//   KRValueRef     the same for any Lua value (a callback function).
//   KRWeakRef<T>   finds the target again while it lives, without keeping
//                  it alive.
//
// Every call takes the owner's stack index (any index form) where it has one.
// References move, never copy; assigning over a held reference aborts (clear
// it first). One that dies while held leaves its entry until the owner dies,
// which keeps the target alive longer but never leaves a pointer dangling.
#pragma once

#include <cstdint>

#include <lua.hpp>

#include "binding/krffi.h"

template <class T>
struct KRClassOf;

// --- the untyped part ---

class KRRefSlot {
 public:
  constexpr KRRefSlot() = default;
  // A slot named after the object field it backs.
  explicit constexpr KRRefSlot(const char* field) : field_(field) {}
  KRRefSlot(KRRefSlot&& other) noexcept;
  KRRefSlot& operator=(KRRefSlot&& other) noexcept;
  KRRefSlot(const KRRefSlot&) = delete;
  KRRefSlot& operator=(const KRRefSlot&) = delete;

  // Pushes the held value (nil when none).
  void push(lua_State* L, int owner) const;
  // Releases the entry; nothing to do when none is held.
  void clear(lua_State* L, int owner);
  bool held() const { return held_; }
  // Stops pointing at the target, for links cut from the other side where
  // no script state is at hand (Box2D's unlink). The entry stays until the
  // reference is set or cleared, or its owner dies: the target lives on,
  // and nothing points at it from here.
  void forget() { object_ = nullptr; }

 protected:
  // Holds the value at index (nil clears), which the caller has checked;
  // object is the engine object in it, or null.
  void assign(lua_State* L, int owner, int value, void* object);
  // The same for an object field, whose name is on the stack at key.
  void assign_field(lua_State* L, int owner, int key, int value, void* object);

  void* object_ = nullptr;

 private:
  const char* field_ = nullptr;
  int number_ = LUA_NOREF;
  bool held_ = false;
  bool name_checked_ = false;  // the field written is the one this slot is named after
};

// Aborts unless the value at index is nil or an object of the class: a
// programming error, since callers check script values first.
void krRefRequireInstance(lua_State* L, int index, const KRTypeDef* def);
// Aborts: the value at index is not the object a check gave.
[[noreturn]] void krRefMismatch(lua_State* L, int index);

// --- strong references ---

// A script's write of an object field, as the binding hands it to the
// field's setter: the value at index value, nil or an object of class T,
// has been checked, and object is that object (null for nil); key holds
// the field's name.
template <class T>
struct KRObjectWrite {
  lua_State* L;
  int owner;
  int key;
  int value;
  T* object;
};

template <class T>
class KRRef : public KRRefSlot {
 public:
  using KRRefSlot::KRRefSlot;

  T* get() const { return static_cast<T*>(object_); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return object_ != nullptr; }

  // Points at the object at value, or at nothing for nil; the entry of the
  // previous target goes.
  void set(lua_State* L, int owner, int value) {
    krRefRequireInstance(L, value, KRClassOf<T>::type());
    assign(L, owner, value, lua_touserdata(L, value));
  }
  // The same on paths that have checked the value's class already: object
  // is what that check gave for the value.
  void set(lua_State* L, int owner, int value, T* object) {
    if (lua_touserdata(L, value) != static_cast<void*>(object)) krRefMismatch(L, value);
    assign(L, owner, value, object);
  }
  // For object fields, whose slot is named after the field.
  void set(const KRObjectWrite<T>& write) {
    assign_field(write.L, write.owner, write.key, write.value, write.object);
  }
};

// A Lua value of any type held for its owner, in a numbered entry.
class KRValueRef : public KRRefSlot {
 public:
  void set(lua_State* L, int owner, int value) { assign(L, owner, value, nullptr); }
};

// --- weak references ---

class KRWeakRefSlot {
 public:
  // Pushes the target and returns true while it lives; pushes nothing and
  // returns false once the collector has taken it (even a moment before
  // its finalizer runs), or when none was set.
  bool push(lua_State* L) const;

 protected:
  void assign(lua_State* L, int value);

  void* object_ = nullptr;

 private:
  uint64_t serial_ = 0;
};

template <class T>
class KRWeakRef : public KRWeakRefSlot {
 public:
  // The last target set, alive or not: compare it, never follow it.
  T* target() const { return static_cast<T*>(object_); }
  void set(lua_State* L, int value) {
    krRefRequireInstance(L, value, KRClassOf<T>::type());
    assign(L, value);
  }
};
