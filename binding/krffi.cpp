// Turns the class and field records of a state into metatables and constructors.
#include "binding/krffi.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/krutil.h"
#include "binding/krobject.h"

// The classes of the current state, as its set-up listed them.
static std::vector<const KRTypeDef*>& type_registry() {
  // Per process: rebuilt by every set-up from the same lists.
  static std::vector<const KRTypeDef*> registry;
  return registry;
}

static std::vector<const KRFieldDef*>& field_def_registry() {
  // Per process: rebuilt by every set-up from the same lists.
  static std::vector<const KRFieldDef*> registry;
  return registry;
}

static void take_classes(const std::vector<const KRClassDef*>& classes) {
  // Both lists outlive a Lua state, so they are emptied first; otherwise a second set-up would
  // list every class twice and abort in map_script_names.
  type_registry().clear();
  field_def_registry().clear();
  for (const KRClassDef* def : classes) {
    if (def->type) type_registry().push_back(def->type);
    for (size_t f = 0; f < def->field_count; ++f) field_def_registry().push_back(&def->fields[f]);
  }
}

// Rebuilt at every set-up; metatables point into field_info_registry.
static struct {
  // Element f describes field_def_registry()[f]. The two lists must keep the same order, and this
  // one must not reallocate once add_fields has handed out addresses of its elements.
  std::vector<KRFieldInfo> field_info_registry;
  // For each class, the type_registry() index of its parent, or -1 for a class without one.
  std::vector<int> type_parent;
  std::string node_script_name = "kr.SceneNode";
  std::string wrapper_script_name = "kr.Wrap";
  const KRTypeDef* node_type = nullptr;
  const KRTypeDef* wrapper_type = nullptr;
  int num_objs = 0;
} FFI;

// --- run-time registry ---

static bool field_def_cmp(const KRFieldDef* a, const KRFieldDef* b) {
  // Groups fields by the C++ name of their class, which field_ranges needs for its binary search,
  // and keeps declaration order inside a group, which becomes the positional order of constructor
  // arguments.
  int by_owner = strcmp(a->owner, b->owner);
  return by_owner != 0 ? by_owner < 0 : a->order < b->order;
}

static bool setter_present(const KRFieldDef& def) {
  // The kind selects which setter member is looked at. Methods have no setter and count as
  // read-only.
  switch (def.kind) {
    case KR_FIELD_FLOAT: return def.setter.as_float != nullptr;
    case KR_FIELD_INT:
    case KR_FIELD_ENUM: return def.setter.as_int != nullptr;
    case KR_FIELD_BOOL: return def.setter.as_bool != nullptr;
    case KR_FIELD_STRING: return def.setter.as_string != nullptr;
    case KR_FIELD_OBJECT: return def.setter.as_object != nullptr;
    case KR_FIELD_METHOD: return false;
  }
  return false;
}

// Searches by C++ class name, the form used in owner and value_type; parents are found by script
// name through map_script_names instead.
static const KRTypeDef* find_type_by_name(const char* name) {
  for (const KRTypeDef* def : type_registry()) {
    if (strcmp(def->name, name) == 0) return def;
  }
  return nullptr;
}

static void build_field_info() {
  FFI.field_info_registry.clear();
  FFI.field_info_registry.reserve(field_def_registry().size());
  for (const KRFieldDef* def : field_def_registry()) {
    KRFieldInfo info{def->kind, def->getter, nullptr, nullptr, nullptr, {}, nullptr};
    // A read-only field keeps the null setter given above.
    if (setter_present(*def)) info.setter = def->setter;
    if (def->value_type) {
      // The record holds only the class name, so the class must be in this set-up's list; a
      // KRRef<T> field whose T is not listed stops the program here.
      info.value_type = find_type_by_name(def->value_type);
      if (!info.value_type) {
        krLog("Unable to find value type %s for field %s on %s", def->value_type, def->name, def->owner);
        krAbort();
      }
    }
    // An object field that names no class falls back to the root class.
    if (def->kind == KR_FIELD_OBJECT && !info.value_type) info.value_type = &kr_type_KRObject;
    FFI.field_info_registry.push_back(info);
  }
}

static std::unordered_map<std::string, int> map_script_names() {
  std::unordered_map<std::string, int> index_of;
  const std::vector<const KRTypeDef*>& types = type_registry();
  for (int i = 0; i < static_cast<int>(types.size()); ++i) {
    // emplace refuses a name that is already there. Parents are looked up by script name, so two
    // classes sharing one would make the hierarchy ambiguous.
    if (!index_of.emplace(types[i]->script_name, i).second) {
      krLog("Error: Duplicate entries for type %s", types[i]->script_name);
      krAbort();
    }
  }
  return index_of;
}

