#include "scene/krtransform.h"

#include <cmath>

#include "gfx/kropengl.h"

// --- translate ---

void KRTranslateNode::draw() {
  if (!child) return;
  krTranslate(x, y, z);
  KRWrapNode::draw();
}

bool KRTranslateNode::inverse_transform(float* px, float* py) {
  *px -= x;
  *py -= y;
  return true;
}

KRBounds KRTranslateNode::compute_bounds() { return child_bounds().translated(x, y); }

KR_CLASS(KRTranslateNode, "kr.Translate", "kr.Wrap",
         KR_FIELD(x),
         KR_FIELD(y),
         KR_FIELD(z));

// --- rotate ---

void KRRotateNode::draw() {
  if (!child) return;
  // The last call acts on the child's points first: the centre moves to the origin, the turn
  // happens there, then the centre moves back.
  krTranslate(cx, cy, 0);
  krRotate(angle, 0, 0, 1);
  krTranslate(-cx, -cy, 0);
  KRWrapNode::draw();
}

bool KRRotateNode::inverse_transform(float* px, float* py) {
  float a = -angle * 0.017453292f;
  float c = cosf(a), s = sinf(a);
  // With angle 90 about (10, 0), the point (10, 1) gives dx 0, dy 1, c 0 and s -1, and so maps
  // back to (11, 0).
  float dx = *px - cx, dy = *py - cy;
  *px = cx + dx * c - dy * s;
  *py = cy + dx * s + dy * c;
  return true;
}

KRBounds KRRotateNode::compute_bounds() {
  float a = angle * 0.017453292f;
  float c = cosf(a), s = sinf(a);
  return child_bounds().mapped(c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy);
}

KR_CLASS(KRRotateNode, "kr.Rotate", "kr.Wrap",
         KR_FIELD(angle),
         KR_FIELD(cx),
         KR_FIELD(cy));

// --- scale ---

void KRScaleNode::init(lua_State* L) {
  // The stack holds the constructor's arguments and the new object.
  if (lua_gettop(L) == 3 && lua_type(L, 2) == LUA_TNUMBER) {
    // The lone number was stored in scale_x, so it moves to the uniform factor and scale_x returns
    // to 1. This leaves scale_z at 1, which inverse_transform requires.
    scale = scale_x;
    scale_x = 1;
  }
}

void KRScaleNode::draw() {
  if (!child) return;
  krScale(scale_x * scale, scale_y * scale, scale_z * scale);
  KRWrapNode::draw();
}

// Points off the plane z = 0 cannot be mapped back, so a scale in z shields
// the child from input.
bool KRScaleNode::inverse_transform(float* px, float* py) {
  if (scale_x == 0 || scale_y == 0 || scale == 0 || scale_z != 1) return false;
  *px /= scale_x * scale;
  *py /= scale_y * scale;
  return true;
}

KRBounds KRScaleNode::compute_bounds() {
  return child_bounds().mapped(scale_x * scale, 0, 0, scale_y * scale, 0, 0);
}

KR_CLASS(KRScaleNode, "kr.Scale", "kr.Wrap",
         KR_FIELD(scale_x),
         KR_FIELD(scale_y),
         KR_FIELD(scale_z),
         KR_FIELD(scale));

// --- shear and matrix ---

void KRShearNode::draw() {
  if (!child) return;
  // The array is laid out column by column, so the first four values are what x contributes to x',
  // y', z' and w.
  const float columns[16] = {1, xy, xz, 0, yx, 1, yz, 0, zx, zy, 1, 0, 0, 0, 0, 1};
  krMultMatrix(columns);
  KRWrapNode::draw();
}

// Depth moved into x or y would put a child's flat box somewhere else.
KRBounds KRShearNode::compute_bounds() {
  if (zx != 0 || zy != 0) return KRBounds::unbounded();
  return child_bounds().mapped(1, xy, yx, 1, 0, 0);
}

KR_CLASS(KRShearNode, "kr.Shear", "kr.Wrap",
         KR_FIELD(xy),
         KR_FIELD(xz),
         KR_FIELD(yx),
         KR_FIELD(yz),
         KR_FIELD(zx),
         KR_FIELD(zy));

void KRTransformNode::draw() {
  if (!child) return;
  // The fields are in row order, so they are transposed here into columns.
  const float columns[16] = {m1, m5, m9, m13, m2, m6, m10, m14, m3, m7, m11, m15, m4, m8, m12, m16};
  krMultMatrix(columns);
  KRWrapNode::draw();
}

// Only a matrix that keeps depth out of x and y and w at 1 maps a box onto
// a box.
KRBounds KRTransformNode::compute_bounds() {
  if (m3 != 0 || m7 != 0 || m13 != 0 || m14 != 0 || m15 != 0 || m16 != 1) return KRBounds::unbounded();
  return child_bounds().mapped(m1, m5, m2, m6, m4, m8);
}

KR_CLASS(KRTransformNode, "kr.Transform", "kr.Wrap",
         KR_FIELD(m1), KR_FIELD(m2), KR_FIELD(m3), KR_FIELD(m4),
         KR_FIELD(m5), KR_FIELD(m6), KR_FIELD(m7), KR_FIELD(m8),
         KR_FIELD(m9), KR_FIELD(m10), KR_FIELD(m11), KR_FIELD(m12),
         KR_FIELD(m13), KR_FIELD(m14), KR_FIELD(m15), KR_FIELD(m16));
