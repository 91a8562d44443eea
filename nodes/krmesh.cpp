// The mesh node: construction, upload and drawing, the bounding box, and the
// operations that reshape a mesh. Talks to OpenGL through the device layer.
#include "nodes/krmesh.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/krutil.h"
#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "nodes/kratlas.h"

// Mesh records hold texture coordinates as fractions of the side.
static const float kTexUnit = kKRTexCoordUnit;

// Makes a quad from the node's corners in world coordinates, split along the diagonal from corner
// 0 to corner 2. Texture coordinates are divided by kTexUnit here, and pack_vertex multiplies them
// back at upload.
KRMesh::KRMesh(KRTexturedNode* node)
    : has_tex_coords(true), vertices(4), vb_dirty(true), indices{0, 1, 2, 0, 2, 3} {
  for (int i = 0; i < 4; ++i) {
    vertices[i].x = node->world_vertices[2 * i];
    vertices[i].y = node->world_vertices[2 * i + 1];
    vertices[i].u = node->tex_coords[2 * i] / kTexUnit;
    vertices[i].v = node->tex_coords[2 * i + 1] / kTexUnit;
  }
  bb_left = node->left();
  bb_right = node->right();
  bb_bottom = node->bottom();
  bb_top = node->top();
}

KRMesh::~KRMesh() {
  // The buffer is made lazily by ensure_vb_uptodate, so a mesh can get here without one.
  if (vbo) krDeleteVertBuffer(vbo);
}

// Bytes per packed vertex, each flag counting as 0 or 1: a 3D mesh with normals and texture
// coordinates takes 12 + 4 + 4 = 20. It must agree with what pack_vertex writes and with the
// offsets in draw.
int KRMesh::stride() const { return 4 * static_cast<int>(dimensions) + 4 * (has_colors + has_normals + has_tex_coords); }

// Copies geometry and box but neither the texture nor vbo. The destructor deletes vbo, so two
// meshes must not share one; marking the data dirty makes this mesh upload its own copy and check
// the indices again.
void KRMesh::copy_from(const KRMesh& other) {
  dimensions = other.dimensions;
  has_colors = other.has_colors;
  has_normals = other.has_normals;
  has_tex_coords = other.has_tex_coords;
  draw_mode = other.draw_mode;
  vertices = other.vertices;
  indices = other.indices;
  bb_left = other.bb_left;
  bb_right = other.bb_right;
  bb_bottom = other.bb_bottom;
  bb_top = other.bb_top;
  bb_min_z = other.bb_min_z;
  bb_max_z = other.bb_max_z;
  bb_dirty = other.bb_dirty;
  vb_dirty = true;
}

void KRMesh::set_arrays(unsigned dims, bool colors, bool normals, bool tex_coords, KRDrawMode mode,
                        std::vector<KRVertData>&& records) {
  dimensions = dims;
  has_colors = colors;
  has_normals = normals;
  has_tex_coords = tex_coords;
  draw_mode = mode;
  vertices = std::move(records);
  // Old indices refer to the replaced vertices. Without any, draw takes the new records in order.
  indices.clear();
  vb_dirty = true;
  vertices_moved();
}

void KRMesh::clear() { set_arrays(0, false, false, false, KR_DRAW_TRIANGLES, {}); }

// --- upload and drawing ---

// The integer part of value * scale, held inside lo..hi; NaN gives 0.
static int scaled(float value, float scale, int lo, int hi) {
  float s = value * scale;
  // NaN would fail both comparisons below and reach the cast, which is undefined for it. The
  // limits are likewise tested before the cast, because a float too large for an int is undefined
  // there too.
  if (std::isnan(s)) return 0;
  if (s <= lo) return lo;
  if (s >= hi) return hi;
  return static_cast<int>(s);
}

