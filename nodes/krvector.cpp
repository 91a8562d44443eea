// Vectors, their kr functions (construction, random columns, image quads)
// and the draw-vector node. Drawing goes through the device layer from
// client memory.
#include "nodes/krvector.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <iterator>
#include <vector>

#include "base/krutil.h"
#include "binding/krfunctions.h"
#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "nodes/kratlas.h"

namespace {
// More floats than this in one vector (1 GiB) is taken for a mistake.
constexpr int64_t kMaxVectorFloats = int64_t(1) << 28;
// 16-bit indices reach this many rows, so quads are drawn in batches of a
// quarter of it.
constexpr int kMaxIndexedRows = 65536;
// That is 16384 quads, whose last row has index 65535, the largest a uint16_t holds.
constexpr int kQuadsPerBatch = kMaxIndexedRows / 4;

constexpr int kNumDrawModes = static_cast<int>(std::size(kr_draw_mode_names)) - 1;

// Copies the ordinary modes without their last entry, then appends "quads" and a null entry that
// ends the new list; hence the two extra places in the array.
constexpr std::array<KREnumName, kNumDrawModes + 2> make_vector_draw_mode_names() {
  std::array<KREnumName, kNumDrawModes + 2> names{};
  for (int i = 0; i < kNumDrawModes; ++i) names[i] = kr_draw_mode_names[i];
  names[kNumDrawModes] = {"quads", KR_DRAW_VECTOR_QUADS};
  names[kNumDrawModes + 1] = {nullptr, 0};
  return names;
}
constexpr std::array<KREnumName, kNumDrawModes + 2> kVectorDrawModeNames = make_vector_draw_mode_names();
}  // namespace

// Per process: the index pattern and the message buffer hold nothing of a run.
static struct {
  // Two triangles per quad of four rows, shared by every quad batch.
  std::vector<uint16_t> quad_indices;
  // Holds the latest text made by problem(); the next call overwrites it, so a returned message
  // must be used at once.
  char message[128];
} VECTORS;

static int create_vector_directly(lua_State* L) { return luaL_error(L, "Don't create a vector directly. Use kr.Vector instead."); }

KR_CLASS(KRVector, "kr.VectorImpl", "kr.Object",
         KR_METHOD(new, create_vector_directly));

// The mode has no setter of its own because layout_problem() does not depend on it; the other
// properties can make a layout invalid and go through setters that check it again.
KR_CLASS(KRDrawVector, "kr.DrawVector", "kr.SceneNode",
         KR_OBJECT_PROPERTY(vector, set_vector),
         KR_ENUM(mode, kVectorDrawModeNames.data()),
         KR_PROPERTY(dimensions, get_dimensions, set_dimensions),
         KR_PROPERTY(color_offset, get_color_offset, set_color_offset),
         KR_PROPERTY(texture_offset, get_texture_offset, set_texture_offset),
         KR_OBJECT_PROPERTY(image, set_image));

// Nodes still listed must be told, or their own destructors would later try to leave a list that
// no longer exists.
KRVector::~KRVector() {
  for (KRDrawVector* drawer : drawers) drawer->vector_gone();
}

// Writes through row() go unnoticed, so whoever fills rows calls this afterwards; without it the
// drawing nodes would keep the bounds of the old positions.
void KRVector::rows_written() {
  for (KRDrawVector* drawer : drawers) drawer->mark_bounds_dirty();
}

bool KRVector::allocate(int rows, int columns) {
  // Widened before multiplying, since 65536 rows of 65536 columns would already overflow an int.
  const int64_t count = int64_t(rows) * columns;
  if (rows < 0 || columns < 0 || count > kMaxVectorFloats) return false;
  // calloc leaves untouched pages to the kernel's zero pages; the spare
  // float gives an empty vector a block of its own.
  data.reset(static_cast<float*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(float))));
  if (!data) return false;
  stride = columns;
  capacity = size = rows;
  return true;
}

// --- kr functions ---

static KRVector* push_vector(lua_State* L, int rows, int columns) {
  KRVector* vector = krLuaPushNew<KRVector>(L);
  if (!vector->allocate(rows, columns)) {
    // luaL_error does not return, so callers only ever receive a vector with its memory in place.
    luaL_error(L, "Unable to make a vector of %d rows and %d columns", rows, columns);
  }
  return vector;
}

