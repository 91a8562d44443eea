// The engine's description of itself. Classes and functions come from the
// binding's registry; what the library adds is seen by comparing the script
// state before and after each library module runs. Everything is gathered
// into one Lua table and written with the engine's own kr.ToJSON.
#include "runtime/krapi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/krutil.h"
#include "binding/krffi.h"
#include "binding/krfunctions.h"
#include "binding/krluacall.h"
#include "runtime/krlibraries.h"
#include "runtime/krlua.h"
#include "runtime/krluamodules.h"
#include "scene/krevent.h"

using Names = std::vector<std::string>;

namespace {
// What one library module changed, found by comparing the snapshots taken before and after it ran.
// A replaced entry counts as an addition too; a removed one does not show, because the comparison
// walks the keys of the later snapshot.
struct ModuleAdditions {
  std::string name;
  Names functions;  // of kr
  Names values;     // of kr, other than functions
  Names globals;    // global names, and "table.clone" for standard tables
  std::vector<std::pair<std::string, std::string>> methods;  // class, method
};
}  // namespace

// The standard tables the library may add functions to.
static const char* const kStandardTables[] = {"table", "string", "math", "os", "io", "coroutine", "debug"};

// The configuration key a game must set: kr._Setup refuses to run without it.
static const char kRequiredConfigKey[] = "short_name";

// Indexed by a field's kind, so the order must follow the KR_FIELD_ constants.
static const char* const kKindNames[] = {"float", "int", "bool", "enum", "string", "object", "method"};

// --- tables on the stack ---

