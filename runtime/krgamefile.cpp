// kr.ReadFile: a file of the game, from its directory or its archive.
#include <cstdlib>
#include <cstring>

#include "base/krresource.h"
#include "binding/krfunctions.h"

// Pushes the file's bytes, or nil and the reason.
static int read_game_file(lua_State* L, const char* name) {
  char* path = krResourcePath(name, "");
  KRResource* resource = krOpenResource(path);
  if (!resource) {
    lua_pushnil(L);
    lua_pushfstring(L, "File %s does not exist", path);
    delete[] path;
    return 2;
  }
  int size = 0;
  void* bytes = krReadResourceAll(resource, &size);
  krCloseResource(resource);
  bool read = bytes != nullptr;
  if (read) {
    lua_pushlstring(L, static_cast<const char*>(bytes), static_cast<size_t>(size));
  } else {
    lua_pushnil(L);
    lua_pushfstring(L, "Error reading %s", path);
  }
  free(bytes);
  delete[] path;
  return read ? 1 : 2;
}

KR_FUNCTION(ReadFile) {
  size_t length = 0;
  const char* name = luaL_checklstring(L, 1, &length);
  if (const char* problem = krResourceNameProblem(name, length)) {
    return luaL_error(L, "Not a file of the game: '%s' %s", name, problem);
  }
  return read_game_file(L, name);
}