// The interleaved layout: positions as floats, then each part present in
// 4 bytes: colour as unsigned bytes, normal as signed bytes and a spare,
// texture coordinates as two int16.
static void pack_vertex(const KRMesh& mesh, const KRVertData& v, unsigned char* out) {
  const float position[3] = {v.x, v.y, v.z};
  // Needs dimensions of at most 3, the length of position, which draw checks before uploading. A
  // 2D mesh leaves z out.
  memcpy(out, position, 4 * mesh.dimensions);
  out += 4 * mesh.dimensions;
  if (mesh.has_colors) {
    const float color[4] = {v.r, v.g, v.b, v.a};
    // Fractions are cut, not rounded: 0.5 gives 127.5 and is stored as 127, while 1 or more gives
    // 255.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(scaled(color[i], 255, 0, 255));
    out += 4;
  }
  if (mesh.has_normals) {
    const float normal[3] = {v.nx, v.ny, v.nz};
    // The range is symmetric, so opposite normals stay exact opposites: 1 is stored as 127 and -1
    // as -127, never -128.
    for (int i = 0; i < 3; ++i) out[i] = static_cast<unsigned char>(static_cast<int8_t>(scaled(normal[i], 127, -127, 127)));
    out[3] = 0;
    out += 4;
  }
  if (mesh.has_tex_coords) {
    const int16_t coords[2] = {static_cast<int16_t>(scaled(v.u, kTexUnit, -32768, 32767)),
                               static_cast<int16_t>(scaled(v.v, kTexUnit, -32768, 32767))};
    memcpy(out, coords, sizeof coords);
  }
}

// Uploads only when vb_dirty is set, so whatever edits vertices, indices or the has_ flags must
// set it. The index check runs here too, which spares draw a scan each time and logs a bad index
// once per upload.
void KRMesh::ensure_vb_uptodate() {
  if (!vbo) {
    vbo = krGenVertBuffer();
    // A new buffer holds nothing, even if the vertices have not changed.
    vb_dirty = true;
  }
  if (!vb_dirty) return;
  const size_t step = static_cast<size_t>(stride());
  std::vector<unsigned char> packed(step * vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) pack_vertex(*this, vertices[i], &packed[i * step]);
  krBindVertBuffer(vbo);
  krStaticVertBufferData(static_cast<int>(packed.size()), packed.data());
  vb_dirty = false;
  int missing = first_missing_index();
  indices_valid = missing < 0;
  if (!indices_valid) {
    // Reported counting from 1: index 4 in a mesh of 4 vertices is logged as 5.
    krLog("Warning: mesh index %d names a vertex the mesh does not have (%d vertices); not drawn",
          indices[missing] + 1, num_vertices());
  }
}

// While a vertex buffer is bound, OpenGL takes the pointer argument as a byte offset into that
// buffer.
static const void* byte_offset(int offset) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)); }

void KRMesh::draw() {
  if (vertices.empty() || dimensions < 2 || dimensions > 3) return;
  ensure_vb_uptodate();
  if (!indices_valid) return;
  const int step = stride();
  // Steps through the parts in pack_vertex's order. A 3D mesh with every part has colours at 12,
  // normals at 16 and texture coordinates at 20, with a stride of 24.
  int offset = 4 * static_cast<int>(dimensions);
  krBindVertBuffer(vbo);
  krEnableVertexArrays();
  krVertexPointer(static_cast<int>(dimensions), KR_VERT_FLOAT, step, nullptr);
  if (has_colors) {
    krEnableColorArrays();
    krColorPointer(4, KR_VERT_UNSIGNED_BYTE, step, byte_offset(offset));
    offset += 4;
  }
  if (has_normals) {
    krEnableNormalArrays();
    krNormalPointer(KR_VERT_BYTE, step, byte_offset(offset));
    offset += 4;
  }
  // Texture coordinates come last, so leaving them out without a texture shifts no other offset;
  // the stride still skips over their bytes.
  if (texture && has_tex_coords) {
    krEnableTexture(texture->texture_id);
    krTexCoordPointer(2, KR_VERT_SHORT, step, byte_offset(offset));
  } else {
    krDisableTextures();
  }
  if (!indices.empty()) {
    // Indices are not part of the upload: they are passed straight from the vector at each draw.
    krDrawElements(draw_mode, num_indices(), indices.data());
  } else {
    krDrawArrays(draw_mode, 0, num_vertices());
  }
  if (has_normals) krDisableNormalArrays();
  if (has_colors) {
    krDisableColorArrays();
    krColorPointer(4, KR_VERT_UNSIGNED_BYTE, 0, nullptr);
    // OpenGL leaves the current colour undefined after drawing with a colour array, so what draws
    // next would otherwise get an arbitrary tint.
    krRestoreTint();
  }
}