// Works for any listing order, since the name map is complete before the first parent is looked
// up.
static void build_type_parents(const std::unordered_map<std::string, int>& index_of) {
  const std::vector<const KRTypeDef*>& types = type_registry();
  FFI.type_parent.assign(types.size(), -1);
  for (size_t i = 0; i < types.size(); ++i) {
    const char* parent = types[i]->parent_script_name;
    if (!parent) continue;
    auto found = index_of.find(parent);
    if (found == index_of.end()) {
      krLog("Error: Parent %s for type %s not registered", parent, types[i]->script_name);
      krAbort();
    }
    FFI.type_parent[i] = found->second;
  }
}

// The classes each field's accessors may be handed: its declaring class and
// every class derived from it.
static void build_field_classes() {
  const std::vector<const KRTypeDef*>& types = type_registry();
  const std::vector<const KRFieldDef*>& defs = field_def_registry();
  for (size_t f = 0; f < defs.size(); ++f) {
    KRFieldInfo& info = FFI.field_info_registry[f];
    info.owner_type = find_type_by_name(defs[f]->owner);
    for (int t = 0; t < static_cast<int>(types.size()); ++t) {
      if (types[t] == info.owner_type) continue;
      // Climbs from each class towards its root and stops at the declaring class. If C derives
      // from B and B from A, a field of A collects B and C, while a field of B collects only C.
      for (int up = FFI.type_parent[t]; up >= 0; up = FFI.type_parent[up]) {
        if (types[up] == info.owner_type) {
          info.derived_types.push_back(types[t]);
          break;
        }
      }
    }
    std::sort(info.derived_types.begin(), info.derived_types.end());
  }
}

static const KRTypeDef* type_named(const std::unordered_map<std::string, int>& index_of,
                                   const std::string& script_name) {
  auto found = index_of.find(script_name);
  return found == index_of.end() ? nullptr : type_registry()[found->second];
}

// --- metatables ---

struct FieldRange {
  size_t begin = 0, end = 0;  // into the sorted field lists
};

// Each class's slice of the sorted field list, by registry index.
static std::vector<FieldRange> field_ranges() {
  const std::vector<const KRTypeDef*>& types = type_registry();
  const std::vector<const KRFieldDef*>& fields = field_def_registry();
  std::vector<FieldRange> ranges(types.size());
  for (size_t t = 0; t < types.size(); ++t) {
    // The comparators take their arguments in opposite orders because lower_bound passes the
    // element first and upper_bound the name. With sorted owners A, A, B, B, B, class A gets 0 to
    // 2 and B gets 2 to 5, the end being exclusive. A class without fields gets an empty range.
    auto first = std::lower_bound(fields.begin(), fields.end(), types[t]->name,
                                  [](const KRFieldDef* f, const char* name) { return strcmp(f->owner, name) < 0; });
    auto last = std::upper_bound(first, fields.end(), types[t]->name,
                                 [](const char* name, const KRFieldDef* f) { return strcmp(name, f->owner) < 0; });
    ranges[t] = {static_cast<size_t>(first - fields.begin()), static_cast<size_t>(last - fields.begin())};
  }
  return ranges;
}

// Lists the class itself first and its root last. The walk ends at -1, so parent links must not
// form a cycle.
static std::vector<int> ancestry(int type) {
  std::vector<int> chain;
  for (int t = type; t >= 0; t = FFI.type_parent[t]) chain.push_back(t);
  return chain;
}

static bool has_key(lua_State* L, int table, const char* key) {
  // The key is pushed before the table is read, so table must be an absolute index; a relative one
  // would then point at the wrong slot.
  lua_pushstring(L, key);
  lua_rawget(L, table);
  bool present = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return present;
}

static void push_enum_table(lua_State* L, const KREnumName* values) {
  lua_newtable(L);
  // Maps both ways: names to values, and value + 1 to names, so that value 0 lands in array slot
  // 1. An entry {"left", 0} gives t[1] = "left" and t.left = 0. The list ends at a null name, and
  // a null list gives an empty table.
  for (const KREnumName* v = values; v && v->name; ++v) {
    lua_pushstring(L, v->name);
    lua_rawseti(L, -2, v->value + 1);
    lua_pushinteger(L, v->value);
    lua_setfield(L, -2, v->name);
  }
}

