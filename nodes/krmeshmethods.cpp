// The script side of meshes: the methods of kr.Mesh, node:Mesh() on
// textured nodes, and the mesh's box as the default hit area of pointer
// handlers. Table methods check their entries while writing them, so an
// entry that fails leaves the earlier ones in place.
#include <cmath>

#include "binding/krargs.h"
#include "binding/krobject.h"
#include "nodes/krmesh.h"
#include "scene/krevent.h"

namespace {

KRMesh* expect_mesh(lua_State* L, int nargs) {
  krLuaCheckNArgs(L, nargs);
  return kr_expect_KRMesh(L, 1);
}

int return_mesh(lua_State* L) {
  lua_pushvalue(L, 1);
  return 1;
}

// The length of the table in argument 2, which must divide by group.
int table_length(lua_State* L, int group, const char* length_message) {
  if (!lua_istable(L, 2)) luaL_error(L, "Expecting a table in argument 2");
  int length = static_cast<int>(lua_objlen(L, 2));
  if (length % group != 0) luaL_error(L, length_message, length);
  if (length / group > KRMesh::kMaxVertices) luaL_error(L, "table too long for a mesh (%d entries)", length);
  return length;
}

float number_entry(lua_State* L, int i) {
  lua_rawgeti(L, 2, i);
  if (!lua_isnumber(L, -1)) luaL_error(L, "table entry %d is not a number", i);
  float value = static_cast<float>(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return value;
}

// Grows the vertex array to at least count vertices; new ones move the box.
void grow_to(KRMesh* mesh, int count) {
  if (mesh->num_vertices() >= count) return;
  mesh->vertices.resize(count);
  mesh->vertices_moved();
}

int mesh_set_xys(lua_State* L) {
  KRMesh* mesh = expect_mesh(L, 2);
  int length = table_length(L, 2, "table should have even length (in fact %d)");
  mesh->vertices.resize(length / 2);
  mesh->vb_dirty = true;
  mesh->vertices_moved();
  for (int i = 0; i < length / 2; ++i) {
    mesh->vertices[i].x = number_entry(L, 2 * i + 1);
    mesh->vertices[i].y = number_entry(L, 2 * i + 2);
  }
  return 0;
}

int triples_length(lua_State* L) {
  return table_length(L, 3, "table should have length divisible by 3 (in fact %d)");
}

// Three fields of each vertex from the length entries of the table in
// argument 2, growing the mesh as needed.
void set_triples(lua_State* L, KRMesh* mesh, int length, float KRVertData::*first, float KRVertData::*second,
                 float KRVertData::*third) {
  grow_to(mesh, length / 3);
  mesh->vb_dirty = true;
  for (int i = 0; i < length / 3; ++i) {
    KRVertData& v = mesh->vertices[i];
    v.*first = number_entry(L, 3 * i + 1);
    v.*second = number_entry(L, 3 * i + 2);
    v.*third = number_entry(L, 3 * i + 3);
  }
}

int mesh_set_xyzs(lua_State* L) {
  KRMesh* mesh = expect_mesh(L, 2);
  int length = triples_length(L);
  mesh->dimensions = 3;
  mesh->vertices_moved();
  set_triples(L, mesh, length, &KRVertData::x, &KRVertData::y, &KRVertData::z);
  return 0;
}

int mesh_set_rgbs(lua_State* L) {
  KRMesh* mesh = expect_mesh(L, 2);
  int length = triples_length(L);
  mesh->has_colors = true;
  set_triples(L, mesh, length, &KRVertData::r, &KRVertData::g, &KRVertData::b);
  return 0;
}

int invalid_index(lua_State* L, int index) {
  lua_Number value = lua_tonumber(L, index);
  if (lua_isnumber(L, index) && value == std::floor(value) && std::fabs(value) < 1e9) {
    return luaL_error(L, "Invalid index: %d", static_cast<int>(value));
  }
  return luaL_error(L, "Invalid index: %s", krLuaValueName(L, index));
}

int mesh_set_indices(lua_State* L) {
  KRMesh* mesh = expect_mesh(L, 2);
  if (!lua_istable(L, 2)) return luaL_error(L, "Expecting a table in argument 2");
  int length = static_cast<int>(lua_objlen(L, 2));
  if (length > mesh->num_indices()) mesh->indices.resize(length, 0);
  // The next upload checks the list against the vertices again.
  mesh->vb_dirty = true;
  const lua_Number limit = std::fmin(mesh->num_vertices(), 65000);
  for (int i = 1; i <= length; ++i) {
    lua_rawgeti(L, 2, i);
    lua_Number value = lua_tonumber(L, -1);
    if (!lua_isnumber(L, -1) || value != std::floor(value) || value < 1 || value > limit) invalid_index(L, -1);
    mesh->indices[i - 1] = static_cast<uint16_t>(value - 1);
    lua_pop(L, 1);
  }
  return 0;
}

int mesh_shift(lua_State* L) {
  KRMesh* mesh = expect_mesh(L, 4);
  mesh->shift(krLuaCheckFloat(L, 2), krLuaCheckFloat(L, 3), krLuaCheckFloat(L, 4));
  return return_mesh(L);
}

int mesh_stretch(lua_State* L) {
  KRMesh* mesh = expect_mesh(L, 10);
  float a[9];
  for (int i = 0; i < 9; ++i) a[i] = krLuaCheckFloat(L, i + 2);
  mesh->stretch(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
  return return_mesh(L);
}

int mesh_merge(lua_State* L) {
  KRMesh* mesh = expect_mesh(L, 2);
  KRMesh* other = kr_expect_KRMesh(L, 2);
  if (const char* error = mesh->merge_error(*other)) return luaL_error(L, "%s", error);
  mesh->merge(*other);
  return return_mesh(L);
}

int mesh_grid(lua_State* L) {
  KRMesh* mesh = expect_mesh(L, 3);
  int rows = krLuaCheckInt(L, 2);
  int columns = krLuaCheckInt(L, 3);
  if (const char* error = mesh->grid_error(rows, columns)) return luaL_error(L, "%s", error);
  mesh->grid(rows, columns);
  return return_mesh(L);
}

int mesh_compute_normals(lua_State* L) {
  KRMesh* mesh = kr_expect_KRMesh(L, 1);
  if (mesh->vertices.empty()) return 0;
  if (mesh->num_indices() % 3 != 0) {
    return luaL_error(L, "index list should have length divisible by 3 (in fact %d)", mesh->num_indices());
  }
  int missing = mesh->first_missing_index();
  if (missing >= 0) return luaL_error(L, "Invalid index: %d", mesh->indices[missing] + 1);
  mesh->compute_normals();
  return 0;
}

int mesh_print(lua_State* L) {
  kr_expect_KRMesh(L, 1)->print(stdout);
  fflush(stdout);
  return 0;
}

int mesh_clone(lua_State* L) {
  KRMesh* mesh = expect_mesh(L, 1);
  KRMesh* copy = krLuaPushNew<KRMesh>(L);
  copy->copy_from(*mesh);
  mesh->texture.push(L, 1);
  copy->texture.set(L, -2, -1);
  lua_pop(L, 1);
  return 1;
}

// node:Mesh() on a textured node; the mesh keeps the node, and with it the
// texture, alive.
int textured_node_mesh(lua_State* L) {
  KRTexturedNode* node = kr_expect_KRTexturedNode(L, 1);
  KRMesh* mesh = krLuaPushNew<KRMesh>(L, node);
  mesh->texture.set(L, -1, 1);
  return 1;
}

constexpr KRFieldDef kTexturedNodeMesh = [] {
  KRFieldDef def = krMethodField<textured_node_mesh>("Mesh");
  def.owner = "KRTexturedNode";
  def.order = 1000;  // after the class's own records
  return def;
}();

}  // namespace

// Fields added to a class of another file: no type of its own.
extern const KRClassDef kr_class_KRTexturedNodeMesh = {nullptr, &kTexturedNodeMesh, 1};

bool krMeshEventBounds(lua_State* L, int index, KREventBox* box) {
  if (lua_type(L, index) != LUA_TUSERDATA || !kr_is_KRMesh(L, index)) return false;
  auto* mesh = static_cast<KRMesh*>(lua_touserdata(L, index));
  mesh->ensure_bb_uptodate();
  *box = {mesh->bb_left, mesh->bb_bottom, mesh->bb_right, mesh->bb_top};
  return true;
}

KR_CLASS(KRMesh, "kr.Mesh", "kr.SceneNode",
         KR_METHOD(Clone, mesh_clone),
         KR_METHOD(Stretch, mesh_stretch),
         KR_METHOD(Shift, mesh_shift),
         KR_METHOD(Merge, mesh_merge),
         KR_METHOD(Grid, mesh_grid),
         KR_METHOD(SetXYs, mesh_set_xys),
         KR_METHOD(SetXYZs, mesh_set_xyzs),
         KR_METHOD(SetRGBs, mesh_set_rgbs),
         KR_METHOD(SetIndices, mesh_set_indices),
         KR_METHOD(ComputeNormals, mesh_compute_normals),
         KR_METHOD(Print, mesh_print));
