/*
 * Flattens the live scene and the script's state table into one sorted map of path to text, and
 * hashes that map. krLuaSnapshot walks the nodes from kr.root first, reading fields through the
 * descriptors in their metatables, then hands kr.state to a StateWalker. Both walks recurse on the
 * Lua stack and must leave it balanced, because callers up the recursion hold absolute indices
 * into it. Texts are built so that equal values read the same from run to run, which the hash
 * depends on.
 */
#include "runtime/krsnapshot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "binding/krffi.h"
#include "binding/krobject.h"
#include "scene/krscene.h"

// Deeper tables are cut off: a path this long is no use to read.
static const int kMaxDepth = 64;

// 17 significant digits tell any two doubles apart, so 0.1 reads 0.10000000000000001 and the
// smallest drift shows.
static std::string number_text(lua_Number value) {
  char text[40];
  snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
  return text;
}

// Nine digits are enough to tell any two floats apart; 17 would only print the tail of the
// widening to double.
static std::string float_text(float value) {
  char text[40];
  snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// Takes the length because a Lua string may hold zero bytes.
static std::string quoted(const char* text, size_t length) { return "\"" + std::string(text, length) + "\""; }

// Decides how a string key reads in a path: "hp" gives .hp, while "2x" gives ["2x"]. The casts
// matter because isdigit and isalnum are undefined for negative char values.
static bool is_identifier(const std::string& key) {
  if (key.empty() || isdigit(static_cast<unsigned char>(key[0]))) return false;
  return std::all_of(key.begin(), key.end(), [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// --- kr.state ---

namespace {
struct TableKey {
  int type;
  std::string text;  // how the key reads in a path
  // Keys sort by Lua type, then as text, so [10] comes before [2]. The order only has to be the
  // same each time, not numeric.
  bool operator<(const TableKey& other) const { return type != other.type ? type < other.type : text < other.text; }
};

class StateWalker {
 public:
  // The table of seen tables stays on the stack at seen_ for the walker's whole life, and the
  // destructor takes it out from wherever it lies.
  StateWalker(lua_State* L, KRSnapshot* out) : L(L), out_(out) { lua_newtable(L); seen_ = lua_gettop(L); }
  ~StateWalker() { lua_remove(L, seen_); }

  void walk(int index, const std::string& path, int depth);

 private:
  std::vector<std::pair<TableKey, int>> sorted_keys(int table);

  lua_State* L;
  KRSnapshot* out_;
  int seen_;  // table -> the path where it was first met
};
}  // namespace

// The table's keys, sorted, each with its slot in the array of keys that
// this leaves on the stack. Keys whose reading would not be the same text
// from run to run (tables, functions) are left out.
std::vector<std::pair<TableKey, int>> StateWalker::sorted_keys(int table) {
  std::vector<std::pair<TableKey, int>> keys;
  lua_newtable(L);
  int slots = lua_gettop(L);
  int slot = 0;
  lua_pushnil(L);
  while (lua_next(L, table)) {
    // Drops the value and stores a copy of the key; the key itself must stay on top for the next
    // lua_next.
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_rawseti(L, slots, ++slot);
    switch (lua_type(L, -1)) {
      case LUA_TSTRING: {
        size_t length;
        const char* text = lua_tolstring(L, -1, &length);
        std::string key(text, length);
        keys.push_back({{LUA_TSTRING, is_identifier(key) ? "." + key : "[" + quoted(text, length) + "]"}, slot});
        break;
      }
      case LUA_TNUMBER:
        keys.push_back({{LUA_TNUMBER, "[" + number_text(lua_tonumber(L, -1)) + "]"}, slot});
        break;
      case LUA_TBOOLEAN:
        keys.push_back({{LUA_TBOOLEAN, lua_toboolean(L, -1) ? "[true]" : "[false]"}, slot});
        break;
    }
  }
  // lua_next's order may differ between runs, and a shared table is written out only under the
  // path that meets it first, so the visiting order has to be fixed.
  std::sort(keys.begin(), keys.end());
  return keys;
}

void StateWalker::walk(int index, const std::string& path, int depth) {
  // Makes the index absolute, since the pushes below would shift a negative one: with five values
  // on the stack, -1 becomes 5.
  index = index < 0 ? lua_gettop(L) + index + 1 : index;
  switch (lua_type(L, index)) {
    case LUA_TNIL:
      return;
    case LUA_TBOOLEAN:
      (*out_)[path] = lua_toboolean(L, index) ? "true" : "false";
      return;
    case LUA_TNUMBER:
      (*out_)[path] = number_text(lua_tonumber(L, index));
      return;
    case LUA_TSTRING: {
      size_t length;
      const char* text = lua_tolstring(L, index, &length);
      (*out_)[path] = quoted(text, length);
      return;
    }
    case LUA_TTABLE:
      break;
    // Functions, userdata and threads give only their type name; an address would change from run
    // to run.
    default:
      (*out_)[path] = luaL_typename(L, index);
      return;
  }
  // A table met before is named, not walked again, which also ends cycles. If kr.state.a and
  // kr.state.b hold the same table, b reads "the table at kr.state.a".
  lua_pushvalue(L, index);
  lua_rawget(L, seen_);
  if (lua_isstring(L, -1)) {
    (*out_)[path] = std::string("the table at ") + lua_tostring(L, -1);
    lua_pop(L, 1);
    return;
  }
  lua_pop(L, 1);
  // Returns before the table is marked as seen, so a shorter path to it can still write it out in
  // full.
  if (depth >= kMaxDepth) {
    (*out_)[path] = "a table nested too deep";
    return;
  }
  lua_pushvalue(L, index);
  lua_pushstring(L, path.c_str());
  lua_rawset(L, seen_);
  std::vector<std::pair<TableKey, int>> keys = sorted_keys(index);
  int slots = lua_gettop(L);
  if (keys.empty()) (*out_)[path] = "{}";
  for (const auto& key : keys) {
    // Looks the value up by the original key, not its text, and raw, so no metamethod runs. Number
    // 1 and string "1" stay apart as [1] and ["1"].
    lua_rawgeti(L, slots, key.second);
    lua_rawget(L, index);
    walk(-1, path + key.first.text, depth + 1);
    lua_pop(L, 1);
  }
  // Drops the array of keys that sorted_keys left.
  lua_pop(L, 1);
}

// --- the scene ---

// The text of one data field of the object at index, whose metatable is at
// mt; false for fields that are not plain values.
static bool field_text(lua_State* L, int index, int mt, const KRFieldInfo* info, std::string* text) {
  KRObject* object = static_cast<KRObject*>(lua_touserdata(L, index));
  switch (info->kind) {
    case KR_FIELD_FLOAT:
      *text = float_text(info->getter.as_float(object));
      return true;
    case KR_FIELD_INT:
      *text = std::to_string(info->getter.as_int(object));
      return true;
    case KR_FIELD_BOOL:
      *text = info->getter.as_bool(object) ? "true" : "false";
      return true;
    case KR_FIELD_ENUM: {
      int value = info->getter.as_int(object);
      *text = std::to_string(value);
      // The metatable may hold a table of value names under the descriptor's address. Lua arrays
      // start at 1, so value 0 is named in slot 1; without a name the number stays.
      lua_pushlightuserdata(L, const_cast<KRFieldInfo*>(info));
      lua_rawget(L, mt);
      if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, value + 1);
        if (lua_isstring(L, -1)) *text = lua_tostring(L, -1);
        lua_pop(L, 1);
      }
      lua_pop(L, 1);
      return true;
    }
    case KR_FIELD_STRING: {
      std::string_view value = info->getter.as_string(object);
      *text = value.data() ? quoted(value.data(), value.size()) : "nil";
      return true;
    }
    default:
      return false;
  }
}

// Adds the fields of the node at index and, below its path, its children's.
static void walk_node(lua_State* L, int index, const std::string& path, KRSnapshot* out) {
  index = index < 0 ? lua_gettop(L) + index + 1 : index;
  if (!lua_getmetatable(L, index)) return;
  int mt = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, mt)) {
    std::string text;
    // The key's type is tested before lua_tostring, which would turn a number key into a string in
    // place and confuse lua_next.
    if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TLIGHTUSERDATA &&
        field_text(L, index, mt, static_cast<const KRFieldInfo*>(lua_touserdata(L, -1)), &text)) {
      (*out)[path + "." + lua_tostring(L, -2)] = text;
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  if (!kr_is_KRSceneNode(L, index)) return;
  const std::vector<KRSceneNode*> children = krChildrenOf(static_cast<KRSceneNode*>(lua_touserdata(L, index)));
  for (size_t i = 0; i < children.size(); ++i) {
    // A child that cannot be pushed is skipped but still counts, so its siblings keep their
    // position numbers.
    if (!krLuaPushObject(L, children[i])) continue;
    std::string name = "?";
    if (lua_getmetatable(L, -1)) {
      lua_getfield(L, -1, "type");
      if (lua_isstring(L, -1)) name = lua_tostring(L, -1);
      lua_pop(L, 2);
    }
    walk_node(L, -1, path + "/" + std::to_string(i + 1) + ":" + name, out);
    lua_pop(L, 1);
  }
}

KRSnapshot krLuaSnapshot(lua_State* L) {
  KRSnapshot snapshot;
  lua_getglobal(L, "kr");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return snapshot;
  }
  lua_getfield(L, -1, "root");
  if (lua_type(L, -1) == LUA_TUSERDATA) walk_node(L, -1, "kr.root", &snapshot);
  lua_pop(L, 1);
  {
    // The block ends the walker, and so removes its table, before kr is popped. Inside it the
    // walker's table is on top, which puts kr at -2.
    StateWalker walker(L, &snapshot);
    lua_getfield(L, -2, "state");
    walker.walk(-1, "kr.state", 0);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return snapshot;
}

uint64_t krSnapshotHash(const KRSnapshot& snapshot) {
  uint64_t hash = 14695981039346656037ull;
  auto add = [&hash](const std::string& text) {
    for (unsigned char c : text) {
      hash ^= c;
      hash *= 1099511628211ull;
    }
    // Closes each text with an extra byte, so that "ab" then "c" does not hash like "a" then "bc".
    hash ^= 0xff;
    hash *= 1099511628211ull;
  };
  for (const auto& entry : snapshot) {
    add(entry.first);
    add(entry.second);
  }
  return hash;
}
