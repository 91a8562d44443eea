#include "render/krbatch.h"

#include <cstdlib>
#include <cstring>

// KARVEL_BATCH_DEFAULT comes from the build setting of that name.
template <typename T>
static T* reserve(std::vector<T>& items, size_t used, size_t more) {
  if (used + more > items.size()) {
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
  KRBatchVertex* vertex = reserve(vertices, vertex_count, n);
  for (int i = 0; i < n; ++i, ++vertex) {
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
  }
  const auto first = static_cast<uint32_t>(vertex_count);
  uint32_t* index = reserve(indices, index_count, 3 * static_cast<size_t>(n - 2));
  for (int i = 1; i + 1 < n; ++i) {
    *index++ = first;
    *index++ = first + i;
    *index++ = first + i + 1;
  }
  vertex_count += n;
  index_count += 3 * static_cast<size_t>(n - 2);
}

bool krBatchingFromEnvironment() {
  const char* setting = getenv("KARVEL_BATCH");
  if (setting && *setting) return strcmp(setting, "0") != 0;
  return KARVEL_BATCH_DEFAULT != 0;
}
