#include "gfx/krbatch.h"

#include <algorithm>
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

// Whether the quad is an upright rectangle, its texture coordinates an
// affine map of it, within the depth range: only then is cutting it exact.
static bool cuttable(const KRBatchVertex* v, const KRBatchClip& clip) {
  const bool along_x = v[0].y == v[1].y && v[2].y == v[3].y && v[1].x == v[2].x && v[0].x == v[3].x;
  const bool along_y = v[0].x == v[1].x && v[2].x == v[3].x && v[1].y == v[2].y && v[0].y == v[3].y;
  if (along_x == along_y) return false;  // tilted, or without area
  for (int i = 0; i < 4; ++i) {
    if (v[i].z < clip.nearest_z || v[i].z > clip.farthest_z) return false;
  }
  return v[2].s == v[1].s + v[3].s - v[0].s && v[2].t == v[1].t + v[3].t - v[0].t;
}

// False when the quad lies wholly outside the clip and draws nothing,
// tilted or not: the clip's x and y do not depend on depth.
static bool clip_quad(KRBatchVertex* v, const KRBatchClip& clip) {
  float left = v[0].x, right = v[0].x, bottom = v[0].y, top = v[0].y;
  for (int i = 1; i < 4; ++i) {
    left = std::min(left, v[i].x);
    right = std::max(right, v[i].x);
    bottom = std::min(bottom, v[i].y);
    top = std::max(top, v[i].y);
  }
  if (right <= clip.left || left >= clip.right || top <= clip.bottom || bottom >= clip.top) return false;
  if (!cuttable(v, clip)) return true;
  if (left >= clip.left && right <= clip.right && bottom >= clip.bottom && top <= clip.top) return true;
  // Each corner moves into the clip; its texture coordinates follow along
  // the quad's two sides from corner 0.
  const KRBatchVertex origin = v[0], side1 = v[1], side3 = v[3];
  for (int i = 0; i < 4; ++i) {
    KRBatchVertex& corner = v[i];
    corner.x = std::min(std::max(corner.x, clip.left), clip.right);
    corner.y = std::min(std::max(corner.y, clip.bottom), clip.top);
    const float dx = corner.x - origin.x, dy = corner.y - origin.y;
    const float along1 = side1.x != origin.x ? dx / (side1.x - origin.x) : dy / (side1.y - origin.y);
    const float along3 = side3.x != origin.x ? dx / (side3.x - origin.x) : dy / (side3.y - origin.y);
    corner.s = origin.s + along1 * (side1.s - origin.s) + along3 * (side3.s - origin.s);
    corner.t = origin.t + along1 * (side1.t - origin.t) + along3 * (side3.t - origin.t);
  }
  return true;
}

void KRBatch::append_fan(const KRMatrix& modelview, const KRColor& color, const float* xy, int n,
                         const int16_t* st, const KRBatchClip* clip) {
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
    if (!clip || clip_quad(vertex, *clip)) vertex_count += 4;
    return;
  }
  // A quad (0, i, i + 1, i + 1) draws the triangle (0, i, i + 1) and an
  // empty one.
  const size_t more = 4 * static_cast<size_t>(n - 2);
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
  if (setting && *setting) return strcmp(setting, "0") != 0;
  return KARVEL_BATCH_DEFAULT != 0;
}
