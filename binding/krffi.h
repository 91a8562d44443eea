// The records of script-visible classes, and the set-up that turns the
// classes of a state into one metatable and one constructor each. Classes
// normally write their records with the macros of binding/krclass.h rather
// than by hand; binding/krlibrary.h says how they reach set-up.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include <lua.hpp>

class KRObject;

enum KRFieldKind {
  KR_FIELD_FLOAT = 0,
  KR_FIELD_INT = 1,
  KR_FIELD_BOOL = 2,
  KR_FIELD_ENUM = 3,
  KR_FIELD_STRING = 4,
  KR_FIELD_OBJECT = 5,
  KR_FIELD_METHOD = 6,
};

// Accessor signatures by kind. Enum fields use the int ones. Strings carry
// their length, so zero bytes survive; a view with a null data pointer is
// nil. A view a setter gets from a script is followed by a zero byte.
using KRFloatGetter = float (*)(KRObject*);
using KRFloatSetter = void (*)(KRObject*, float);
using KRIntGetter = int (*)(KRObject*);
using KRIntSetter = void (*)(KRObject*, int);
using KRBoolGetter = bool (*)(KRObject*);
using KRBoolSetter = void (*)(KRObject*, bool);
using KRStringGetter = std::string_view (*)(KRObject*);
using KRStringSetter = void (*)(KRObject*, std::string_view);
// An object field is read from the owner's environment (no getter); its
// setter gets the owner and the key at their stack indices and the value,
// nil or an object of the field's class, already checked, with the object
// in it (null for nil).
using KRObjectSetter = void (*)(KRObject*, lua_State* L, int owner, int key, int value, void* target);

// The getter slot; the field's kind says which member is live. Methods keep
// their Lua C function here.
union KRFieldGetter {
  KRFloatGetter as_float;
  KRIntGetter as_int;
  KRBoolGetter as_bool;
  KRStringGetter as_string;
  lua_CFunction method;
  constexpr KRFieldGetter(std::nullptr_t) : as_float(nullptr) {}
  constexpr KRFieldGetter(KRFloatGetter f) : as_float(f) {}
  constexpr KRFieldGetter(KRIntGetter f) : as_int(f) {}
  constexpr KRFieldGetter(KRBoolGetter f) : as_bool(f) {}
  constexpr KRFieldGetter(KRStringGetter f) : as_string(f) {}
  constexpr KRFieldGetter(lua_CFunction f) : method(f) {}
};

// The setter slot; null (any kind) makes the field read-only.
union KRFieldSetter {
  KRFloatSetter as_float;
  KRIntSetter as_int;
  KRBoolSetter as_bool;
  KRStringSetter as_string;
  KRObjectSetter as_object;
  constexpr KRFieldSetter(std::nullptr_t) : as_float(nullptr) {}
  constexpr KRFieldSetter(KRFloatSetter f) : as_float(f) {}
  constexpr KRFieldSetter(KRIntSetter f) : as_int(f) {}
  constexpr KRFieldSetter(KRBoolSetter f) : as_bool(f) {}
  constexpr KRFieldSetter(KRStringSetter f) : as_string(f) {}
  constexpr KRFieldSetter(KRObjectSetter f) : as_object(f) {}
};

// One script name of an enum; lists end with an entry whose name is null.
struct KREnumName {
  const char* name;
  int value;
};

struct KRTypeDef {
  const char* name;                // engine class name, e.g. "KRLayer"
  const char* script_name;         // e.g. "kr.Layer"
  const char* parent_script_name;  // null only for the root class
  int size;
  void (*construct)(void* memory);  // default-constructs in zero-filled memory
};

struct KRFieldDef {
  const char* owner;       // name of the declaring class
  const char* name;        // script field name
  KRFieldKind kind;
  const char* value_type;  // object fields: name of the accepted class
  KRFieldGetter getter;
  KRFieldSetter setter;
  const KREnumName* enum_values;
  int order;               // increasing in declaration order within a class
  bool ctor_arg;           // may be given as a positional constructor argument

  constexpr KRFieldDef no_ctor_arg() const {
    KRFieldDef copy = *this;
    copy.ctor_arg = false;
    return copy;
  }
};

// What a metatable entry of a data field points at (as a light userdata).
struct KRFieldInfo {
  KRFieldKind kind;
  KRFieldGetter getter;
  KRFieldSetter setter;  // null when read-only, whatever the kind
  const KRTypeDef* value_type;
  // The class that declares the field, and the classes derived from it
  // (sorted): the objects whose memory the accessors may touch.
  const KRTypeDef* owner_type = nullptr;
  std::vector<const KRTypeDef*> derived_types;
  mutable const KRTypeDef* last_fit = nullptr;  // the class last found among them

  bool fits(const KRTypeDef* type) const {
    if (type == owner_type || type == last_fit) return true;
    if (!std::binary_search(derived_types.begin(), derived_types.end(), type)) return false;
    last_fit = type;
    return true;
  }
};

// A class as KR_CLASS declares it: its type record and its field records.
// With no type, the records join classes declared elsewhere.
struct KRClassDef {
  const KRTypeDef* type;
  const KRFieldDef* fields;
  size_t field_count;
};

// Builds the metatable and constructor of every class of the list in L; a
// class's parent must be in the list too. Replaces the records of any
// earlier state, which must be closed by then.
void krLuaInitFFI(lua_State* L, const std::vector<const KRClassDef*>& classes);
// Closes a state set up by krLuaInitFFI and destroys every engine object in
// it; lua_close alone would find them all still live and destroy none.
void krLuaCloseState(lua_State* L);

// Pushes a zero-filled userdata with the class's metatable and a new empty
// environment table; the caller constructs the object in the memory returned
// before anything else runs.
void* krLuaAllocUserData(lua_State* L, const KRTypeDef* def);

// The generic halves of kr_is_<Type> and kr_expect_<Type>.
bool krLuaIsInstance(lua_State* L, int index, const KRTypeDef* def);
KRObject* krLuaExpectInstance(lua_State* L, int index, const KRTypeDef* def);

// The metatable of a class, pushed from the registry (nil before set-up).
void krLuaPushMetatable(lua_State* L, const KRTypeDef* def);

// Script names of the node base class and of the one-child wrapper class that
// field access falls through ("kr.SceneNode" and "kr.Wrap"). Takes effect at
// the next krLuaInitFFI; tests bind stand-ins of their own.
void krLuaSetWrapperClasses(const char* node_script_name, const char* wrapper_script_name);

// The classes found under those names at the last set-up, or null.
const KRTypeDef* krLuaNodeType();
const KRTypeDef* krLuaWrapperType();

// What the last set-up built, for describing the engine to its users: every
// class, the records a class declares itself, in declaration order, and
// whether a field can be written.
const std::vector<const KRTypeDef*>& krRegisteredTypes();
std::vector<const KRFieldDef*> krOwnFields(const KRTypeDef* def);
bool krFieldWritable(const KRFieldDef& def);

int krNumLiveObjects();
void krResetNumLiveObjects();
