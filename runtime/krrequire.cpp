// require finds the game's own modules first: a loader placed right after
// package.preload looks for name.lua and name/init.lua in the game, so the
// working directory never decides which file a game gets.
#include "runtime/krrequire.h"

#include <string>

#include "base/krresource.h"
#include "binding/krbarrier.h"
#include "runtime/krluaload.h"

// "a.b" names the file a/b.lua, as Lua's own searchers read it.
static std::string module_file(const char* name) {
  std::string file = name;
  for (char& c : file) {
    if (c == '.') c = '/';
  }
  return file;
}

// Pushes the module's chunk, or the list of files tried; false when a file
// was found but does not compile, with the message pushed.
static bool search_game(lua_State* L, const char* name) {
  std::string base = module_file(name);
  std::string tried;
  for (const std::string& file : {base + ".lua", base + "/init.lua"}) {
    char* path = krResourcePath(file.c_str(), "");
    int status = krLuaLoadGameFile(L, path, ("@" + file).c_str());
    delete[] path;
    if (status == 0) return true;
    if (status != kKRLuaNoFile) {
      lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", name, file.c_str(),
                      lua_tostring(L, -1));
      return false;
    }
    tried += "\n\tno file '" + file + "' in the game";
  }
  lua_pushstring(L, tried.c_str());
  return true;
}

// No C++ object is alive when lua_error jumps.
static int game_loader(lua_State* L) {
  if (!search_game(L, luaL_checkstring(L, 1))) return lua_error(L);
  return 1;
}

// Keeps only the absolute entries of a search path: "./?.lua" and its kin
// would make the working directory part of the game.
static void keep_absolute_entries(lua_State* L, const char* field) {
  lua_getfield(L, -1, field);
  std::string path = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  std::string kept;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string entry = path.substr(start, end - start);
    if (!entry.empty() && entry[0] == '/') kept += (kept.empty() ? "" : ";") + entry;
    start = end + 1;
  }
  lua_pushstring(L, kept.c_str());
  lua_setfield(L, -2, field);
}

void krLuaInstallGameLoader(lua_State* L) {
  lua_getglobal(L, "package");
  keep_absolute_entries(L, "path");
  keep_absolute_entries(L, "cpath");
  lua_getfield(L, -1, "loaders");
  // Shift every loader after the preload one up a slot.
  for (int i = static_cast<int>(lua_objlen(L, -1)); i >= 2; --i) {
    lua_rawgeti(L, -1, i);
    lua_rawseti(L, -2, i + 1);
  }
  lua_pushcfunction(L, krLuaBarrier<game_loader>);
  lua_rawseti(L, -2, 2);
  lua_pop(L, 2);
}
