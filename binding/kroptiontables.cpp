#include "binding/kroptiontables.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "base/krutil.h"
#include "binding/krargs.h"

// The registry table of the warnings given, keyed by site, function and key.
// Per process: only the key's address is used; the table is the state's.
static char warned_key;

// Edit distance with adjacent transpositions, ignoring case.
static size_t spelling_distance(const char* a, const char* b) {
  size_t n = strlen(a), m = strlen(b);
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  for (size_t i = 1; i <= n; ++i) {
    for (size_t j = 1; j <= m; ++j) {
      size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

// The candidate closest to key in spelling (case aside), or null when none
// is close enough to be a likely typo.
static const char* closest(const char* key, const std::vector<const char*>& candidates) {
  const char* best = nullptr;
  size_t best_distance = 0;
  for (const char* candidate : candidates) {
    size_t distance = spelling_distance(key, candidate);
    if (!best || distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  // Beyond a third of the key's length a suggestion is more noise than help.
  size_t allowed = std::max<size_t>(2, strlen(key) / 3);
  return best && best_distance <= allowed ? best : nullptr;
}

// "file:line: " of the innermost script function on the stack, or "".
static std::string script_site(lua_State* L) {
  lua_Debug ar;
  for (int level = 1; lua_getstack(L, level, &ar); ++level) {
    lua_getinfo(L, "Sl", &ar);
    if (ar.currentline > 0) return std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": ";
  }
  return "";
}

// Whether this site, function and key were reported before; marks them.
static bool warned_before(lua_State* L, const std::string& id) {
  lua_pushlightuserdata(L, &warned_key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, &warned_key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  lua_pushlstring(L, id.data(), id.size());
  lua_rawget(L, -2);
  bool before = lua_toboolean(L, -1);
  lua_pop(L, 1);
  if (!before) {
    lua_pushlstring(L, id.data(), id.size());
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
  return before;
}

// " (did you mean 'k'?)" for the closest candidate, or nothing.
static std::string suggestion(const char* key, const std::vector<const char*>& candidates) {
  const char* near = closest(key, candidates);
  return near ? std::string(" (did you mean '") + near + "'?)" : std::string();
}

static void warn(lua_State* L, const char* key, const char* function, const std::vector<const char*>& candidates) {
  std::string site = script_site(L);
  if (warned_before(L, site + function + '\n' + key)) return;
  krLog("%sWARNING: unknown option '%s' to %s%s", site.c_str(), key, function, suggestion(key, candidates).c_str());
}

// The string keys of the table at index; valid while it is on the stack.
static std::vector<const char*> string_keys(lua_State* L, int index) {
  std::vector<const char*> names;
  lua_pushnil(L);
  while (lua_next(L, index)) {
    if (lua_type(L, -2) == LUA_TSTRING) names.push_back(lua_tostring(L, -2));
    lua_pop(L, 1);
  }
  return names;
}

void krLuaCheckOptions(lua_State* L, int table, const char* function, std::initializer_list<const char*> known) {
  table = krLuaAbsIndex(L, table);
  lua_pushnil(L);
  while (lua_next(L, table)) {
    lua_pop(L, 1);
    if (lua_type(L, -1) != LUA_TSTRING) continue;
    const char* key = lua_tostring(L, -1);
    bool found = std::any_of(known.begin(), known.end(), [key](const char* k) { return strcmp(k, key) == 0; });
    if (!found) warn(L, key, function, std::vector<const char*>(known));
  }
}

void krLuaWarnUnknownOption(lua_State* L, int key, const char* function, int candidates,
                            bool (*accept)(lua_State* L, int value)) {
  key = krLuaAbsIndex(L, key);
  candidates = krLuaAbsIndex(L, candidates);
  // The names stay valid while they are keys of the table on the stack.
  std::vector<const char*> names;
  lua_pushnil(L);
  while (lua_next(L, candidates)) {
    if (lua_type(L, -2) == LUA_TSTRING && accept(L, lua_gettop(L))) names.push_back(lua_tostring(L, -2));
    lua_pop(L, 1);
  }
  warn(L, lua_tostring(L, key), function, names);
}

void krLuaCheckSettings(lua_State* L, int table, const char* name, int known) {
  table = krLuaAbsIndex(L, table);
  known = krLuaAbsIndex(L, known);
  lua_pushnil(L);
  while (lua_next(L, table)) {
    lua_pop(L, 1);
    if (lua_type(L, -1) != LUA_TSTRING) continue;
    lua_pushvalue(L, -1);
    lua_rawget(L, known);
    bool found = !lua_isnil(L, -1);
    lua_pop(L, 1);
    const char* key = lua_tostring(L, -1);
    if (found || warned_before(L, std::string(name) + '\n' + key)) continue;
    krLog("WARNING: unknown key '%s' in %s%s", key, name, suggestion(key, string_keys(L, known)).c_str());
  }
}