// Fills the metatable on top of the stack with the fields of the chain, most
// derived first, and returns the constructor arguments, root class first.
static std::vector<const char*> add_fields(lua_State* L, const std::vector<int>& chain,
                                           const std::vector<FieldRange>& ranges) {
  const std::vector<const KRFieldDef*>& defs = field_def_registry();
  int mt = lua_gettop(L);
  std::vector<std::vector<const char*>> ctor_args_by_class;
  for (int t : chain) {
    ctor_args_by_class.emplace_back();
    for (size_t f = ranges[t].begin; f < ranges[t].end; ++f) {
      const KRFieldDef* def = defs[f];
      // The chain runs from the derived class up, so a name already present belongs to a subclass,
      // or is a key build_metatable set earlier such as "type", and wins. The skipped field adds
      // no constructor argument either.
      if (has_key(L, mt, def->name)) continue;
      KRFieldInfo* info = &FFI.field_info_registry[f];
      // Methods are stored as plain functions, other fields as a light userdata pointing to their
      // KRFieldInfo.
      if (def->kind == KR_FIELD_METHOD) {
        lua_pushcfunction(L, def->getter.method);
        lua_setfield(L, mt, def->name);
        continue;
      }
      lua_pushlightuserdata(L, info);
      lua_setfield(L, mt, def->name);
      if (def->kind == KR_FIELD_ENUM) {
        // The info pointer is also the key of the enum's name table, so it cannot collide with a
        // field name.
        lua_pushlightuserdata(L, info);
        push_enum_table(L, def->enum_values);
        lua_rawset(L, mt);
      }
      if (setter_present(*def) && def->ctor_arg) ctor_args_by_class.back().push_back(def->name);
    }
  }
  std::vector<const char*> ctor_args;
  // Classes were collected derived first; walking backwards puts inherited arguments in front. A
  // chain giving {x, y} and then {a} from the root yields a, x, y.
  for (auto it = ctor_args_by_class.rbegin(); it != ctor_args_by_class.rend(); ++it) {
    ctor_args.insert(ctor_args.end(), it->begin(), it->end());
  }
  return ctor_args;
}

static void build_metatable(lua_State* L, int type, const std::vector<FieldRange>& ranges) {
  const std::vector<const KRTypeDef*>& types = type_registry();
  const KRTypeDef* def = types[type];
  std::vector<int> chain = ancestry(type);
  // This key stays below the new table until the final lua_rawset, which stores the metatable in
  // the registry under the class record's address.
  lua_pushlightuserdata(L, const_cast<KRTypeDef*>(def));
  lua_newtable(L);
  // True for the wrapper class and everything derived from it; with no wrapper class registered it
  // is false throughout.
  bool forwards = std::any_of(chain.begin(), chain.end(), [&](int t) { return types[t] == FFI.wrapper_type; });
  krLuaPushIndexFunction(L, -1, forwards);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, krLuaBarrier<krLuaNewIndexMetamethod>);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, krLuaGCMetamethod);
  lua_setfield(L, -2, "__gc");
  lua_pushstring(L, def->script_name);
  lua_setfield(L, -2, "type");
  lua_newtable(L);
  for (int t : chain) {
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, types[t]->script_name);
  }
  lua_setfield(L, -2, "is");
  // krLuaIsInstance looks up these keys, so testing against any ancestor takes one raw lookup
  // instead of a walk up the parents.
  for (int t : chain) {
    lua_pushlightuserdata(L, const_cast<KRTypeDef*>(types[t]));
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
  }
  std::vector<const char*> ctor_args = add_fields(L, chain, ranges);
  // Array slots 1 to n hold the constructor's argument names in positional order.
  for (size_t i = 0; i < ctor_args.size(); ++i) {
    lua_pushstring(L, ctor_args[i]);
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// --- constructors ---

// Pushes global[name], creating it as a table when absent.
static void push_subtable(lua_State* L, int parent, const std::string& name) {
  // Leaves exactly one table on the stack. The parent must be an absolute or pseudo index, because
  // the store below happens after further pushes.
  lua_getfield(L, parent, name.c_str());
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, parent, name.c_str());
  }
}

