#include "binding/krref.h"

#include <cstring>

#include "base/krutil.h"
#include "binding/krargs.h"
#include "binding/krobject.h"

// --- strong references ---

KRRefSlot::KRRefSlot(KRRefSlot&& other) noexcept
    : object_(other.object_),
      field_(other.field_),
      number_(other.number_),
      held_(other.held_),
      name_checked_(other.name_checked_) {
  other.object_ = nullptr;
  other.number_ = LUA_NOREF;
  other.held_ = false;
}

KRRefSlot& KRRefSlot::operator=(KRRefSlot&& other) noexcept {
  if (this == &other) return *this;
  if (held_) {
    krLog("KRRef: assigned over a reference still held; clear it first");
    krAbort();
  }
  object_ = other.object_;
  field_ = other.field_;
  number_ = other.number_;
  held_ = other.held_;
  name_checked_ = other.name_checked_;
  other.object_ = nullptr;
  other.number_ = LUA_NOREF;
  other.held_ = false;
  return *this;
}

void KRRefSlot::assign(lua_State* L, int owner, int value, void* object) {
  value = krLuaAbsIndex(L, value);
  const bool nil = lua_isnil(L, value);
  lua_getfenv(L, owner);
  if (field_) {
    lua_pushstring(L, field_);
    lua_pushvalue(L, value);
    lua_rawset(L, -3);
  } else if (nil) {
    luaL_unref(L, -1, number_);
    number_ = LUA_NOREF;
  } else if (number_ != LUA_NOREF) {
    // A new target takes the old one's entry.
    lua_pushvalue(L, value);
    lua_rawseti(L, -2, number_);
  } else {
    lua_pushvalue(L, value);
    number_ = luaL_ref(L, -2);
  }
  lua_pop(L, 1);
  held_ = !nil;
  object_ = object;
}

// The binding has checked the value: nil or the object.
void KRRefSlot::assign_field(lua_State* L, int owner, int key, int value, void* object) {
  if (!name_checked_) {
    // Scripts read the field from the entry under its name.
    if (!field_ || strcmp(field_, lua_tostring(L, key)) != 0) {
      krLog("KRRef: the reference behind field '%s' is named '%s'", lua_tostring(L, key), field_ ? field_ : "");
      krAbort();
    }
    name_checked_ = true;
  }
  lua_getfenv(L, owner);
  lua_pushvalue(L, key);
  lua_pushvalue(L, value);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  object_ = object;
  held_ = object != nullptr;
}

void KRRefSlot::push(lua_State* L, int owner) const {
  if (!held_) {
    lua_pushnil(L);
    return;
  }
  lua_getfenv(L, owner);
  if (field_) {
    lua_pushstring(L, field_);
    lua_rawget(L, -2);
  } else {
    lua_rawgeti(L, -1, number_);
  }
  lua_remove(L, -2);
}

void KRRefSlot::clear(lua_State* L, int owner) {
  if (!held_) return;
  lua_getfenv(L, owner);
  if (field_) {
    lua_pushstring(L, field_);
    lua_pushnil(L);
    lua_rawset(L, -3);
  } else {
    luaL_unref(L, -1, number_);
    number_ = LUA_NOREF;
  }
  lua_pop(L, 1);
  held_ = false;
  object_ = nullptr;
}

void krRefRequireInstance(lua_State* L, int index, const KRTypeDef* def) {
  if (lua_isnil(L, index) || (lua_type(L, index) == LUA_TUSERDATA && krLuaIsInstance(L, index, def))) return;
  krLog("KRRef: a %s held where a %s belongs", luaL_typename(L, index), def->script_name);
  krAbort();
}

void krRefMismatch(lua_State* L, int index) {
  krLog("KRRef: the %s at %d is not the object given with it", luaL_typename(L, index), index);
  krAbort();
}

// --- weak references ---

void KRWeakRefSlot::assign(lua_State* L, int value) {
  object_ = lua_touserdata(L, value);
  serial_ = object_ ? krObjectSerial(static_cast<KRObject*>(object_)) : 0;
}

bool KRWeakRefSlot::push(lua_State* L) const {
  if (!object_ || !krLuaPushObject(L, static_cast<KRObject*>(object_))) return false;
  // The memory of a collected object may hold a newer one by now.
  if (krObjectSerial(static_cast<KRObject*>(object_)) == serial_) return true;
  lua_pop(L, 1);
  return false;
}
