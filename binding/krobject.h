// Script access to engine objects: the root class, argument checks and the
// machinery of fields; references between objects are in binding/krref.h.
// A class header includes this file and follows binding/krclass.h.
#pragma once

#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <utility>

#include <lua.hpp>

#include "binding/krclass.h"

// Root of every script-visible class. Objects live inside Lua userdata and
// are destroyed by the garbage collector.
class KRObject {
 public:
  KRObject() = default;
  // The class record is the binding's stamp on this object; copies keep
  // their own.
  KRObject(const KRObject&) {}
  KRObject& operator=(const KRObject&) { return *this; }
  virtual ~KRObject() = default;
  // Runs once after a script constructor has applied its arguments, with the
  // new object on top of the stack.
  virtual void init(lua_State* L);
  // After a generated setter has written one of the object's fields.
  virtual void field_written() {}

  // The class built here, stamped by the binding once the object is built;
  // field accessors check it (null until then).
  const KRTypeDef* built_class() const { return built_class_; }

 private:
  friend void krLuaStampObject(KRObject* object, const KRTypeDef* def);
  const KRTypeDef* built_class_ = nullptr;
};

// Records the class whose constructor built the object.
void krLuaStampObject(KRObject* object, const KRTypeDef* def);
KR_DECLARE_CLASS(KRObject);

// Whether the userdata at obj is an engine object wearing the metatable at
// mt that the engine gave it (the tag at the end of its memory says so).
bool krLuaHasOwnMetatable(lua_State* L, int obj, int mt);
// The number that tells a live, built engine object from every other object
// the process has made, even one later made at the same address.
uint64_t krObjectSerial(const KRObject* object);
// Whether the value at index is the metatable of an engine class.
bool krLuaIsClassMetatable(lua_State* L, int index);

// Takes the metatable off the userdata on top, whose object was never
// built, so that the collector does not destroy it.
void krLuaForgetUnbuilt(lua_State* L);

// Pushes a new object of class C built with the given constructor arguments
// (init is not called), for engine functions that return objects.
template <class C, class... Args>
C* krLuaPushNew(lua_State* L, Args&&... args) {
  void* memory = krLuaAllocUserData(L, KRClassOf<C>::type());
  C* object;
  try {
    object = new (memory) C(std::forward<Args>(args)...);
  } catch (...) {
    krLuaForgetUnbuilt(L);
    throw;
  }
  krLuaStampObject(object, KRClassOf<C>::type());
  return object;
}

// Pushes the userdata that holds a live object and returns true; pushes
// nothing and returns false when the object is not alive in L.
bool krLuaPushObject(lua_State* L, KRObject* object);

// The number of live engine objects in L by script class name.
std::map<std::string, int> krLuaLiveObjectsByClass(lua_State* L);

// The argument count, when at least n; otherwise a Lua error.
int krLuaCheckNArgs(lua_State* L, int n);

// Pushes the node that holds the data field named by the key (the object
// itself or a node it wraps), or nil.
void krLuaFindFieldOwner(lua_State* L, int object, int key);

// The accessors of the data field named by the key in the object's
// metatable, when it has the asked kind; both null otherwise (the setter
// alone is null for a read-only field).
void krLuaGetFloatGetterAndSetter(lua_State* L, int object, int key, KRFloatGetter* getter,
                                  KRFloatSetter* setter);
void krLuaGetIntGetterAndSetter(lua_State* L, int object, int key, KRIntGetter* getter,
                                KRIntSetter* setter);
// What names the data field itself, the same for every object that has it
// and different for every other field (even one whose accessors share their
// code); 0 when the object has no data field of that name.
uintptr_t krLuaDataFieldIdentity(lua_State* L, int object, int key);

// Installed by krLuaInitFFI: the metamethods of every class metatable, and
// the constructor of classes without "new" (a closure over the class record
// and its metatable).
int krLuaIndexMetamethod(lua_State* L);
// Pushes __index: krLuaIndexMetamethod behind the exception barrier, as a closure over
// the string "child" and, when the class forwards reads to its child (a
// wrapper class), the class's metatable at the given index.
void krLuaPushIndexFunction(lua_State* L, int metatable, bool forwards);
int krLuaNewIndexMetamethod(lua_State* L);
int krLuaGCMetamethod(lua_State* L);
// The weak table of live objects that krLuaGCMetamethod consults.
void krLuaCreateLiveObjects(lua_State* L);
int krLuaDefaultConstructor(lua_State* L);
