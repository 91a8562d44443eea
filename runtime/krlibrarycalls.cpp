// Library functions are the engine's own Lua code. An error raised at one of
// their lines (an argument the game passed that the library, or an engine
// function it calls, refuses) is the game's mistake, so it is raised again at
// the game's call with the same text. Errors positioned anywhere else (in a
// game function the library called) pass on unchanged, their traceback
// recorded where they began.
#include "runtime/krlibrarycalls.h"

#include <cstring>
#include <string>
#include <vector>

#include "binding/krluacall.h"

// Per process: every state runs the same library modules.
static struct {
  // How Lua names each library module in a message: "[string \"...\"]".
  std::vector<std::string> chunk_names;
} LIBRARY;

// Left as they are: the hooks the engine calls every frame, kr.Wait, which
// yields, and the easing curves, called once per tween and step, which check
// their own argument.
static const char* const kUnwrapped[] = {
    "Render",      "Advance",     "HandleEvent", "_Setup",     "Wait",        "LinearEase", "EaseIn",
    "EaseOut",     "EaseInOut",   "BackInEase",  "BackOutEase", "ElasticEase", "BounceEase", "AccelEase",
    "DeccelEase",  "ZoomInEase",  "ZoomOutEase", "RevolveEase"};

static bool is_unwrapped(const char* name) {
  for (const char* unwrapped : kUnwrapped) {
    if (strcmp(name, unwrapped) == 0) return true;
  }
  return false;
}

void krLuaNoteLibraryChunk(lua_State* L) {
  lua_Debug ar;
  lua_pushvalue(L, -1);
  lua_getinfo(L, ">S", &ar);
  for (const std::string& known : LIBRARY.chunk_names) {
    if (known == ar.short_src) return;
  }
  LIBRARY.chunk_names.emplace_back(ar.short_src);
}

// The text after "<library chunk>:<line>: ", or null when the message does
// not start with a library position.
static const char* after_library_position(const char* message) {
  for (const std::string& chunk : LIBRARY.chunk_names) {
    if (strncmp(message, chunk.c_str(), chunk.size()) != 0 || message[chunk.size()] != ':') continue;
    const char* p = message + chunk.size() + 1;
    if (*p < '0' || *p > '9') continue;
    while (*p >= '0' && *p <= '9') ++p;
    if (p[0] == ':' && p[1] == ' ') return p + 2;
  }
  return nullptr;
}

static int call_for_the_game(lua_State* L) {
  int nargs = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  if (krLuaPCall(L, nargs, LUA_MULTRET) == 0) return lua_gettop(L);
  const char* message = lua_type(L, -1) == LUA_TSTRING ? after_library_position(lua_tostring(L, -1)) : nullptr;
  if (message) {
    luaL_where(L, 1);
    lua_pushstring(L, message);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

void krLuaPushKrCopy(lua_State* L) {
  lua_newtable(L);
  lua_getglobal(L, "kr");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, -5);
  }
  lua_pop(L, 1);
}

// With (name, function) on top of the stack, left there: sets kr[name] to
// the function's wrapped form and notes function -> wrapped in wrapped.
static void wrap_value(lua_State* L, int kr, int wrapped) {
  lua_pushvalue(L, -1);
  lua_pushcclosure(L, call_for_the_game, 1);
  lua_pushvalue(L, -2);
  lua_pushvalue(L, -2);
  lua_rawset(L, wrapped);
  lua_pushvalue(L, -3);
  lua_insert(L, -2);
  lua_rawset(L, kr);
}

void krLuaWrapNewLibraryFunctions(lua_State* L, int before, int wrapped) {
  lua_getglobal(L, "kr");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  int kr = lua_gettop(L);
  std::vector<std::string> names;
  lua_pushnil(L);
  while (lua_next(L, kr)) {
    bool library_function = lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1) && !lua_iscfunction(L, -1);
    if (library_function && !is_unwrapped(lua_tostring(L, -2))) {
      lua_pushvalue(L, -2);
      lua_rawget(L, before);
      if (!lua_rawequal(L, -1, -2)) names.emplace_back(lua_tostring(L, -3));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  for (const std::string& name : names) {
    lua_pushstring(L, name.c_str());
    lua_pushvalue(L, -1);
    lua_rawget(L, kr);
    wrap_value(L, kr, wrapped);
    lua_pop(L, 2);
  }
  lua_pop(L, 1);
}

void krLuaWrapLibraryMethods(lua_State* L, int wrapped) {
  lua_getglobal(L, "kr_metatables");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  int metatables = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, metatables)) {
    if (lua_istable(L, -1)) {
      int methods = lua_gettop(L);
      lua_pushnil(L);
      while (lua_next(L, methods)) {
        lua_rawget(L, wrapped);
        if (!lua_isnil(L, -1)) {
          lua_pushvalue(L, -2);
          lua_insert(L, -2);
          lua_rawset(L, methods);
        } else {
          lua_pop(L, 1);
        }
      }
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}
