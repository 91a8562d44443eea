// Meshes: scene nodes that draw triangles from vertex records kept in
// memory. The records are uploaded to one device vertex buffer in a packed,
// interleaved layout just before a draw, and only after they changed. A
// lazily computed bounding box serves as the mesh's hit area for pointer
// handlers. Script methods are in nodes/krmeshmethods.cpp, the model reader
// in nodes/krloadmodels.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "formats/krvertex.h"
#include "gfx/krtypes.h"
#include "nodes/krimagenode.h"
#include "scene/krevent.h"
#include "scene/krscene.h"

class KRMesh : public KRSceneNode {
 public:
  // Indices are 16 bits wide.
  static constexpr int kMaxIndexedVertices = 65536;
  static constexpr int kMaxVertices = kKRMaxMeshVertices;

  // Empty and 2-D.
  KRMesh() = default;
  // The node's quad: its four world corners and texture coordinates, and its
  // box. The caller sets texture to the node.
  explicit KRMesh(KRTexturedNode* node);
  ~KRMesh() override;
  void draw() override;

  int num_vertices() const { return static_cast<int>(vertices.size()); }
  int num_indices() const { return static_cast<int>(indices.size()); }
  // Bytes per vertex in the device buffer.
  int stride() const;

  // Everything but the device buffer and the texture.
  void copy_from(const KRMesh& other);
  // Takes the vertex array over; no indices. The texture stays.
  void set_arrays(unsigned dims, bool colors, bool normals, bool tex_coords, KRDrawMode mode,
                  std::vector<KRVertData>&& records);
  // No vertices, no indices, 0 dimensions: harmless to draw or print.
  void clear();

  void ensure_vb_uptodate();
  void ensure_bb_uptodate();
  // After the positions, their number or the dimensions changed: the hit
  // box and the drawn bounds are worked out again.
  void vertices_moved() {
    bb_dirty = true;
    mark_bounds_dirty();
  }

  void shift(float dx, float dy, float dz);
  void stretch(float cx, float cy, float cz, float left, float right, float down, float up, float back,
               float front);
  // Null when other can be appended, otherwise why it cannot.
  const char* merge_error(const KRMesh& other) const;
  // Appends other (which may be this mesh) after a null merge_error.
  void merge(const KRMesh& other);
  const char* grid_error(int rows, int columns) const;
  void grid(int rows, int columns);
  // The position in the index list of the first index without a vertex, or -1.
  int first_missing_index() const;
  // Needs whole triangles of existing vertices in the index list.
  void compute_normals();
  void print(FILE* out) const;

  unsigned dimensions = 2;
  bool has_colors = false;
  bool has_normals = false;
  bool has_tex_coords = false;
  KRRef<KRTexturedNode> texture;
  KRDrawMode draw_mode = KR_DRAW_TRIANGLES;
  std::vector<KRVertData> vertices;
  unsigned vbo = 0;
  bool vb_dirty = false;
  float bb_left = 0, bb_right = 0, bb_bottom = 0, bb_top = 0, bb_min_z = 0, bb_max_z = 0;
  bool bb_dirty = false;
  std::vector<uint16_t> indices;  // 0-based

 protected:
  // A flat mesh's vertices; unbounded once it has depth, which the
  // matrices and lights above may turn into x and y.
  KRBounds compute_bounds() override;

 private:
  // Set at each upload: an index list naming a vertex the mesh no longer
  // has (a later SetXYs can shrink it) is not drawn.
  bool indices_valid = true;
};
KR_DECLARE_CLASS(KRMesh);

// A mesh's bounding box as its handlers' box (krSetNodeEventBounds), brought
// up to date; false when the value at index is no mesh.
bool krMeshEventBounds(lua_State* L, int index, KREventBox* box);
