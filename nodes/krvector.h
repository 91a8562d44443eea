// Vectors: script-visible tables of floats, one row per vertex and one
// column per component, filled from scripts in bulk; and the draw-vector
// node that draws one as a vertex array in a single call.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "binding/krobject.h"
#include "gfx/krtypes.h"
#include "nodes/krimagenode.h"
#include "scene/krscene.h"

class KRDrawVector;

class KRVector : public KRObject {
 public:
  ~KRVector() override;
  // Zero-filled rows of columns floats, all in use; false when the memory
  // cannot be had.
  bool allocate(int rows, int columns);
  float* row(int index) { return data.get() + static_cast<size_t>(index) * stride; }
  const float* row(int index) const { return data.get() + static_cast<size_t>(index) * stride; }
  // After the rows were written: the nodes drawing them are bounded anew.
  void rows_written();

  int stride = 0;
  int capacity = 0;
  int size = 0;
  std::unique_ptr<float[], decltype(&std::free)> data{nullptr, &std::free};
  // The nodes whose vector this is; each leaves when it takes another or
  // goes, and the vector tells those still here when it goes first.
  std::vector<KRDrawVector*> drawers;
};
KR_DECLARE_CLASS(KRVector);

// Beside the ordinary draw modes: every four rows, in the strip order that
// kr.FillVectorColumnsWithImageQuads writes, make a quad of their own.
constexpr KRDrawMode KR_DRAW_VECTOR_QUADS = static_cast<KRDrawMode>(0x0007);  // GL_QUADS

// Offsets are 0-based columns, -1 for none, once init has run; the
// constructor takes them 1-based, 0 for none.
class KRDrawVector : public KRSceneNode {
 public:
  ~KRDrawVector() override;
  // Converts the offsets and checks the layout; a bad one is a Lua error.
  void init(lua_State* L) override;
  void draw() override;
  // The vector was destroyed in the same collection, before this node.
  void vector_gone() { listed = false; }

  void set_vector(const KRObjectWrite<KRVector>& write);
  int get_dimensions() const { return dimensions; }
  void set_dimensions(int value);
  int get_color_offset() const { return color_offset; }
  void set_color_offset(int value);
  int get_texture_offset() const { return texture_offset; }
  void set_texture_offset(int value);
  void set_image(const KRObjectWrite<KRImage>& write);

  KRRef<KRVector> vector{"vector"};
  int dimensions = 2;
  int vertex_offset = 1;
  int color_offset = 0;
  int texture_offset = 0;
  KRDrawMode mode = KR_DRAW_TRIANGLES;
  KRRef<KRImage> image{"image"};
  bool initialized = false;
  // False while a later write has left a layout that would read outside
  // the vector: the node then draws nothing.
  bool drawable = false;

 protected:
  // The box of the drawn rows' positions; unbounded with depth.
  KRBounds compute_bounds() override;

 private:
  void leave_vector();

  // Whether this node is in its vector's drawers.
  bool listed = false;

  // The reason the current layout cannot be drawn, or null.
  const char* layout_problem();
  // After a write once initialized: the same checks as init, logged.
  void recheck();
  void set_pointers(const float* rows, int stride_bytes);
  void draw_quads(int stride_bytes);
};
KR_DECLARE_CLASS(KRDrawVector);
