#include "runtime/krluaload.h"

#include <cstring>
#include <string>

#include "base/krluacache.h"
#include "base/krresource.h"
#include "base/krutil.h"
#include "binding/krbarrier.h"
#include "binding/krluacall.h"
#include "binding/krobject.h"

// "@" and the file name after the last '/', so messages start with it.
static std::string chunk_name(const char* path) {
  const char* slash = strrchr(path, '/');
  std::string name = std::string("@") + (slash ? slash + 1 : path);
  if (name.size() > 254) name.resize(254);
  return name;
}

namespace {
struct FileReader {
  KRResource* resource;
  char buffer[8192];
  bool finished = false;
  bool failed = false;
};
}  // namespace

static const char* read_piece(lua_State*, void* data, size_t* size) {
  FileReader* reader = static_cast<FileReader*>(data);
  if (reader->finished) return nullptr;
  int count = krReadResource(reader->resource, reader->buffer, sizeof reader->buffer);
  if (count < 0) {
    // A failed read must not reach the parser as the end of the text.
    reader->failed = true;
    reader->finished = true;
    return nullptr;
  }
  reader->finished = count < static_cast<int>(sizeof reader->buffer);
  *size = static_cast<size_t>(count);
  return count > 0 ? reader->buffer : nullptr;
}

static int load_resource(lua_State* L, KRResource* resource, const char* path, const char* chunk) {
  FileReader reader;
  reader.resource = resource;
  int status = lua_load(L, read_piece, &reader, chunk);
  if (reader.failed) {
    if (status == 0) lua_pop(L, 1);
    lua_pushfstring(L, "Error reading %s", path);
    return LUA_ERRFILE;
  }
  return status;
}

int krLuaLoadGameFile(lua_State* L, const char* path, const char* chunk) {
  if (const char* cached = krLuaReadCache(path)) return luaL_loadbuffer(L, cached, strlen(cached), chunk);
  KRResource* resource = krOpenResource(path);
  if (!resource) return kKRLuaNoFile;
  int status = load_resource(L, resource, path, chunk);
  krCloseResource(resource);
  return status;
}

void krLuaRunFile(lua_State* L, const char* name) {
  char* path = krResourcePath(name, ".lua");
  KRResource* resource = krOpenResource(path);
  if (!resource) {
    krLog("File %s does not exist", path);
    delete[] path;
    return;
  }
  int status = load_resource(L, resource, path, chunk_name(path).c_str());
  krCloseResource(resource);
  delete[] path;
  if (status != 0) {
    krLuaScriptFailed(L);
    return;
  }
  krLuaCallProtected(L, 0, 0);
}

static int import_func(lua_State* L) {
  int nargs = krLuaCheckNArgs(L, 1);
  if (!lua_isstring(L, 1)) return luaL_error(L, "The import function requires a string argument.");
  char* path = krResourcePath(lua_tostring(L, 1), ".lua");
  int status = krLuaLoadGameFile(L, path, chunk_name(path).c_str());
  if (status == kKRLuaNoFile) {
    luaL_where(L, 1);
    lua_pushfstring(L, "File %s does not exist", path);
    lua_concat(L, 2);
  }
  delete[] path;
  if (status != 0) return lua_error(L);

  // The chunk runs with import's remaining arguments as its "...". Its
  // errors are the caller's, for pcall to catch or the game to stop on.
  lua_replace(L, 1);
  lua_call(L, nargs - 1, LUA_MULTRET);
  return lua_gettop(L);
}

static int log_func(lua_State* L) {
  krLuaCheckNArgs(L, 1);
  lua_Debug ar;
  const char* source = "?";
  int line = 0;
  if (lua_getstack(L, 1, &ar)) {
    lua_getinfo(L, "Sl", &ar);
    // A chunk compiled from text (a library module) is named by its whole
    // text; Lua's short form, its first line, keeps the log line one line.
    source = ar.source[0] == '@' ? ar.source + 1 : ar.short_src;
    line = ar.currentline;
  }
  if (!lua_isstring(L, 1)) {
    krLog("Unable to log NULL message");
    return 0;
  }
  krLog("%s:%d: %s", source, line, lua_tostring(L, 1));
  return 0;
}

void krLuaOpenImportAndLog(lua_State* L) {
  lua_register(L, "import", krLuaBarrier<import_func>);
  lua_register(L, "log", krLuaBarrier<log_func>);
}
