// The device layer's batch: consecutive draws of the same state collected
// into one, and the flush that draws them before anything changes that
// state (gfx/krdevice.h says which calls may skip it).
#include <algorithm>
#include <cmath>

#include "gfx/krdevice.h"
#include "gfx/kropengl.h"

using namespace krdevice;

void krSetBatching(bool on) {
  flush_batch();
  DL.batching = on;
}

bool krBatching() { return DL.batching; }

// Lighting and fog would need the eye-space vertices and normals of each
// draw, a projective modelview a w per vertex, and the other client arrays
// would be read past the batch's own.
static bool batch_accepts() {
  const Cache& cache = DL.cache;
  return DL.batching && !DL.batch.flushing && cache.vertex_arrays && !cache.color_arrays && !cache.normal_arrays &&
         !cache.index_arrays && !cache.lighting && !cache.fog && modelview_top().affine();
}

// A quarter pixel in from the view's sides: every pixel centre inside the
// view stays inside, and no cut vertex lands on the view's very edge, where
// rounding could put it outside.
static bool batch_clip(KRBatchClip* clip) {
  const Projection& view = projection_top();
  if (view.kind != Projection::kOrtho || DL.viewport_width <= 0 || DL.viewport_height <= 0) return false;
  const float in_x = 0.25f * (view.right - view.left) / DL.viewport_width;
  const float in_y = 0.25f * (view.top - view.bottom) / DL.viewport_height;
  *clip = {std::min(view.left, view.right) + std::abs(in_x), std::max(view.left, view.right) - std::abs(in_x),
           std::min(view.bottom, view.top) + std::abs(in_y), std::max(view.bottom, view.top) - std::abs(in_y),
           std::min(-view.far, -view.near), std::max(-view.far, -view.near)};
  return true;
}

bool krBatchFan(const float* points, int n, const int16_t* tex_coords) {
  if (n < 3 || !batch_accepts()) return false;
  KRBatchClip clip;
  DL.batch.append_fan(modelview_top(), DL.color, points, n, tex_coords, batch_clip(&clip) ? &clip : nullptr);
  return true;
}

void krFlushBatch() { flush_batch(); }

static void issue_color(const KRColor& color) {
  KR_GL(glColor4f(color.r, color.g, color.b, color.a));
  check(HERE);
}

// Draws the contents through client arrays with an identity modelview, the
// colours as a colour array unless they are all one, then gives back the
// buffer binding and the colour: a flush can come between a caller's bind
// and its pointers, and it may come after the tint changed.
void krdevice::draw_batch() {
  KRBatch& batch = DL.batch;
  batch.flushing = true;
  const unsigned buffer = DL.cache.bound_vertbuffer;
  const KRBatchVertex* first = batch.vertices.data();
  const int stride = sizeof(KRBatchVertex);
  const bool own_color = batch.one_color && !krSameColor(batch.color, DL.color);
  krBindVertBuffer(0);
  krVertexPointer(3, KR_VERT_FLOAT, stride, &first->x);
  if (DL.cache.texture_coord_arrays) krTexCoordPointer(2, KR_VERT_FLOAT, stride, &first->s);
  if (!batch.one_color) {
    krEnableColorArrays();
    krColorPointer(4, KR_VERT_FLOAT, stride, &first->r);
  } else if (own_color) {
    issue_color(batch.color);
  }
  load_modelview(KRMatrix::identity());
  KR_GL(glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(batch.vertex_count)));
  check(HERE);
  ++DL.counts.draw_calls;
  DL.counts.quads += batch.vertex_count / 4;
  if (!batch.one_color) {
    krDisableColorArrays();
    // As every other colour-array draw leaves it, so a frame's calls do not
    // depend on what drew before it.
    krColorPointer(4, KR_VERT_FLOAT, 0, nullptr);
  }
  if (!batch.one_color || own_color) issue_color(DL.color);
  krBindVertBuffer(buffer);
  batch.clear();
  batch.flushing = false;
}
