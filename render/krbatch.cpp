/*
 * Collects triangle fans in one growing array, with the modelview matrix applied on the CPU so
 * that fans drawn under different matrices share it. append_fan stores them as four-vertex quads
 * and notes whether one colour still covers the batch. vertex_count marks the used part; the
 * vector itself is kept larger.
 */
#include "render/krbatch.h"

#include <cstdlib>
#include <cstring>

// KARVEL_BATCH_DEFAULT comes from the build setting of that name.
template <typename T>
static T* reserve(std::vector<T>& items, size_t used, size_t more) {
  if (used + more > items.size()) {
    // Doubles from 1024: with 1020 used and 8 more wanted, it grows to 2048.
    size_t size = items.empty() ? 1024 : items.size();
    while (size < used + more) size *= 2;
    items.resize(size);
  }
  return items.data() + used;
}

void KRBatch::append_fan(const KRMatrix& modelview, const KRColor& color, const float* xy, int n,
                         const int16_t* st) {
  if (vertex_count == 0) {
    one_color = true;
    this->color = color;
  } else if (one_color && !krSameColor(color, this->color)) {
    one_color = false;
  }
  const float* m = modelview.m;
  auto put = [&](KRBatchVertex* vertex, int i) {
    const float x = xy[2 * i], y = xy[2 * i + 1];
    vertex->x = m[0] * x + m[4] * y + m[12];
    vertex->y = m[1] * x + m[5] * y + m[13];
    vertex->z = m[2] * x + m[6] * y + m[14];
    vertex->r = color.r;
    vertex->g = color.g;
    vertex->b = color.b;
    vertex->a = color.a;
    vertex->s = st ? st[2 * i] : 0;
    vertex->t = st ? st[2 * i + 1] : 0;
  };
  if (n == 4) {
    KRBatchVertex* vertex = reserve(vertices, vertex_count, 4);
    for (int i = 0; i < 4; ++i) put(vertex + i, i);
    vertex_count += 4;
    return;
  }
  // A quad (0, i, i + 1, i + 1) draws the triangle (0, i, i + 1) and an
  // empty one.
  const size_t more = 4 * static_cast<size_t>(n - 2);
  // Five points take 4 * 3 = 12 vertices. n must be at least 2, or the cast of n - 2 gives a huge
  // size.
  KRBatchVertex* vertex = reserve(vertices, vertex_count, more);
  for (int i = 1; i + 1 < n; ++i, vertex += 4) {
    put(vertex, 0);
    put(vertex + 1, i);
    put(vertex + 2, i + 1);
    vertex[3] = vertex[2];
  }
  vertex_count += more;
}

bool krBatchingFromEnvironment() {
  const char* setting = getenv("KARVEL_BATCH");
  // Set but empty counts as unset; any text other than exactly 0 turns batching on.
  if (setting && *setting) return strcmp(setting, "0") != 0;
  return KARVEL_BATCH_DEFAULT != 0;
}