// --- bounding box ---

void KRMesh::ensure_bb_uptodate() {
  if (!bb_dirty) return;
  bb_dirty = false;
  if (vertices.empty()) {
    bb_left = bb_right = bb_bottom = bb_top = bb_min_z = bb_max_z = 0;
    return;
  }
  // Starting from a real vertex keeps the origin out of the box: x values 5 and 9 give 5 to 9, not
  // 0 to 9.
  const KRVertData& first = vertices[0];
  bb_left = bb_right = first.x;
  bb_bottom = bb_top = first.y;
  bb_min_z = bb_max_z = first.z;
  for (const KRVertData& v : vertices) {
    // fmin and fmax return the other operand when one is NaN, so a NaN coordinate does not spoil
    // the box.
    bb_left = std::fmin(bb_left, v.x);
    bb_right = std::fmax(bb_right, v.x);
    bb_bottom = std::fmin(bb_bottom, v.y);
    bb_top = std::fmax(bb_top, v.y);
    bb_min_z = std::fmin(bb_min_z, v.z);
    bb_max_z = std::fmax(bb_max_z, v.z);
  }
}

KRBounds KRMesh::compute_bounds() {
  if (vertices.empty()) return KRBounds::empty();
  // Where a 3D mesh ends up on screen depends on its depth and the projection, so its x and y
  // extent would be no reliable limit.
  if (dimensions != 2) return KRBounds::unbounded();
  KRBounds box = KRBounds::empty();
  for (const KRVertData& v : vertices) box.add(KRBounds::rect(v.x, v.y, v.x, v.y));
  return box;
}

// --- reshaping ---

void KRMesh::shift(float dx, float dy, float dz) {
  for (KRVertData& v : vertices) {
    v.x += dx;
    v.y += dy;
    v.z += dz;
  }
  vb_dirty = true;
  vertices_moved();
}

// Moves each vertex outward by a fixed amount, separately per axis, according to its side of the
// centre. A vertex exactly on the centre goes to the positive side: with cx 0, left 2 and right 3,
// x values -1, 0 and 1 become -3, 3 and 4.
void KRMesh::stretch(float cx, float cy, float cz, float left, float right, float down, float up, float back,
                     float front) {
  for (KRVertData& v : vertices) {
    v.x += v.x < cx ? -left : right;
    v.y += v.y < cy ? -down : up;
    v.z += v.z < cz ? -back : front;
  }
  vb_dirty = true;
  vertices_moved();
}

