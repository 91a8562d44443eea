// Reading, writing, constructing and collecting engine objects from scripts.
// A class metatable maps each data field name to its KRFieldInfo (a light
// userdata) and each method name to its function; objects keep the Lua values
// they refer to in their environment tables.
#include "binding/krobject.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/krutil.h"
#include "binding/krargs.h"
#include "binding/krbarrier.h"
#include "binding/kroptiontables.h"

KR_CLASS(KRObject, "kr.Object", nullptr);

void KRObject::init(lua_State*) {}

// Longer chains of wrappers can only be cycles built by a script.
static const int kMaxWrapperDepth = 10000;

static KRObject* object_at(lua_State* L, int index) {
  return static_cast<KRObject*>(lua_touserdata(L, index));
}

static const KRFieldInfo* field_record_at(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TLIGHTUSERDATA ? static_cast<const KRFieldInfo*>(lua_touserdata(L, index))
                                                  : nullptr;
}

// Moves the slot from a wrapper to its child. False, with the slot untouched,
// when the object there is not a wrapper or wraps nothing.
static bool step_into_child(lua_State* L, int slot, int* depth) {
  const KRTypeDef* wrapper = krLuaWrapperType();
  if (!wrapper || !krLuaIsInstance(L, slot, wrapper)) return false;
  lua_getfenv(L, slot);
  lua_pushliteral(L, "child");
  lua_rawget(L, -2);
  // An object destroyed through a script's own call of __gc has lost its
  // metatable and ends the chain like nil.
  if (lua_type(L, -1) != LUA_TUSERDATA || !kr_is_KRObject(L, -1)) {
    lua_pop(L, 2);
    return false;
  }
  if (++*depth > kMaxWrapperDepth) luaL_error(L, "Wrapper chain too deep (a wrapper wraps itself?)");
  lua_replace(L, slot);
  lua_pop(L, 1);
  return true;
}

void krLuaStampObject(KRObject* object, const KRTypeDef* def) { object->built_class_ = def; }

// A script can copy a field's record into another class's metatable through
// kr_metatables; the accessors then must not touch an object of a class
// that lacks the field. The object's own class, the common case, is
// answered inline; the key is at key.
static void require_fit_slowly(lua_State* L, const KRObject* object, int key, const KRFieldInfo* info) {
  const KRTypeDef* type = object->built_class();
  if (!info->fits(type)) {
    luaL_error(L, "Field '%s' is not a field of %s", lua_tostring(L, key), type ? type->script_name : "this object");
  }
}

static inline KRObject* fitting_object(lua_State* L, int obj, int key, const KRFieldInfo* info) {
  KRObject* object = object_at(L, obj);
  if (object->built_class() != info->owner_type && object->built_class() != info->last_fit) {
    require_fit_slowly(L, object, key, info);
  }
  return object;
}

// --- reading ---
//
// Beyond the VM's own dispatch, what a read costs on both Lua builds is the
// number of Lua API calls it makes. So the path keeps what it found on the
// stack and addresses it from the top (a hand call may pass more
// arguments; the key is always at 2).

// Pushes the field of the node at node, whose metatable is at mt (either
// index may be negative); the key is at 2.
// An object field's value is its environment entry, which touches no engine
// memory; every other kind is read through the object's accessors.
static void push_field_val(lua_State* L, int node, int mt, const KRFieldInfo* info) {
  switch (info->kind) {
    case KR_FIELD_FLOAT:
      lua_pushnumber(L, info->getter.as_float(fitting_object(L, node, 2, info)));
      return;
    case KR_FIELD_INT:
      lua_pushinteger(L, info->getter.as_int(fitting_object(L, node, 2, info)));
      return;
    case KR_FIELD_BOOL:
      lua_pushboolean(L, info->getter.as_bool(fitting_object(L, node, 2, info)));
      return;
    case KR_FIELD_ENUM: {
      int value = info->getter.as_int(fitting_object(L, node, 2, info));
      mt = krLuaAbsIndex(L, mt);
      lua_pushlightuserdata(L, const_cast<KRFieldInfo*>(info));
      lua_rawget(L, mt);
      if (value < INT_MAX) {
        lua_rawgeti(L, -1, value + 1);
      } else {
        lua_pushnil(L);
      }
      lua_remove(L, -2);
      return;
    }
    case KR_FIELD_STRING: {
      std::string_view text = info->getter.as_string(fitting_object(L, node, 2, info));
      if (text.data()) {
        lua_pushlstring(L, text.data(), text.size());
      } else {
        lua_pushnil(L);
      }
      return;
    }
    case KR_FIELD_OBJECT:
      lua_getfenv(L, node);
      lua_pushvalue(L, 2);
      lua_rawget(L, -2);
      lua_remove(L, -2);
      return;
    case KR_FIELD_METHOD:
      break;
  }
  krLog("push_field_val: method");
  krAbort();
}

