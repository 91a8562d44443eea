// The device layer's matrices: the modelview stack kept on the CPU and
// loaded into OpenGL only for the draws that need it, the projection
// followed as far as batched quads need it, and the viewport.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/krdevice.h"
#include "gfx/kropengl.h"

using namespace krdevice;

static bool on_modelview() { return DL.matrix_mode == KR_MATRIX_MODELVIEW; }

// Loads the CPU modelview into OpenGL for a draw that uses it.
void krdevice::load_modelview(const KRMatrix& matrix) {
  Modelview& modelview = DL.modelview;
  if (modelview.loaded_known && modelview.loaded == matrix) return;
  if (!on_modelview()) KR_GL_KEEPS_BATCH(glMatrixMode(GL_MODELVIEW));
  KR_GL_KEEPS_BATCH(glLoadMatrixf(matrix.m));
  if (!on_modelview()) KR_GL_KEEPS_BATCH(glMatrixMode(DL.matrix_mode));
  modelview.loaded = matrix;
  modelview.loaded_known = true;
  check(HERE);
}

void krdevice::load_current_modelview() { load_modelview(modelview_top()); }

void krMatrixMode(KRMatrixMode mode) {
  DL.matrix_mode = mode;
  KR_GL_CHECKED(glMatrixMode(mode));
}

// The projection is followed only as far as batched quads need it: whether
// it is an orthographic projection and of what.
static bool on_projection() { return DL.matrix_mode == KR_MATRIX_PROJECTION; }
static void projection_becomes_other() {
  if (on_projection()) projection_top().kind = Projection::kOther;
}

// A push beyond the depth, or a pop of the last matrix, is refused and
// reported as OpenGL reports it for its own stacks.
void krPushMatrix() {
  // As OpenGL, which refuses a push beyond its depth.
  if (on_projection() && DL.projection.size() < DL.max_projection_depth) DL.projection.push_back(projection_top());
  if (!on_modelview()) {
    KR_GL_CHECKED(glPushMatrix());
  } else if (DL.modelview.stack.size() < Modelview::kMaxDepth) {
    DL.modelview.stack.push_back(modelview_top());
  } else {
    report(HERE);
  }
}

void krPopMatrix() {
  if (on_projection() && DL.projection.size() > 1) DL.projection.pop_back();
  if (!on_modelview()) {
    KR_GL_CHECKED(glPopMatrix());
  } else if (DL.modelview.stack.size() > 1) {
    DL.modelview.stack.pop_back();
  } else {
    report(HERE);
  }
}

void krLoadIdentity() {
  if (on_modelview()) {
    modelview_top() = KRMatrix::identity();
  } else {
    if (on_projection()) projection_top() = Projection{};
    KR_GL_CHECKED(glLoadIdentity());
  }
}

void krMultMatrix(const float* matrix) {
  if (on_modelview()) {
    modelview_top().multiply(matrix);
  } else {
    projection_becomes_other();
    KR_GL_CHECKED(glMultMatrixf(matrix));
  }
}

void krOrtho(float left, float right, float bottom, float top, float near, float far) {
  if (on_modelview()) {
    modelview_top().ortho(left, right, bottom, top, near, far);
  } else if (on_projection() && projection_top().kind == Projection::kIdentity) {
    projection_top() = Projection{Projection::kOrtho, left, right, bottom, top, near, far};
    KR_GL_CHECKED(glOrtho(left, right, bottom, top, near, far));
  } else {
    projection_becomes_other();
    KR_GL_CHECKED(glOrtho(left, right, bottom, top, near, far));
  }
}

void krFrustum(float left, float right, float bottom, float top, float near, float far) {
  if (on_modelview()) {
    modelview_top().frustum(left, right, bottom, top, near, far);
  } else {
    projection_becomes_other();
    KR_GL_CHECKED(glFrustum(left, right, bottom, top, near, far));
  }
}

void krTranslate(float x, float y, float z) {
  if (on_modelview()) {
    modelview_top().translate(x, y, z);
  } else {
    projection_becomes_other();
    KR_GL_CHECKED(glTranslatef(x, y, z));
  }
}

void krScale(float x, float y, float z) {
  if (on_modelview()) {
    modelview_top().scale(x, y, z);
  } else {
    projection_becomes_other();
    KR_GL_CHECKED(glScalef(x, y, z));
  }
}

void krRotate(float degrees, float x, float y, float z) {
  if (on_modelview()) {
    modelview_top().rotate(degrees, x, y, z);
  } else {
    projection_becomes_other();
    KR_GL_CHECKED(glRotatef(degrees, x, y, z));
  }
}

void krGetModelview(float* matrix) { memcpy(matrix, modelview_top().m, sizeof modelview_top().m); }
int krModelviewDepth() { return static_cast<int>(DL.modelview.stack.size()); }
bool krViewInModelSpace(float* x1, float* y1, float* x2, float* y2) {
  const Projection& view = projection_top();
  float left = -1, right = 1, bottom = -1, top = 1;
  if (view.kind == Projection::kOrtho) {
    left = view.left, right = view.right, bottom = view.bottom, top = view.top;
  } else if (view.kind != Projection::kIdentity) {
    return false;
  }
  if (DL.viewport_width <= 0 || DL.viewport_height <= 0) return false;
  const float* m = modelview_top().m;
  if (!modelview_top().affine() || m[8] != 0 || m[9] != 0) return false;
  const double a = m[0], b = m[1], c = m[4], d = m[5];
  const double det = a * d - b * c;
  if (!(std::abs(det) > 0) || !std::isfinite(det)) return false;
  const double pixel_x = std::abs(double(right) - left) / DL.viewport_width;
  const double pixel_y = std::abs(double(top) - bottom) / DL.viewport_height;
  const double ex1 = std::min(left, right) - pixel_x, ex2 = std::max(left, right) + pixel_x;
  const double ey1 = std::min(bottom, top) - pixel_y, ey2 = std::max(bottom, top) + pixel_y;
  // The inverse of x' = a x + c y + e, y' = b x + d y + f at the corners.
  double lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
  for (const double ex : {ex1, ex2}) {
    for (const double ey : {ey1, ey2}) {
      const double dx = ex - m[12], dy = ey - m[13];
      const double x = (d * dx - c * dy) / det, y = (a * dy - b * dx) / det;
      lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x);
      lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
    }
  }
  if (!std::isfinite(lo_x) || !std::isfinite(lo_y) || !std::isfinite(hi_x) || !std::isfinite(hi_y)) return false;
  // Room for the rounding of single-precision vertices far from the origin.
  const double slack = 1e-4 * std::max({1.0, std::abs(lo_x), std::abs(hi_x), std::abs(lo_y), std::abs(hi_y)});
  *x1 = static_cast<float>(lo_x - slack);
  *y1 = static_cast<float>(lo_y - slack);
  *x2 = static_cast<float>(hi_x + slack);
  *y2 = static_cast<float>(hi_y + slack);
  return true;
}

bool krModelviewCanPush() { return DL.modelview.stack.size() < Modelview::kMaxDepth; }
bool krModelviewCanPop() { return DL.modelview.stack.size() > 1; }

void krViewport(int x, int y, int width, int height) {
  DL.viewport_width = width;
  DL.viewport_height = height;
  KR_GL_CHECKED(glViewport(x, y, width, height));
}
