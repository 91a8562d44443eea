// The device layer's matrices: the modelview stack kept on the CPU and
// loaded into OpenGL only for the draws that need it, the projection
// followed as far as batched quads need it, and the viewport.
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
bool krModelviewCanPush() { return DL.modelview.stack.size() < Modelview::kMaxDepth; }
bool krModelviewCanPop() { return DL.modelview.stack.size() > 1; }

void krViewport(int x, int y, int width, int height) {
  DL.viewport_width = width;
  DL.viewport_height = height;
  KR_GL_CHECKED(glViewport(x, y, width, height));
}
