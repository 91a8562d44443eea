// The frame batcher. Consecutive 2D triangle fans drawn in the same state
// (the same texture or none, blend mode, texture mode and switches) are
// collected here with their positions already through the modelview matrix
// and the tint in every vertex, and go to OpenGL as one draw call of quads.
// The device layer appends to it and draws it before any call that would
// change how its contents draw.
//
// Quads, not indexed triangles: a software rasterizer recognises a quad that
// is an upright rectangle and fills it without triangle set-up, which halves
// the CPU cost of a sprite there. A fan of more points becomes one quad per
// triangle, its last point repeated, so it covers exactly the fan's pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/krmatrix.h"
#include "gfx/krtypes.h"

struct KRBatchVertex {
  float x, y, z;
  float r, g, b, a;
  float s, t;  // texture units of 1/kKRTexCoordUnit
};

// The part of the world an orthographic projection shows, drawn in by less
// than a pixel on each side, and its depth range. An upright quad is cut to
// it (its texture coordinates with it), or left out when it lies outside:
// the same pixels are drawn, but a software rasterizer sends a whole draw
// through its slow clipping path when any vertex lies outside the view.
struct KRBatchClip {
  float left, right, bottom, top;
  float nearest_z, farthest_z;
};

inline bool krSameColor(const KRColor& a, const KRColor& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

struct KRBatch {
  // Grown by doubling and never shrunk: no allocation once warm.
  std::vector<KRBatchVertex> vertices;
  size_t vertex_count = 0;
  // Whether every vertex has `color`: then it draws as the current colour,
  // without a colour array.
  bool one_color = true;
  KRColor color = {1, 1, 1, 1};
  bool flushing = false;  // set while the device layer draws the contents

  bool empty() const { return vertex_count == 0; }
  void clear() { vertex_count = 0; }
  // A fan of n x, y points (n >= 3) as quads; st holds n s, t pairs, or is
  // null for an untextured fan. clip may be null.
  void append_fan(const KRMatrix& modelview, const KRColor& color, const float* xy, int n, const int16_t* st,
                  const KRBatchClip* clip);
};

// Whether draws may be batched: on unless the build turned it off or the
// environment sets KARVEL_BATCH=0.
bool krBatchingFromEnvironment();
