// Meshes from OBJ model files, and kr.LoadModels.
#include "nodes/krloadmodels.h"

#include <cstdlib>

#include "base/krresource.h"
#include "binding/krfunctions.h"
#include "formats/krwavefront.h"

// Turns OBJ text into KRMesh objects and hands them to scripts in a table keyed by model name.
// LoadModels resolves each name to a path, krReadWavefrontMesh loads that resource's text, and
// krParseWavefrontMesh moves the parsed vertices into the mesh as unindexed 3D triangles. Both
// readers clear the mesh before anything can fail, and a false result becomes a script error in
// LoadModels.
bool krParseWavefrontMesh(const char* path, const char* text, size_t size, KRMesh* mesh) {
  mesh->clear();
  KRWavefrontModel model;
  if (!krParseWavefront(path, text, size, &model)) return false;
  mesh->set_arrays(3, false, model.has_normals, model.has_tex_coords, KR_DRAW_TRIANGLES,
                   std::move(model.vertices));
  return true;
}

bool krReadWavefrontMesh(const char* path, KRMesh* mesh) {
  mesh->clear();
  int size = 0;
  char* text = krReadTextResource(path, &size);
  if (!text) return false;
  bool ok = krParseWavefrontMesh(path, text, static_cast<size_t>(size), mesh);
  free(text);
  return ok;
}

// --- kr.LoadModels ---

KR_FUNCTION(LoadModels) {
  krLuaCheckNArgs(L, 1);
  if (!lua_istable(L, 1)) return luaL_error(L, "Expecting an array of strings.");
  lua_newtable(L);
  const int result = lua_gettop(L);
  for (int i = 1;; ++i) {
    lua_pushinteger(L, i);
    lua_gettable(L, 1);
    if (lua_isnil(L, -1)) break;
    if (!lua_isstring(L, -1)) return luaL_error(L, "Expecting an array of strings.");
    const int name = lua_gettop(L);
    char* path = krResourcePath(lua_tostring(L, name), ".obj");
    // The path moves to the Lua stack so that the raw buffer is freed before a later error can
    // jump out.
    lua_pushstring(L, path);
    delete[] path;
    KRMesh* mesh = krLuaPushNew<KRMesh>(L);
    if (!krReadWavefrontMesh(lua_tostring(L, name + 1), mesh)) {
      return luaL_error(L, "Unable to read model at path %s", lua_tostring(L, name + 1));
    }
    lua_pushvalue(L, name);
    lua_insert(L, -2);
    lua_settable(L, result);
    lua_settop(L, result);
  }
  lua_settop(L, result);
  return 1;
}