// Gives the first reason the meshes cannot be joined, or null. merge checks nothing itself, so
// this has to be asked first.
const char* KRMesh::merge_error(const KRMesh& other) const {
  if (dimensions != other.dimensions) return "Mesh merge error: incompatible dimensions";
  if (has_colors != other.has_colors) return "Mesh merge error: one has colors, the other doesn't";
  if (has_normals != other.has_normals) return "Mesh merge error: one has normals, the other doesn't";
  if (has_tex_coords != other.has_tex_coords) return "Mesh merge error: one has texture coords, the other doesn't";
  // draw uses only the indices once there are any, so vertices from an unindexed mesh would never
  // show.
  if (indices.empty() != other.indices.empty()) return "Mesh merge error: either both or none should have indices";
  // Appending to a triangle list leaves existing triangles alone, whereas a strip or fan would
  // grow extra ones across the seam.
  if (draw_mode != KR_DRAW_TRIANGLES || other.draw_mode != KR_DRAW_TRIANGLES) {
    return "Mesh merge error: sorry, only triangle meshes can be merged";
  }
  // Two indexed meshes of 40000 vertices each would need index 79999, while 16 bits end at 65535.
  // Unindexed meshes have only the kMaxVertices limit.
  const size_t total = vertices.size() + other.vertices.size();
  if (!indices.empty() && total > static_cast<size_t>(kMaxIndexedVertices)) {
    return "Mesh merge error: too many vertices for 16-bit indices";
  }
  if (total > static_cast<size_t>(kMaxVertices)) return "Mesh merge error: too many vertices";
  return nullptr;
}

void KRMesh::merge(const KRMesh& other) {
  // Counts first and room reserved: other may be this mesh.
  const size_t base = vertices.size();
  const size_t added_vertices = other.vertices.size(), added_indices = other.indices.size();
  vertices.reserve(base + added_vertices);
  for (size_t i = 0; i < added_vertices; ++i) vertices.push_back(other.vertices[i]);
  indices.reserve(indices.size() + added_indices);
  // The other mesh's indices count from its own first vertex, which now sits at base: after a
  // 4-vertex mesh, 0, 1, 2 become 4, 5, 6.
  for (size_t i = 0; i < added_indices; ++i) indices.push_back(static_cast<uint16_t>(other.indices[i] + base));
  vb_dirty = true;
  vertices_moved();
}

const char* KRMesh::grid_error(int rows, int columns) const {
  if (dimensions != 2) return "Mesh must be 2D";
  if (has_colors) return "Mesh may not have colors";
  if (has_normals) return "Mesh may not have normals";
  if (!texture) return "Mesh must have a texture";
  if (rows < 1 || columns < 1) return "Grid needs at least one row and one column";
  // Computed in long long, since adding 1 or multiplying could overflow an int and slip past the
  // limit.
  if (static_cast<long long>(rows + 1LL) * (columns + 1LL) > kMaxIndexedVertices) {
    return "Grid has too many vertices for 16-bit indices";
  }
  return nullptr;
}

// Replaces the mesh with an even grid over its bounding box, stretching the texture's rectangle
// across it. grid_error must have returned null: the texture is used unchecked, and rows and
// columns are divisors.
void KRMesh::grid(int rows, int columns) {
  // The box has to be brought up to date now, because the old vertices it is measured from are
  // about to be overwritten.
  ensure_bb_uptodate();
  const float u0 = texture->tex_left() / kTexUnit, u1 = texture->tex_right() / kTexUnit;
  const float v0 = texture->tex_bottom() / kTexUnit, v1 = texture->tex_top() / kTexUnit;
  const float x_step = (bb_right - bb_left) / columns, y_step = (bb_top - bb_bottom) / rows;
  const float u_step = (u1 - u0) / columns, v_step = (v1 - v0) / rows;
  vertices.assign(static_cast<size_t>(rows + 1) * (columns + 1), KRVertData{});
  KRVertData* out = vertices.data();
  float y = bb_bottom, v = v0;
  for (int j = 0; j <= rows; ++j, y += y_step, v += v_step) {
    // The far edges exactly, whatever the sums of the steps came to.
    if (j == rows) {
      y = bb_top;
      v = v1;
    }
    float x = bb_left, u = u0;
    for (int k = 0; k <= columns; ++k, x += x_step, u += u_step, ++out) {
      if (k == columns) {
        x = bb_right;
        u = u1;
      }
      out->x = x;
      out->y = y;
      out->u = u;
      out->v = v;
    }
  }
  // Two triangles per cell: 2 rows of 3 columns have 12 vertices and 36 indices.
  indices.resize(static_cast<size_t>(6) * rows * columns);
  uint16_t* index = indices.data();
  for (int j = 0; j < rows; ++j) {
    for (int k = 0; k < columns; ++k) {
      // Vertices run row by row from the bottom, columns + 1 to a row. With 3 columns, the cell at
      // row 1, column 2 has a = 6 and above = 10, giving triangles 6, 10, 7 and 7, 10, 11, which
      // wind the same way.
      const int a = j * (columns + 1) + k, above = a + columns + 1;
      const int cell[6] = {a, above, a + 1, a + 1, above, above + 1};
      for (int corner : cell) *index++ = static_cast<uint16_t>(corner);
    }
  }
  has_tex_coords = true;
  draw_mode = KR_DRAW_TRIANGLES;
  vb_dirty = true;
  vertices_moved();
}