// Calls a child's method on the child when it was looked up on a wrapper.
static int wrap_node_method_forward(lua_State* L) {
  int nargs = lua_gettop(L);
  if (nargs == 0) nargs = 1;
  lua_settop(L, nargs);
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_replace(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, nargs, LUA_MULTRET);
  return lua_gettop(L);
}

// Whether the metatable at mt belongs to the class or one derived from it.
static bool metatable_is(lua_State* L, int mt, const KRTypeDef* def) {
  mt = krLuaAbsIndex(L, mt);
  lua_pushlightuserdata(L, const_cast<KRTypeDef*>(def));
  lua_rawget(L, mt);
  bool is = lua_toboolean(L, -1);
  lua_pop(L, 1);
  return is;
}

// Whether reads fall through the node whose metatable is at mt to its
// child. A wrapper class's own __index holds the class's metatable (upvalue
// 2), which answers for its own objects without a lookup.
static bool forwards_reads(lua_State* L, int mt) {
  if (lua_rawequal(L, mt, lua_upvalueindex(2))) return true;
  const KRTypeDef* wrapper = krLuaWrapperType();
  return wrapper && metatable_is(L, mt, wrapper);
}

// Stack top: the current node's metatable, any value, its environment, nil.
// Walks down the wrapped children to the first whose metatable has the key;
// a child's own environment is not consulted. Each step leaves the stack
// top in the same shape for the child.
static int index_through_wrappers(lua_State* L) {
  for (int depth = 1; forwards_reads(L, -4); ++depth) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_rawget(L, -3);
    // Only engine objects pass the child field's checks. One destroyed
    // through a script's own call of __gc has lost its metatable and ends
    // the chain like nil.
    if (!lua_getmetatable(L, -1)) break;
    if (depth > kMaxWrapperDepth) return luaL_error(L, "Wrapper chain too deep (a wrapper wraps itself?)");
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    // Stack top: child, its metatable, the entry.
    switch (lua_type(L, -1)) {
      case LUA_TNIL:
        break;
      case LUA_TLIGHTUSERDATA:
        push_field_val(L, -3, -2, static_cast<const KRFieldInfo*>(lua_touserdata(L, -1)));
        return 1;
      case LUA_TFUNCTION:
        lua_pushvalue(L, -3);
        lua_pushcclosure(L, wrap_node_method_forward, 2);
        return 1;
      default:
        return 1;
    }
    // The child becomes the current node: its metatable and environment
    // replace the wrapper's, the rest goes.
    lua_getfenv(L, -3);
    lua_replace(L, -6);
    lua_pop(L, 1);
    lua_replace(L, -6);
    lua_pop(L, 1);
  }
  lua_pushnil(L);
  return 1;
}

int krLuaIndexMetamethod(lua_State* L) {
  if (lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1)) {
    // Scripts have always seen these words here.
    return luaL_error(L, "index_func: obj == NULL");
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  switch (lua_type(L, -1)) {
    case LUA_TNIL:
      break;
    case LUA_TLIGHTUSERDATA:
      push_field_val(L, 1, -2, static_cast<const KRFieldInfo*>(lua_touserdata(L, -1)));
      return 1;
    default:
      return 1;
  }
  lua_getfenv(L, 1);
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  if (!lua_isnil(L, -1)) return 1;
  return index_through_wrappers(L);
}