static int absolute(lua_State* L, int index) {
  // Turns an index counted from the top into a fixed one, which still names the same slot after
  // more pushes: with 5 values on the stack, -2 becomes 4. Pseudo-indices such as LUA_GLOBALSINDEX
  // lie at or below LUA_REGISTRYINDEX and pass through unchanged.
  return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

// The value is pushed before the field is set, so table must be an absolute index, here and in
// set_bool.
static void set_string(lua_State* L, int table, const char* key, const std::string& value) {
  lua_pushstring(L, value.c_str());
  lua_setfield(L, table, key);
}

static void set_bool(lua_State* L, int table, const char* key, bool value) {
  lua_pushboolean(L, value);
  lua_setfield(L, table, key);
}

// Appends the value on top of the stack to the array at index.
static void append(lua_State* L, int array) {
  // A relative array index counts with the value still on the stack, so -2 is the table right
  // below it. An array of 3 entries gets the value at 4, and the value is popped.
  lua_rawseti(L, array, static_cast<int>(lua_objlen(L, array)) + 1);
}

static void push_names(lua_State* L, const Names& names) {
  lua_createtable(L, static_cast<int>(names.size()), 0);
  for (size_t i = 0; i < names.size(); ++i) {
    lua_pushstring(L, names[i].c_str());
    // Lua arrays start at 1, hence i + 1; an empty list still leaves an empty table on the stack.
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
}

// The string keys of the table at index, sorted.
static Names keys_of(lua_State* L, int table) {
  table = absolute(L, table);
  Names keys;
  if (!lua_istable(L, table)) return keys;
  lua_pushnil(L);
  while (lua_next(L, table)) {
    // Pops the value but leaves the key, which lua_next needs to find the following entry.
    lua_pop(L, 1);
    // The type is tested first because lua_tostring would change a number key into a string in
    // place and so confuse lua_next.
    if (lua_type(L, -1) == LUA_TSTRING) keys.push_back(lua_tostring(L, -1));
  }
  // Makes the output independent of hash order; the binary search in engine_globals also relies on
  // it.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Pushes table[key] without metamethods.
static void push_raw(lua_State* L, int table, const std::string& key) {
  table = absolute(L, table);
  lua_pushstring(L, key.c_str());
  // lua_rawget does not check its target, so the index must hold a real table.
  lua_rawget(L, table);
}

// Pushes a new record naming table[key] and giving its Lua type; returns the
// record's index.
static int push_value_record(lua_State* L, int table, const std::string& key) {
  // Fixed before the record is pushed, since that push would shift a relative index.
  table = absolute(L, table);
  lua_newtable(L);
  int record = lua_gettop(L);
  set_string(L, record, "name", key);
  push_raw(L, table, key);
  set_string(L, record, "type", luaL_typename(L, -1));
  lua_pop(L, 1);
  return record;
}

// A shallow copy of the table at index; an empty table for anything else.
static void push_copy(lua_State* L, int table) {
  table = absolute(L, table);
  lua_newtable(L);
  // A table that does not exist thus compares as an empty one, and callers need no nil case.
  if (!lua_istable(L, table)) return;
  lua_pushnil(L);
  while (lua_next(L, table)) {
    // rawset consumes a key and a value, yet lua_next needs the key again. So key, value becomes
    // key, key, value, and the lower key survives.
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, -4);
  }
}

// Keys of now whose value is not the one in before.
static Names changed_keys(lua_State* L, int now, int before) {
  now = absolute(L, now);
  before = absolute(L, before);
  Names changed;
  // Compares tables and functions by identity: a function defined again is reported even if its
  // text is the same, while a table altered in place is not.
  for (const std::string& key : keys_of(L, now)) {
    push_raw(L, now, key);
    push_raw(L, before, key);
    if (!lua_rawequal(L, -1, -2)) changed.push_back(key);
    lua_pop(L, 2);
  }
  return changed;
}

// --- snapshots of what scripts can reach ---

// Pushes {kr = ..., globals = ..., standard = {table = ...}, classes = {["kr.Layer"] = ...}},
// each a shallow copy.
static void push_snapshot(lua_State* L) {
  lua_newtable(L);
  int snapshot = lua_gettop(L);
  lua_getglobal(L, "kr");
  // A copy is needed because library modules add to this same table; a mere reference would show
  // the later additions in the earlier snapshot as well.
  push_copy(L, -1);
  lua_setfield(L, snapshot, "kr");
  lua_pop(L, 1);
  push_copy(L, LUA_GLOBALSINDEX);
  lua_setfield(L, snapshot, "globals");
  lua_newtable(L);
  for (const char* name : kStandardTables) {
    lua_getglobal(L, name);
    push_copy(L, -1);
    // The stack holds the standard tables' copy, the live table and its copy, so -3 is the outer
    // one.
    lua_setfield(L, -3, name);
    lua_pop(L, 1);
  }
  lua_setfield(L, snapshot, "standard");
  lua_newtable(L);
  for (const KRTypeDef* def : krRegisteredTypes()) {
    krLuaPushMetatable(L, def);
    push_copy(L, -1);
    lua_setfield(L, -3, def->script_name);
    lua_pop(L, 1);
  }
  lua_setfield(L, snapshot, "classes");
}

// Pushes snapshot[a][b] (b may be null).
static void push_part(lua_State* L, int snapshot, const char* a, const char* b = nullptr) {
  lua_getfield(L, snapshot, a);
  if (b) {
    lua_getfield(L, -1, b);
    // Takes out the table in between, so that one value is left on the stack with or without b.
    lua_remove(L, -2);
  }
}

// Both snapshots must be given by absolute index, since parts are pushed above them throughout.
// Each block pops what it pushed, so the stack ends as it began.
static ModuleAdditions compare(lua_State* L, const char* module, int before, int after) {
  ModuleAdditions added;
  added.name = module;
  push_part(L, after, "kr");
  push_part(L, before, "kr");
  // The later table was pushed first and is at -2, the earlier one at -1, matching the now, before
  // order of changed_keys.
  for (const std::string& key : changed_keys(L, -2, -1)) {
    push_raw(L, -2, key);
    (lua_isfunction(L, -1) ? added.functions : added.values).push_back(key);
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
  push_part(L, after, "globals");
  push_part(L, before, "globals");
  added.globals = changed_keys(L, -2, -1);
  lua_pop(L, 2);
  // These need their own pass: a function added to table leaves the global named table the same
  // value, so the comparison of globals above does not notice it.
  for (const char* table : kStandardTables) {
    push_part(L, after, "standard", table);
    push_part(L, before, "standard", table);
    for (const std::string& key : changed_keys(L, -2, -1)) added.globals.push_back(std::string(table) + "." + key);
    lua_pop(L, 2);
  }
  for (const KRTypeDef* def : krRegisteredTypes()) {
    push_part(L, after, "classes", def->script_name);
    push_part(L, before, "classes", def->script_name);
    if (def->parent_script_name) {
      // The parent is taken from the later snapshot, so a method that this module gave to parent
      // and child alike is recognised as shared.
      push_part(L, after, "classes", def->parent_script_name);
    } else {
      // Stands in for the parent of a root class, so the lookups in the loop work the same way and
      // find nil.
      lua_newtable(L);
    }
    for (const std::string& key : changed_keys(L, -3, -2)) {
      push_raw(L, -3, key);
      // The value just pushed moved the parent from -1 to -2. After this line the class's value is
      // at -2 and the parent's at -1; a method the class replaces with its own function differs
      // from the parent's and is listed.
      push_raw(L, -2, key);
      // A method the parent has too is documented on the parent.
      if (lua_isfunction(L, -2) && !lua_rawequal(L, -1, -2)) added.methods.emplace_back(def->script_name, key);
      lua_pop(L, 2);
    }
    lua_pop(L, 3);
  }
  return added;
}

// The global names of a plain Lua state with the standard libraries.
static Names standard_globals() {
  // A throwaway state tells which names this Lua defines by itself, so no list has to be kept by
  // hand. The names are copied into strings and outlive lua_close.
  lua_State* plain = luaL_newstate();
  luaL_openlibs(plain);
  Names names = keys_of(plain, LUA_GLOBALSINDEX);
  lua_close(plain);
  return names;
}

// --- the description ---

static const KRTypeDef* type_by_engine_name(const char* name) {
  for (const KRTypeDef* def : krRegisteredTypes()) {
    // One side is made a std::string so that the text is compared and not the two addresses.
    if (std::string(def->name) == name) return def;
  }
  return nullptr;
}

static void push_field(lua_State* L, const KRFieldDef& field) {
  lua_newtable(L);
  int record = lua_gettop(L);
  set_string(L, record, "name", field.name);
  set_string(L, record, "kind", kKindNames[field.kind]);
  set_bool(L, record, "read_only", !krFieldWritable(field));
  if (field.kind == KR_FIELD_ENUM) {
    Names names;
    // Stops at the entry without a name; a field with no enum_values at all gets an empty list.
    for (const KREnumName* v = field.enum_values; v && v->name; ++v) names.push_back(v->name);
    push_names(L, names);
    lua_setfield(L, record, "enum");
  }
  if (field.kind == KR_FIELD_OBJECT) {
    // value_type holds an engine name while scripts know the class by its script name. A field
    // without a type, or with one that is not registered, is described as kr.Object.
    const KRTypeDef* accepted = field.value_type ? type_by_engine_name(field.value_type) : nullptr;
    set_string(L, record, "class", accepted ? accepted->script_name : "kr.Object");
  }
}

// The name under which kr holds the value at index (a method copied from a
// kr function), or "" when it holds it under none.
static std::string kr_name_of(lua_State* L, int value) {
  // Must come before kr is pushed, or -1 would then mean kr itself.
  value = absolute(L, value);
  lua_getglobal(L, "kr");
  for (const std::string& key : keys_of(L, -1)) {
    push_raw(L, -1, key);
    bool same = lua_rawequal(L, -1, value);
    lua_pop(L, 1);
    if (same) {
      lua_pop(L, 1);
      // The keys are sorted, so if kr holds the value under two names, the one that sorts first is
      // returned.
      return key;
    }
  }
  lua_pop(L, 1);
  return "";
}

static void push_class(lua_State* L, const KRTypeDef* def, const std::vector<ModuleAdditions>& modules) {
  lua_newtable(L);
  int record = lua_gettop(L);
  set_string(L, record, "name", def->script_name);
  set_string(L, record, "engine_name", def->name);
  if (def->parent_script_name) set_string(L, record, "parent", def->parent_script_name);
  lua_newtable(L);
  int fields = lua_gettop(L);
  Names methods;
  for (const KRFieldDef* field : krOwnFields(def)) {
    if (field->kind == KR_FIELD_METHOD) {
      // A constructor is reported through custom_constructor below and not as a method.
      if (std::string(field->name) != "new") methods.push_back(field->name);
      continue;
    }
    push_field(L, *field);
    append(L, fields);
  }
  lua_setfield(L, record, "fields");
  push_names(L, methods);
  lua_setfield(L, record, "methods");

  krLuaPushMetatable(L, def);
  int own_mt = lua_gettop(L);
  lua_newtable(L);
  int library_methods = lua_gettop(L);
  for (const ModuleAdditions& module : modules) {
    for (const auto& [owner, name] : module.methods) {
      if (owner != def->script_name) continue;
      lua_newtable(L);
      set_string(L, lua_gettop(L), "name", name);
      set_string(L, lua_gettop(L), "module", module.name);
      // Looks in the live metatable and not in a snapshot, so the function name given is the one
      // that fits the method after the whole library has run.
      push_raw(L, own_mt, name);
      std::string same = kr_name_of(L, lua_gettop(L));
      lua_pop(L, 1);
      if (!same.empty()) set_string(L, lua_gettop(L), "function", same);
      // The method's value has been popped, so the new record is on top again, where append
      // expects it.
      append(L, library_methods);
    }
  }
  lua_setfield(L, record, "library_methods");
  lua_pop(L, 1);

  // The positional order is what set-up left in the metatable's array part.
  krLuaPushMetatable(L, def);
  int mt = lua_gettop(L);
  lua_newtable(L);
  for (int i = 1;; ++i) {
    // Reads positions 1, 2, 3 and so on up to the first nil, so a gap would end the list early.
    lua_rawgeti(L, mt, i);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      break;
    }
    lua_rawseti(L, -2, i);
  }
  lua_setfield(L, record, "constructor");
  lua_getfield(L, mt, "new");
  set_bool(L, record, "custom_constructor", lua_isfunction(L, -1));
  // Drops the value of new and the metatable, leaving the class record on top for push_classes.
  lua_pop(L, 2);
}

static void push_classes(lua_State* L, const std::vector<ModuleAdditions>& modules) {
  // Sorting works on a copy, so the registry keeps its own order, in which parents come before
  // their children.
  std::vector<const KRTypeDef*> types = krRegisteredTypes();
  std::sort(types.begin(), types.end(), [](const KRTypeDef* a, const KRTypeDef* b) {
    return std::string(a->script_name) < b->script_name;
  });
  lua_newtable(L);
  for (const KRTypeDef* def : types) {
    push_class(L, def, modules);
    append(L, -2);
  }
}

// Engine functions by position, then each module's; a module that replaces
// an engine function is named on the engine's entry.
static void push_functions(lua_State* L, const std::vector<ModuleAdditions>& modules) {
  lua_newtable(L);
  int list = lua_gettop(L);
  lua_newtable(L);
  int by_name = lua_gettop(L);
  for (const KRFunctionDef& def : krLuaFunctionTable()) {
    lua_newtable(L);
    set_string(L, lua_gettop(L), "name", def.name);
    lua_pushinteger(L, def.position);
    lua_setfield(L, -2, "position");
    // The list and by_name share one record, so a module name set later through by_name appears in
    // the list as well.
    lua_pushvalue(L, -1);
    lua_setfield(L, by_name, def.name);
    append(L, list);
  }
  for (const ModuleAdditions& module : modules) {
    for (const std::string& name : module.functions) {
      lua_getfield(L, by_name, name.c_str());
      bool engine = !lua_isnil(L, -1);
      // Not an engine function: it gets a record of its own, without a position.
      if (!engine) {
        lua_pop(L, 1);
        lua_newtable(L);
        set_string(L, lua_gettop(L), "name", name);
      }
      // For an engine function that several modules replace, the last one's name stays.
      set_string(L, lua_gettop(L), "module", module.name);
      if (engine) {
        // The record is already in the list, so just this extra reference to it is dropped.
        lua_pop(L, 1);
      } else {
        append(L, list);
      }
    }
  }
  // Removes by_name and leaves the list as the result.
  lua_pop(L, 1);
}

static void push_modules(lua_State* L, const std::vector<ModuleAdditions>& modules) {
  lua_newtable(L);
  // Keeps the order of the vector, which is the order in which the modules ran.
  for (const ModuleAdditions& module : modules) {
    lua_newtable(L);
    int record = lua_gettop(L);
    set_string(L, record, "name", module.name);
    push_names(L, module.functions);
    lua_setfield(L, record, "functions");
    push_names(L, module.values);
    lua_setfield(L, record, "values");
    push_names(L, module.globals);
    lua_setfield(L, record, "globals");
    lua_newtable(L);
    for (const auto& [owner, name] : module.methods) {
      lua_newtable(L);
      set_string(L, lua_gettop(L), "class", owner);
      set_string(L, lua_gettop(L), "name", name);
      append(L, -2);
    }
    lua_setfield(L, record, "methods");
    append(L, -2);
  }
}

// kr values that are neither functions nor classes, each with its Lua type
// and the module that set it (none for the engine's own).
static void push_values(lua_State* L, const std::vector<ModuleAdditions>& modules) {
  lua_newtable(L);
  int list = lua_gettop(L);
  lua_getglobal(L, "kr");
  int kr = lua_gettop(L);
  lua_getglobal(L, "kr_metatables");
  int metatables = lua_gettop(L);
  for (const std::string& key : keys_of(L, kr)) {
    push_raw(L, kr, key);
    bool value = !lua_isfunction(L, -1);
    lua_pop(L, 1);
    // Classes are told apart by their full name in kr_metatables: the key Layer is looked up as
    // kr.Layer.
    lua_getfield(L, metatables, ("kr." + key).c_str());
    bool is_class = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!value || is_class) continue;
    int record = push_value_record(L, kr, key);
    for (const ModuleAdditions& module : modules) {
      // The search goes on after a match, so the last module that set the value is the one named.
      if (std::find(module.values.begin(), module.values.end(), key) != module.values.end()) {
        set_string(L, record, "module", module.name);
      }
    }
    append(L, list);
  }
  lua_pop(L, 2);
}

// The configuration keys: the library's defaults, the key the game must set,
// and the keys kr._Setup derives from the others.
static void push_config(lua_State* L) {
  lua_newtable(L);
  int list = lua_gettop(L);
  lua_getglobal(L, "kr");
  lua_getfield(L, -1, "config");
  int config = lua_gettop(L);
  // Copied before kr._Setup runs, because the comparison below needs the configuration as the
  // library left it. A key found later but absent from this copy has no default.
  push_copy(L, config);
  int defaults = lua_gettop(L);
  lua_pushstring(L, "api");
  // Lets kr._Setup run. The text does not matter, as the record made for this key gives its type
  // and not its value.
  lua_setfield(L, config, kRequiredConfigKey);
  // kr was pushed right before config, so it sits one slot below.
  lua_getfield(L, config - 1, "_Setup");
  krLuaCallProtected(L, 0, 0);
  for (const std::string& key : keys_of(L, config)) {
    int record = push_value_record(L, config, key);
    push_raw(L, defaults, key);
    if (!lua_isnil(L, -1)) {
      // Takes the default off the stack, so that the record is on top for append in both branches.
      lua_setfield(L, record, "default");
    } else {
      lua_pop(L, 1);
      // Of the keys without a default, the one set above must come from the game; the others
      // appeared while kr._Setup ran.
      set_bool(L, record, key == kRequiredConfigKey ? "required" : "derived", true);
    }
    append(L, list);
  }
  // Drops kr, config and the defaults in one step and leaves the list on top.
  lua_settop(L, list);
}

// The event names, and the fields every event object carries.
static void push_events(lua_State* L) {
  const KRTypeDef* event_type = KRClassOf<KREvent>::type();
  lua_newtable(L);
  set_string(L, lua_gettop(L), "class", event_type->script_name);
  Names names;
  // The array has no count; an entry with a null name ends it, as in kr_key_names.
  for (const KREnumName* code = kr_event_code_names; code->name; ++code) names.push_back(code->name);
  push_names(L, names);
  lua_setfield(L, -2, "names");
  Names fields;
  for (const KRFieldDef* field : krOwnFields(event_type)) fields.push_back(field->name);
  push_names(L, fields);
  lua_setfield(L, -2, "fields");
}

static void push_keys(lua_State* L) {
  Names names;
  for (const KREnumName* key = kr_key_names; key->name; ++key) names.push_back(key->name);
  push_names(L, names);
}

static void push_namespaces(lua_State* L) {
  Names names;
  for (const KRTypeDef* def : krRegisteredTypes()) {
    std::string name = def->script_name;
    // Cuts at the first dot: kr.Layer gives kr. Without a dot, find returns npos and the whole
    // name is kept.
    names.push_back(name.substr(0, name.find('.')));
  }
  std::sort(names.begin(), names.end());
  // std::unique drops equal neighbours only, which is why the names are sorted first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  push_names(L, names);
}

// Global names the engine defines before the library runs.
static Names engine_globals(lua_State* L, int snapshot, const Names& namespaces) {
  Names standard = standard_globals();
  Names names;
  // Uses the given snapshot and not the live globals; krPrintAPI passes the one taken first, so
  // names that library modules define afterwards are left out.
  push_part(L, snapshot, "globals");
  for (const std::string& key : keys_of(L, -1)) {
    bool known = std::binary_search(standard.begin(), standard.end(), key) ||
                 std::find(namespaces.begin(), namespaces.end(), key) != namespaces.end();
    if (!known) names.push_back(key);
  }
  lua_pop(L, 1);
  return names;
}

static void set_count(lua_State* L, int table, const char* key, int count) {
  lua_pushinteger(L, count);
  lua_setfield(L, table, key);
}

static std::string describe(lua_State* L, int engine_snapshot, const std::vector<ModuleAdditions>& modules) {
  lua_newtable(L);
  int api = lua_gettop(L);
  push_functions(L, modules);
  // Must be read before lua_setfield pops the list. It counts the entries added by modules too.
  int num_functions = static_cast<int>(lua_objlen(L, -1));
  lua_setfield(L, api, "functions");
  push_classes(L, modules);
  lua_setfield(L, api, "classes");
  push_modules(L, modules);
  lua_setfield(L, api, "modules");
  push_namespaces(L);
  Names namespaces;
  for (size_t i = 1; i <= lua_objlen(L, -1); ++i) {
    lua_rawgeti(L, -1, static_cast<int>(i));
    namespaces.push_back(lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  lua_setfield(L, api, "namespaces");
  push_names(L, engine_globals(L, engine_snapshot, namespaces));
  lua_setfield(L, api, "globals");
  push_config(L);
  lua_setfield(L, api, "config");
  // Comes after push_config, which runs kr._Setup, and before push_values, which reads the live kr
  // table. Whatever either call puts into kr is therefore described.
  krLuaPublishViewport(L);
  push_values(L, modules);
  lua_setfield(L, api, "values");
  push_events(L);
  lua_setfield(L, api, "events");
  push_keys(L);
  lua_setfield(L, api, "keys");
  lua_newtable(L);
  set_count(L, lua_gettop(L), "functions", num_functions);
  set_count(L, lua_gettop(L), "classes", static_cast<int>(krRegisteredTypes().size()));
  lua_setfield(L, api, "counts");

  lua_getglobal(L, "kr");
  lua_getfield(L, -1, "ToJSON");
  lua_pushvalue(L, api);
  krLuaCallProtected(L, 1, 1);
  // Copied at once, because the characters belong to the Lua string that the next line takes off
  // the stack. ToJSON has to return a string, as a null pointer may not go into std::string.
  std::string json = lua_tostring(L, -1);
  // Removes the api table and what lies above it, so the stack is as it was on entry.
  lua_settop(L, api - 1);
  return json;
}

int krPrintAPI() {
  std::vector<ModuleAdditions> modules;
  int previous_ref = LUA_NOREF;
  int engine_ref = LUA_NOREF;
  const KRLuaModule* previous = nullptr;
  // Each call closes the module named in the call before it. With modules A and B, the first call
  // stores a snapshot, the second compares with it and books the changes to A, and a third does
  // the same for B; a module is thus reported only if another call follows it.
  krLuaSetupLibrary([&](lua_State* L, const KRLuaModule* next) {
    push_snapshot(L);
    if (previous) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, previous_ref);
      // The earlier snapshot was just fetched and is on top; the new one lies below it.
      modules.push_back(compare(L, previous->name, lua_gettop(L), lua_gettop(L) - 1));
      lua_pop(L, 1);
    }
    // The first snapshot is spared, because previous_ref still equals engine_ref when the second
    // call comes; describe needs it at the end. On the first call both are LUA_NOREF and there is
    // nothing to release.
    if (previous_ref != engine_ref) luaL_unref(L, LUA_REGISTRYINDEX, previous_ref);
    // Kept in the registry and not on the stack, so the stack is level again while the library
    // goes on; luaL_ref pops the snapshot.
    previous_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    if (engine_ref == LUA_NOREF) engine_ref = previous_ref;
    previous = next;
  });
  lua_State* L = krLuaState();
  lua_rawgeti(L, LUA_REGISTRYINDEX, engine_ref);
  std::string json = describe(L, lua_gettop(L), modules);
  lua_pop(L, 1);
  // The text is a C++ string by now, so the state can go before it is written.
  krLuaTeardown();
  fwrite(json.data(), 1, json.size(), stdout);
  fputc('\n', stdout);
  // Output is buffered, so a failed write, for instance on a full disk, may show up only here and
  // must reach the exit status.
  return fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