static void init_constructors(lua_State* L) {
  int top = lua_gettop(L);
  push_subtable(L, LUA_GLOBALSINDEX, "kr_metatables");
  int metatables = lua_gettop(L);
  for (const KRTypeDef* def : type_registry()) {
    std::string path = def->script_name;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    // Each pass enters one namespace and drops the outer table. For "kr.Translate" the single pass
    // swaps the globals for kr and leaves path as "Translate".
    for (size_t dot; (dot = path.find('.')) != std::string::npos; path.erase(0, dot + 1)) {
      push_subtable(L, lua_gettop(L), path.substr(0, dot));
      lua_remove(L, -2);
    }
    krLuaPushMetatable(L, def);
    int mt = lua_gettop(L);
    // add_fields also copies methods of ancestors, so a class whose ancestor declares "new" gets
    // that function here rather than the default constructor.
    lua_getfield(L, mt, "new");
    if (!lua_isfunction(L, -1)) {
      lua_pop(L, 1);
      lua_pushlightuserdata(L, const_cast<KRTypeDef*>(def));
      lua_pushvalue(L, mt);
      lua_pushcclosure(L, krLuaBarrier<krLuaDefaultConstructor>, 2);
    }
    // Slot mt - 1 is the innermost namespace table. Storing the constructor pops it, which leaves
    // the metatable on top for the next line.
    lua_setfield(L, mt - 1, path.c_str());
    lua_setfield(L, metatables, def->script_name);
    lua_settop(L, metatables);
  }
  lua_settop(L, top);
}

void krLuaInitFFI(lua_State* L, const std::vector<const KRClassDef*>& classes) {
  take_classes(classes);
  krLuaCreateLiveObjects(L);
  lua_newtable(L);
  lua_setglobal(L, "kr");
  lua_newtable(L);
  lua_setglobal(L, "box2d");

  // Sorting must come before build_field_info, which creates its entries in this order. Parents
  // must be known before build_field_classes and the metatables, the wrapper type before
  // build_metatable, and the metatables before init_constructors fetches them.
  std::sort(field_def_registry().begin(), field_def_registry().end(), field_def_cmp);
  build_field_info();
  std::unordered_map<std::string, int> index_of = map_script_names();
  build_type_parents(index_of);
  build_field_classes();
  FFI.node_type = type_named(index_of, FFI.node_script_name);
  FFI.wrapper_type = type_named(index_of, FFI.wrapper_script_name);
  std::vector<FieldRange> ranges = field_ranges();
  for (int t = 0; t < static_cast<int>(type_registry().size()); ++t) build_metatable(L, t, ranges);
  init_constructors(L);
}

// --- objects ---

void krLuaPushMetatable(lua_State* L, const KRTypeDef* def) {
  // Pushes one value in either case: the metatable, or nil when this state has none for the class.
  lua_pushlightuserdata(L, const_cast<KRTypeDef*>(def));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

bool krLuaIsInstance(lua_State* L, int index, const KRTypeDef* def) {
  if (!lua_getmetatable(L, index)) return false;
  // The metatable just pushed shifts relative indices by one, so -1 becomes -2; positive and
  // pseudo-indices stay valid.
  if (!krLuaHasOwnMetatable(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushlightuserdata(L, const_cast<KRTypeDef*>(def));
  lua_rawget(L, -2);
  bool is = lua_toboolean(L, -1);
  lua_pop(L, 2);
  return is;
}

KRObject* krLuaExpectInstance(lua_State* L, int index, const KRTypeDef* def) {
  // Tables and light userdata are refused before the class test. The cast below relies on the
  // KRObject lying at the start of the userdata block.
  if (lua_type(L, index) != LUA_TUSERDATA || !krLuaIsInstance(L, index, def)) {
    luaL_error(L, "Expecting a value of type %s at position %d", def->script_name, index);
  }
  return static_cast<KRObject*>(lua_touserdata(L, index));
}

// Takes effect at the next krLuaInitFFI, which resolves these names to class records; a name that
// no listed class has resolves to null.
void krLuaSetWrapperClasses(const char* node_script_name, const char* wrapper_script_name) {
  FFI.node_script_name = node_script_name;
  FFI.wrapper_script_name = wrapper_script_name;
}

const KRTypeDef* krLuaNodeType() { return FFI.node_type; }
const KRTypeDef* krLuaWrapperType() { return FFI.wrapper_type; }

const std::vector<const KRTypeDef*>& krRegisteredTypes() { return type_registry(); }

std::vector<const KRFieldDef*> krOwnFields(const KRTypeDef* def) {
  std::vector<const KRFieldDef*> own;
  for (const KRFieldDef* field : field_def_registry()) {
    // Inherited fields are left out, as only the declaring class's name matches.
    if (strcmp(field->owner, def->name) == 0) own.push_back(field);
  }
  std::sort(own.begin(), own.end(), field_def_cmp);
  return own;
}

bool krFieldWritable(const KRFieldDef& def) { return setter_present(def); }

int krNumLiveObjects() { return FFI.num_objs; }
void krResetNumLiveObjects() { FFI.num_objs = 0; }