// --- normals ---

int KRMesh::first_missing_index() const {
  // The result is a position in indices, not a vertex number, or -1 when every index has its
  // vertex.
  for (size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] >= vertices.size()) return static_cast<int>(i);
  }
  return -1;
}

// Gives each vertex the normalised sum of the normals of the triangles that share it, which
// smooths shared edges. Indices are read as a triangle list whatever draw_mode says, and must all
// be in range. A mesh without indices ends up with zero normals.
void KRMesh::compute_normals() {
  for (KRVertData& v : vertices) v.nx = v.ny = v.nz = 0;
  // Leftover indices that do not fill a triangle are ignored: of 8, the last two go unused.
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    KRVertData* corner[3] = {&vertices[indices[t]], &vertices[indices[t + 1]], &vertices[indices[t + 2]]};
    const float ax = corner[1]->x - corner[0]->x, ay = corner[1]->y - corner[0]->y, az = corner[1]->z - corner[0]->z;
    const float bx = corner[2]->x - corner[0]->x, by = corner[2]->y - corner[0]->y, bz = corner[2]->z - corner[0]->z;
    // The cross product is left unnormalised; its length is twice the triangle's area, so larger
    // triangles weigh more. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
    const float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    for (KRVertData* v : corner) {
      v->nx += nx;
      v->ny += ny;
      v->nz += nz;
    }
  }
  for (KRVertData& v : vertices) {
    const float length = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
    // A vertex in no triangle, or only in triangles without area, keeps a zero normal instead of
    // becoming NaN.
    if (length > 0) {
      v.nx /= length;
      v.ny /= length;
      v.nz /= length;
    }
  }
  has_normals = true;
  vb_dirty = true;
}

// --- printing ---

void KRMesh::print(FILE* out) const {
  const bool three = dimensions == 3;
  fputs(three ? "     X     Y     Z" : "     X     Y", out);
  if (has_colors) fputs("  R  G  B  A", out);
  if (has_normals) fputs("    NX    NY    NZ", out);
  if (has_tex_coords) fputs("     U     V", out);
  fputc('\n', out);
  if (vertices.empty()) fputs("NO DATA\n", out);
  for (const KRVertData& v : vertices) {
    if (three) {
      fprintf(out, " %5.2f %5.2f %5.2f", v.x, v.y, v.z);
    } else {
      fprintf(out, " %5.2f %5.2f", v.x, v.y);
    }
    if (has_colors) fprintf(out, " %1.2f %1.2f %1.2f %1.2f", v.r, v.g, v.b, v.a);
    if (has_normals) fprintf(out, " %5.2f %5.2f %5.2f", v.nx, v.ny, v.nz);
    if (has_tex_coords) fprintf(out, " %5.2f %5.2f", v.u, v.v);
    fputc('\n', out);
  }
  if (indices.empty()) {
    fputs("NO INDICES\n", out);
    return;
  }
  fputs("indices = [", out);
  // Printed as stored, counting from 0, unlike the warning in ensure_vb_uptodate.
  for (uint16_t index : indices) fprintf(out, "%d, ", index);
  fputs("]\n", out);
}