void krLuaPushIndexFunction(lua_State* L, int metatable, bool forwards) {
  metatable = krLuaAbsIndex(L, metatable);
  lua_pushliteral(L, "child");
  if (forwards) {
    lua_pushvalue(L, metatable);
  } else {
    lua_pushnil(L);
  }
  lua_pushcclosure(L, krLuaBarrier<krLuaIndexMetamethod>, 2);
}

// --- writing ---

// Pushes the value as tostring would show it, for messages.
static const char* value_text(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNIL:
      return "nil";
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
    case LUA_TSTRING:
      lua_pushvalue(L, index);
      return lua_tostring(L, -1);
    default:
      return lua_pushfstring(L, "%s: %p", luaL_typename(L, index), lua_topointer(L, index));
  }
}

// The enum value that a script value names, if it names one.
static bool enum_value(lua_State* L, int mt, int value, const KRFieldInfo* info, int* result) {
  lua_pushlightuserdata(L, const_cast<KRFieldInfo*>(info));
  lua_rawget(L, mt);
  bool found = false;
  if (lua_type(L, value) == LUA_TSTRING) {
    lua_pushvalue(L, value);
    lua_rawget(L, -2);
    found = lua_type(L, -1) == LUA_TNUMBER;
    *result = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
  } else if (lua_type(L, value) == LUA_TNUMBER) {
    lua_Number number = lua_tonumber(L, value);
    if (number == std::floor(number) && number >= INT_MIN && number < INT_MAX) {
      *result = static_cast<int>(number);
      lua_rawgeti(L, -1, *result + 1);
      found = lua_type(L, -1) == LUA_TSTRING;
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  return found;
}

// The engine object a script value gives an object field (null for nil),
// after the checks.
static KRObject* object_value(lua_State* L, int value, int key, const KRTypeDef* value_type) {
  if (lua_isnil(L, value)) return nullptr;
  const char* name = lua_tostring(L, key);
  if (lua_type(L, value) != LUA_TUSERDATA) {
    luaL_error(L, "Attempt to assign non-userdata value to field '%s'", name);
  }
  if (!lua_getmetatable(L, value)) {
    luaL_error(L, "Field '%s' expects a value of type '%s' (value has no metatable)", name,
               value_type->script_name);
  }
  lua_pushlightuserdata(L, const_cast<KRTypeDef*>(value_type));
  lua_rawget(L, -2);
  bool accepted = lua_toboolean(L, -1);
  lua_pop(L, 2);
  if (!accepted) luaL_error(L, "Field '%s' expects a value of type '%s'", name, value_type->script_name);
  return object_at(L, value);
}

// A string or number as its bytes; anything else as a null view.
static std::string_view string_value(lua_State* L, int value) {
  if (!lua_isstring(L, value)) return {};
  size_t length = 0;
  const char* bytes = lua_tolstring(L, value, &length);
  return {bytes, length};
}

static void require_setter(lua_State* L, bool present, int key) {
  if (!present) luaL_error(L, "Attempt to set readonly field '%s'", lua_tostring(L, key));
}

// A number field given anything else names the field and its class, where
// Lua's own check would name only an argument of '?'.
static void require_number(lua_State* L, int mt, int key, int value) {
  if (lua_isnumber(L, value)) return;
  lua_getfield(L, mt, "type");
  luaL_error(L, "Field '%s' of %s expects a number, got %s", lua_tostring(L, key),
             lua_isstring(L, -1) ? lua_tostring(L, -1) : "an engine object", luaL_typename(L, value));
}

// Writes the value at value into the field of the object at obj, whose
// metatable is at mt; key holds the field's name.
static void write_field(lua_State* L, int obj, int mt, int key, int value, const KRFieldInfo* info) {
  KRObject* object = fitting_object(L, obj, key, info);
  const KRFieldSetter& setter = info->setter;
  switch (info->kind) {
    case KR_FIELD_FLOAT:
      require_setter(L, setter.as_float, key);
      require_number(L, mt, key, value);
      setter.as_float(object, krLuaCheckFloat(L, value));
      return;
    case KR_FIELD_INT:
      require_setter(L, setter.as_int, key);
      require_number(L, mt, key, value);
      setter.as_int(object, krLuaCheckInt(L, value));
      return;
    case KR_FIELD_BOOL:
      require_setter(L, setter.as_bool, key);
      setter.as_bool(object, lua_toboolean(L, value));
      return;
    case KR_FIELD_ENUM: {
      require_setter(L, setter.as_int, key);
      int number = 0;
      if (!enum_value(L, mt, value, info, &number)) {
        luaL_error(L, "Invalid value for field '%s': '%s'", lua_tostring(L, key), value_text(L, value));
      }
      setter.as_int(object, number);
      return;
    }
    case KR_FIELD_STRING:
      require_setter(L, setter.as_string, key);
      setter.as_string(object, string_value(L, value));
      return;
    case KR_FIELD_OBJECT:
      require_setter(L, setter.as_object, key);
      setter.as_object(object, L, obj, key, value, object_value(L, value, key, info->value_type));
      return;
    case KR_FIELD_METHOD:
      luaL_error(L, "Attempt to set method field '%s'", lua_tostring(L, key));
      return;
  }
}

// Writes the value at 3 into the field that the key at 2 names on the node
// at node, whose metatable is at mt, if that metatable has the data field.
static bool write_if_field(lua_State* L, int node, int mt) {
  lua_pushvalue(L, 2);
  lua_rawget(L, mt);
  const KRFieldInfo* info = field_record_at(L, -1);
  if (info) write_field(L, node, mt, 2, 3, info);
  return info != nullptr;
}

int krLuaNewIndexMetamethod(lua_State* L) {
  lua_settop(L, 3);
  if (lua_type(L, 2) != LUA_TSTRING) return luaL_error(L, "Field not a string");
  if (lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1)) {
    // Scripts have always seen these words here.
    return luaL_error(L, "newindex_func: obj == NULL");
  }
  if (write_if_field(L, 1, 4)) return 0;
  // Slot 4 walks down the wrapped children, slot 5 holds each one's metatable.
  lua_settop(L, 3);
  lua_pushvalue(L, 1);
  int depth = 0;
  while (step_into_child(L, 4, &depth)) {
    lua_getmetatable(L, 4);
    if (write_if_field(L, 4, 5)) return 0;
    lua_settop(L, 4);
  }
  lua_getfenv(L, 1);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_rawset(L, -3);
  return 0;
}

// --- life cycle ---

// Scripts reach every class's __gc through kr_metatables and may call it by
// hand on an object the engine still points at. So the finalizer destroys
// only what the collector gave up: each object's userdata is a value of one
// weak table, and Lua clears a weak value before it runs that value's
// finalizer. An object still found there is alive, and a hand call leaves
// it be.
static const char kLiveObjectsKey = 0;

static void push_live_objects(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kLiveObjectsKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

void krLuaCreateLiveObjects(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kLiveObjectsKey));
  lua_newtable(L);
  lua_newtable(L);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void krLuaCloseState(lua_State* L) {
  // Closing finalizes every object without clearing weak tables first.
  lua_pushlightuserdata(L, const_cast<char*>(&kLiveObjectsKey));
  lua_pushnil(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_close(L);
}

bool krLuaPushObject(lua_State* L, KRObject* object) {
  push_live_objects(L);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushlightuserdata(L, object);
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (lua_type(L, -1) == LUA_TUSERDATA) return true;
  lua_pop(L, 1);
  return false;
}

std::map<std::string, int> krLuaLiveObjectsByClass(lua_State* L) {
  std::map<std::string, int> counts;
  push_live_objects(L);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return counts;
  }
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    if (lua_getmetatable(L, -1)) {
      lua_getfield(L, -1, "type");
      if (lua_isstring(L, -1)) ++counts[lua_tostring(L, -1)];
      lua_pop(L, 2);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return counts;
}

static bool still_in_use(lua_State* L, int object) {
  push_live_objects(L);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushlightuserdata(L, lua_touserdata(L, object));
  lua_rawget(L, -2);
  bool live = lua_rawequal(L, -1, object);
  lua_pop(L, 2);
  return live;
}

// --- class tags ---
// An engine object's userdata ends in a tag holding the address of the
// metatable the engine gave it, which the class checks of arguments compare:
// a userdata wearing a metatable that is not its own is no engine object.
// Field accessors, the hot path, compare the class the binding stamped on
// the object itself (KRObject::built_class) instead; debug.setmetatable
// refuses to move class metatables (krLuaGuardedSetMetatable).

namespace {
struct KRObjectTag {
  uint64_t magic;
  const void* metatable;
  uint64_t serial;  // tells this object from later ones at the same address
};
constexpr uint64_t kTagMagic = 0x6761746c6576726bull;  // "krveltag"
}  // namespace

static size_t tag_offset(int size) { return (static_cast<size_t>(size) + 15) & ~static_cast<size_t>(15); }

// Gives the userdata at obj the metatable at mt, and the tag that says so.
static void set_own_metatable(lua_State* L, int obj, int mt) {
  obj = krLuaAbsIndex(L, obj);
  KRObjectTag tag;
  char* at = static_cast<char*>(lua_touserdata(L, obj)) + lua_objlen(L, obj) - sizeof tag;
  memcpy(&tag, at, sizeof tag);
  tag.magic = kTagMagic;
  tag.metatable = lua_topointer(L, mt);
  memcpy(at, &tag, sizeof tag);
  lua_pushvalue(L, mt);
  lua_setmetatable(L, obj);
}

bool krLuaHasOwnMetatable(lua_State* L, int obj, int mt) {
  if (lua_type(L, obj) != LUA_TUSERDATA) return false;
  size_t length = lua_objlen(L, obj);
  if (length < sizeof(KRObjectTag)) return false;
  KRObjectTag tag;
  memcpy(&tag, static_cast<const char*>(lua_touserdata(L, obj)) + length - sizeof tag, sizeof tag);
  return tag.magic == kTagMagic && tag.metatable == lua_topointer(L, mt);
}

// The tag sits where the stamped class's size puts it, so no Lua call is needed.
uint64_t krObjectSerial(const KRObject* object) {
  const KRTypeDef* def = object->built_class();
  if (!def) return 0;
  KRObjectTag tag;
  memcpy(&tag, reinterpret_cast<const char*>(object) + tag_offset(def->size), sizeof tag);
  return tag.magic == kTagMagic ? tag.serial : 0;
}

bool krLuaIsClassMetatable(lua_State* L, int index) {
  if (!lua_istable(L, index)) return false;
  krLuaPushMetatable(L, KRClassOf<KRObject>::type());
  bool is = lua_rawequal(L, -1, index);
  lua_pop(L, 1);
  if (is) return true;
  lua_pushlightuserdata(L, const_cast<KRTypeDef*>(KRClassOf<KRObject>::type()));
  lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
  is = lua_toboolean(L, -1);
  lua_pop(L, 1);
  return is;
}

// Pushes a zero-filled userdata with a new empty environment table, entered
// in the live objects, with room for its tag. It gets its metatable, and
// with it a finalizer, once the object inside is built.
static void* push_userdata(lua_State* L, const KRTypeDef* def) {
  // Per process: a serial is never handed out twice, so a reference made in
  // one state can never take an object of a later one for its own.
  static uint64_t last_serial = 0;
  size_t length = tag_offset(def->size) + sizeof(KRObjectTag);
  void* memory = lua_newuserdata(L, length);
  memset(memory, 0, length);
  KRObjectTag tag{0, nullptr, ++last_serial};
  memcpy(static_cast<char*>(memory) + length - sizeof tag, &tag, sizeof tag);
  lua_newtable(L);
  lua_setfenv(L, -2);
  push_live_objects(L);
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, memory);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
  return memory;
}

void* krLuaAllocUserData(lua_State* L, const KRTypeDef* def) {
  void* memory = push_userdata(L, def);
  krLuaPushMetatable(L, def);
  set_own_metatable(L, -2, -1);
  lua_pop(L, 1);
  return memory;
}

void krLuaForgetUnbuilt(lua_State* L) {
  lua_pushnil(L);
  lua_setmetatable(L, -2);
}

int krLuaGCMetamethod(lua_State* L) {
  if (lua_type(L, 1) != LUA_TUSERDATA || !kr_is_KRObject(L, 1) || still_in_use(L, 1)) return 0;
  object_at(L, 1)->~KRObject();
  // A finalizer that brought the object back to life must not reach it.
  lua_pushnil(L);
  lua_setmetatable(L, 1);
  return 0;
}

static bool is_data_field(lua_State* L, int value) { return field_record_at(L, value) != nullptr; }

int krLuaDefaultConstructor(lua_State* L) {
  const int nargs = lua_gettop(L);
  const KRTypeDef* def = static_cast<const KRTypeDef*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int mt = lua_upvalueindex(2);
  void* memory = push_userdata(L, def);
  def->construct(memory);
  krLuaStampObject(static_cast<KRObject*>(memory), def);
  set_own_metatable(L, -1, mt);
  const int obj = nargs + 1;

  int arg = 1;
  for (; arg <= nargs && !lua_istable(L, arg); ++arg) {
    lua_rawgeti(L, mt, arg);
    if (lua_isnil(L, -1)) return luaL_error(L, "Too many arguments to function '%s'", def->script_name);
    lua_pushvalue(L, -1);
    lua_rawget(L, mt);
    write_field(L, obj, mt, obj + 1, arg, field_record_at(L, obj + 2));
    lua_settop(L, obj);
  }
  if (arg < nargs) return luaL_error(L, "Invalid argument %d", arg);
  if (arg == nargs) {
    lua_pushnil(L);
    while (lua_next(L, arg)) {
      if (lua_type(L, obj + 1) == LUA_TSTRING) {
        lua_pushvalue(L, obj + 1);
        lua_rawget(L, mt);
        if (const KRFieldInfo* info = field_record_at(L, obj + 3)) {
          write_field(L, obj, mt, obj + 1, obj + 2, info);
        } else {
          krLuaWarnUnknownOption(L, obj + 1, def->script_name, mt, is_data_field);
        }
      }
      lua_settop(L, obj + 1);
    }
  }
  object_at(L, obj)->init(L);
  lua_settop(L, obj);
  return 1;
}

// --- engine helpers ---

int krLuaCheckNArgs(lua_State* L, int n) {
  int count = lua_gettop(L);
  if (count < n) return luaL_error(L, "Expecting at least %d args, got %d.", n, count);
  return count;
}

// Whether the metatable of the object at index maps the key to a data field.
static const KRFieldInfo* data_field(lua_State* L, int object, int key) {
  if (!lua_getmetatable(L, object)) return nullptr;
  lua_pushvalue(L, key);
  lua_rawget(L, -2);
  const KRFieldInfo* info = field_record_at(L, -1);
  lua_pop(L, 2);
  return info;
}

void krLuaFindFieldOwner(lua_State* L, int object, int key) {
  object = krLuaAbsIndex(L, object);
  key = krLuaAbsIndex(L, key);
  const KRTypeDef* node = krLuaNodeType();
  if (lua_type(L, object) != LUA_TUSERDATA || !node || !krLuaIsInstance(L, object, node)) {
    lua_pushnil(L);
    return;
  }
  lua_pushvalue(L, object);
  int current = lua_gettop(L);
  int depth = 0;
  do {
    if (data_field(L, current, key)) return;
  } while (step_into_child(L, current, &depth));
  lua_pop(L, 1);
  lua_pushnil(L);
}

void krLuaGetFloatGetterAndSetter(lua_State* L, int object, int key, KRFloatGetter* getter,
                                  KRFloatSetter* setter) {
  const KRFieldInfo* info = data_field(L, krLuaAbsIndex(L, object), krLuaAbsIndex(L, key));
  bool found = info && info->kind == KR_FIELD_FLOAT;
  *getter = found ? info->getter.as_float : nullptr;
  *setter = found ? info->setter.as_float : nullptr;
}

// The field's record: one per field definition, shared by the classes that inherit it.
uintptr_t krLuaDataFieldIdentity(lua_State* L, int object, int key) {
  return reinterpret_cast<uintptr_t>(data_field(L, krLuaAbsIndex(L, object), krLuaAbsIndex(L, key)));
}

void krLuaGetIntGetterAndSetter(lua_State* L, int object, int key, KRIntGetter* getter, KRIntSetter* setter) {
  const KRFieldInfo* info = data_field(L, krLuaAbsIndex(L, object), krLuaAbsIndex(L, key));
  bool found = info && info->kind == KR_FIELD_INT;
  *getter = found ? info->getter.as_int : nullptr;
  *setter = found ? info->setter.as_int : nullptr;
}