// A number with an integer value in 0..INT_MAX, as a count.
static bool count_at(lua_State* L, int index, int* count) {
  if (lua_type(L, index) != LUA_TNUMBER) return false;
  lua_Number value = lua_tonumber(L, index);
  // The range is checked before the cast, which would be undefined for a value an int cannot hold.
  // NaN passes the first two comparisons but differs from its own floor, so it is refused too.
  if (value < 0 || value > INT_MAX || value != std::floor(value)) return false;
  *count = static_cast<int>(value);
  return true;
}

// kr.Vector({{...}, ...}): the first row's length is the stride; a bad row
// or entry stops the fill, and the partly filled vector is left to the
// collector with the error.
static int vector_from_rows(lua_State* L) {
  // An empty outer table makes a vector of 0 rows and 0 columns.
  const int rows = static_cast<int>(lua_objlen(L, 1));
  int columns = 0;
  if (rows > 0) {
    lua_rawgeti(L, 1, 1);
    if (!lua_istable(L, -1)) return luaL_error(L, "Expecting an array of arrays");
    columns = static_cast<int>(lua_objlen(L, -1));
    lua_pop(L, 1);
  }
  KRVector* vector = push_vector(L, rows, columns);
  for (int r = 0; r < rows; ++r) {
    lua_rawgeti(L, 1, r + 1);
    if (!lua_istable(L, -1)) return luaL_error(L, "Expecting an array of arrays");
    float* row = vector->row(r);
    for (int c = 0; c < columns; ++c) {
      lua_rawgeti(L, -1, c + 1);
      // A row shorter than the first yields nil here and fails, while extra entries of a longer
      // row are ignored. lua_isnumber also accepts numeric strings such as "2.5".
      if (!lua_isnumber(L, -1)) return luaL_error(L, "Expecting a number in row %d, column %d", r + 1, c + 1);
      row[c] = static_cast<float>(lua_tonumber(L, -1));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  return 1;
}

KR_FUNCTION(Vector) {
  const int nargs = lua_gettop(L);
  int rows = 0, columns = 0;
  // One table gives the rows themselves; two counts give a zero-filled vector. count_at wants real
  // numbers, so numeric strings end in the error below.
  if (nargs == 1 && lua_istable(L, 1)) return vector_from_rows(L);
  if (nargs == 2 && count_at(L, 1, &rows) && count_at(L, 2, &columns)) {
    push_vector(L, rows, columns);
    return 1;
  }
  return luaL_error(L, "Invalid arguments");
}

// A 1-based column of the vector, as a 0-based index.
static int column_at(lua_State* L, int index, const KRVector* vector) {
  lua_Integer column = luaL_checkinteger(L, index);
  if (column < 1 || column > vector->stride) luaL_error(L, "Invalid column: %d", static_cast<int>(column));
  return static_cast<int>(column) - 1;
}

// min + r * (max - min) with r in [0, 1) from random(); rounding to float
// must not reach max.
static float random_between(double min, double max) {
  // random() returns 0 to 2147483647, so dividing by 2 to the 31st keeps r below 1.
  const double r = static_cast<double>(random()) / 2147483648.0;
  const float value = static_cast<float>(min + r * (max - min));
  const float end = static_cast<float>(max);
  // Between 0 and 1 the largest r is so close to 1 that it becomes 1.0f as a float; the result
  // then steps back to the neighbouring float. Stepping towards min keeps this right when min is
  // the larger of the two.
  return value == end ? std::nextafter(end, static_cast<float>(min)) : value;
}

KR_FUNCTION(GenerateVectorColumn) {
  KRVector* vector = kr_expect_KRVector(L, 1);
  const int column = column_at(L, 2, vector);
  const double min = luaL_checknumber(L, 3);
  const double max = luaL_optnumber(L, 4, min);
  for (int r = 0; r < vector->size; ++r) {
    // With no maximum given, or one equal to min, the column is filled with min and no random
    // number is used up.
    vector->row(r)[column] = max != min ? random_between(min, max) : static_cast<float>(min);
  }
  vector->rows_written();
  return 0;
}

// Columns column..column + needed - 1 (1-based column) lie inside rows of
// the vector's stride.
static bool columns_fit(lua_Integer column, int needed, const KRVector* vector) {
  // With a stride of 6, column 3 leaves 6 - 2 = 4 columns, just enough for an image quad.
  // Subtracting from the stride avoids the overflow that adding to a huge column could cause.
  return column >= 1 && vector->stride - (column - 1) >= needed;
}

// Writes four rows per offset row: the image's corner position moved by the offset, then that
// corner's texture coordinates. The arguments are checked before the first write, so an error
// leaves the vector as it was.
KR_FUNCTION(FillVectorColumnsWithImageQuads) {
  KRVector* vector = kr_expect_KRVector(L, 1);
  const lua_Integer column = luaL_checkinteger(L, 2);
  KRTexturedNode* image = kr_expect_KRTexturedNode(L, 3);
  KRVector* offsets = kr_expect_KRVector(L, 4);
  const lua_Integer offset_column = luaL_checkinteger(L, 5);
  if (vector->size < 4) return luaL_error(L, "Vector size must be at least 4");
  if (vector->size % 4 != 0) return luaL_error(L, "Vector size must be divisible by 4");
  if (offsets->size != vector->size / 4) {
    return luaL_error(L, "Offsets vector must be a quarter of the size of the target vector");
  }
  if (column < 1) return luaL_error(L, "Invalid column: %d", static_cast<int>(column));
  if (!columns_fit(column, 4, vector)) return luaL_error(L, "Vector stride to small (must be at least 4)");
  if (offset_column < 1) return luaL_error(L, "Invalid offset column: %d", static_cast<int>(offset_column));
  if (!columns_fit(offset_column, 2, offsets)) {
    return luaL_error(L, "Not enough columns in offsets vector (must be at least 2)");
  }
  // Corners 0, 1, 3, 2 of the quad: triangle-strip order.
  static const int kStripCorners[4] = {0, 1, 3, 2};
  const float* xy = image->world_vertices;
  const int16_t* st = image->tex_coords;
  for (int i = 0; i < offsets->size; ++i) {
    const float* offset = offsets->row(i) + (offset_column - 1);
    for (int k = 0; k < 4; ++k) {
      const int corner = kStripCorners[k];
      // The offset in row 2 (0-based) fills rows 8 to 11 of the target. Columns outside the four
      // written ones keep their values, such as colors set earlier.
      float* out = vector->row(4 * i + k) + (column - 1);
      out[0] = xy[2 * corner] + offset[0];
      out[1] = xy[2 * corner + 1] + offset[1];
      // The integer texture coordinates become floats of the same value, without scaling.
      out[2] = st[2 * corner];
      out[3] = st[2 * corner + 1];
    }
  }
  vector->rows_written();
  return 0;
}

// --- the draw-vector node ---

static const char* problem(const char* format, int a, int b = 0) {
  std::snprintf(VECTORS.message, sizeof VECTORS.message, format, a, b);
  return VECTORS.message;
}

// Returns the first problem found; the order matters, since the stride can be read only once a
// vector is known to exist. It expects 0-based offsets, so it is meaningful only from init()
// onwards.
const char* KRDrawVector::layout_problem() {
  if (!vector) return "A vector must be specified";
  if (dimensions != 2 && dimensions != 3) return problem("Dimensions must be 2 or 3 (%d)", dimensions);
  const int stride = vector->stride;
  if (dimensions > stride) return problem("Dimensions (%d) exceed the vector's %d columns", dimensions, stride);
  // A color takes four columns, so a stride of 6 allows offsets 0 to 2.
  if (color_offset != -1 && (color_offset < 0 || color_offset >= stride - 3)) {
    return problem("Invalid color offset (%d)", color_offset);
  }
  if (texture_offset != -1) {
    // Texture coordinates take two columns, so a stride of 6 allows offsets 0 to 4.
    if (texture_offset < 0 || texture_offset >= stride - 1) {
      return problem("Invalid texture offset (%d)", texture_offset);
    }
    if (!image) return "An image must be provided if a texture offset is given.";
  }
  return nullptr;
}

// Subtracting one turns column 5 into index 4 and the 0 for none into -1. This must happen exactly
// once per node, because a second run would shift the offsets again.
void KRDrawVector::init(lua_State* L) {
  vertex_offset = 0;
  color_offset -= 1;
  texture_offset -= 1;
  if (const char* message = layout_problem()) luaL_error(L, "%s", message);
  initialized = true;
  drawable = true;
}

void KRDrawVector::recheck() {
  // Before init() the offsets are still 1-based and properties may be missing, so checking then
  // would report problems that are not there.
  if (!initialized) return;
  const char* message = layout_problem();
  if (message) krLog("%s; the vector is not drawn", message);
  drawable = message == nullptr;
}

KRDrawVector::~KRDrawVector() { leave_vector(); }

// Works through the current vector reference, so it has to run before that reference changes.
// After vector_gone() the flag is false and the destroyed vector is not touched.
void KRDrawVector::leave_vector() {
  if (!listed) return;
  std::vector<KRDrawVector*>& drawers = vector->drawers;
  // The search always finds this node, since listed is true only while it is in the list.
  drawers.erase(std::find(drawers.begin(), drawers.end(), this));
  listed = false;
}

void KRDrawVector::set_vector(const KRObjectWrite<KRVector>& write) {
  leave_vector();
  vector.set(write);
  listed = static_cast<bool>(vector);
  if (listed) vector->drawers.push_back(this);
  recheck();
}

KRBounds KRDrawVector::compute_bounds() {
  // drawable is tested first: it is true only after a check that found a vector, which makes the
  // access after it valid.
  if (!drawable || vector->size == 0) return KRBounds::empty();
  if (dimensions != 2) return KRBounds::unbounded();
  KRBounds box = KRBounds::empty();
  for (int r = 0; r < vector->size; ++r) {
    const float* xy = vector->row(r) + vertex_offset;
    // Each position enters as a rectangle of no size, so the box grows just enough to hold the
    // point.
    box.add(KRBounds::rect(xy[0], xy[1], xy[0], xy[1]));
  }
  return box;
}

void KRDrawVector::set_dimensions(int value) {
  dimensions = value;
  recheck();
}

void KRDrawVector::set_color_offset(int value) {
  color_offset = value;
  recheck();
}

void KRDrawVector::set_texture_offset(int value) {
  texture_offset = value;
  recheck();
}

void KRDrawVector::set_image(const KRObjectWrite<KRImage>& write) {
  image.set(write);
  recheck();
}

// rows is the first row to draw, which for a later batch is not the vector's first. The offsets
// count floats within a row, and the stride of a whole row lets position, color and texture
// columns lie side by side.
void KRDrawVector::set_pointers(const float* rows, int stride_bytes) {
  krVertexPointer(dimensions, KR_VERT_FLOAT, stride_bytes, rows + vertex_offset);
  if (texture_offset >= 0 && image) {
    krTexCoordPointer(2, KR_VERT_FLOAT, stride_bytes, rows + texture_offset);
  }
  if (color_offset >= 0) krColorPointer(4, KR_VERT_FLOAT, stride_bytes, rows + color_offset);
}

// Extends the shared pattern when more quads are asked for than before and otherwise reuses it.
// Quad 1 gets the indices 4, 5, 6, 6, 5, 7. Callers must stay within kQuadsPerBatch, or the 16-bit
// indices would wrap.
static const uint16_t* quad_indices(int quads) {
  std::vector<uint16_t>& indices = VECTORS.quad_indices;
  for (int q = static_cast<int>(indices.size()) / 6; q < quads; ++q) {
    const auto first = static_cast<uint16_t>(4 * q);
    for (int k : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<uint16_t>(first + k));
  }
  return indices.data();
}

// The indices start at 0 in each batch, so the pointers are moved instead: 20000 quads go out as
// 16384 and then 3616, the second batch starting at row 65536. Rows beyond the last multiple of
// four are not drawn.
void KRDrawVector::draw_quads(int stride_bytes) {
  const int quads = vector->size / 4;
  const uint16_t* indices = quad_indices(quads < kQuadsPerBatch ? quads : kQuadsPerBatch);
  for (int first = 0; first < quads; first += kQuadsPerBatch) {
    const int count = quads - first < kQuadsPerBatch ? quads - first : kQuadsPerBatch;
    set_pointers(vector->row(4 * first), stride_bytes);
    krDrawElements(KR_DRAW_TRIANGLES, 6 * count, indices);
  }
}

void KRDrawVector::draw() {
  if (!drawable || vector->size == 0) return;
  const int stride_bytes = vector->stride * static_cast<int>(sizeof(float));
  // With no buffer bound, OpenGL takes the pointers set below as addresses in client memory rather
  // than offsets into a buffer.
  krBindVertBuffer(0);
  if (texture_offset >= 0 && image) {
    krEnableTexture(image->texture_id);
  } else {
    krDisableTextures();
  }
  if (color_offset >= 0) krEnableColorArrays();
  if (mode == KR_DRAW_VECTOR_QUADS) {
    draw_quads(stride_bytes);
  } else {
    set_pointers(vector->row(0), stride_bytes);
    krDrawArrays(mode, 0, vector->size);
  }
  // OpenGL leaves the current color undefined after drawing with a color array, so the tint is put
  // back. The pointer is cleared so that it no longer refers to the vector's memory.
  if (color_offset >= 0) {
    krDisableColorArrays();
    krColorPointer(4, KR_VERT_FLOAT, 0, nullptr);
    krRestoreTint();
  }
}
