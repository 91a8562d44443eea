// Wrappers that change the modelview matrix while their child draws. The
// change is not undone afterwards: containers that need isolation push and
// pop around their entries. Translate, rotate and scale also map input
// points back into their child's space.
#pragma once

#include "scene/krscene.h"

class KRTranslateNode : public KRWrapNode {
 public:
  void draw() override;
  bool inverse_transform(float* px, float* py) override;
  float x = 0, y = 0, z = 0;
 protected:
  KRBounds compute_bounds() override;
};
KR_DECLARE_CLASS(KRTranslateNode);

// Counter-clockwise by angle degrees about (cx, cy).
class KRRotateNode : public KRWrapNode {
 public:
  void draw() override;
  bool inverse_transform(float* px, float* py) override;
  float angle = 0, cx = 0, cy = 0;
 protected:
  KRBounds compute_bounds() override;
};
KR_DECLARE_CLASS(KRRotateNode);

// Each axis by its own factor times the uniform one.
class KRScaleNode : public KRWrapNode {
 public:
  // kr.Scale(node, s) scales uniformly by s.
  void init(lua_State* L) override;
  void draw() override;
  bool inverse_transform(float* px, float* py) override;
  float scale_x = 1, scale_y = 1, scale_z = 1, scale = 1;
 protected:
  KRBounds compute_bounds() override;
};
KR_DECLARE_CLASS(KRScaleNode);

// x' = x + yx y + zx z, y' = xy x + y + zy z, z' = xz x + yz y + z.
class KRShearNode : public KRWrapNode {
 public:
  void draw() override;
  float xy = 0, xz = 0, yx = 0, yz = 0, zx = 0, zy = 0;
 protected:
  KRBounds compute_bounds() override;
};
KR_DECLARE_CLASS(KRShearNode);

// A 4 x 4 matrix in row order: m1 m2 m3 m4 is the first row.
class KRTransformNode : public KRWrapNode {
 public:
  void draw() override;
  float m1 = 1, m2 = 0, m3 = 0, m4 = 0;
  float m5 = 0, m6 = 1, m7 = 0, m8 = 0;
  float m9 = 0, m10 = 0, m11 = 1, m12 = 0;
  float m13 = 0, m14 = 0, m15 = 0, m16 = 1;
 protected:
  KRBounds compute_bounds() override;
};
KR_DECLARE_CLASS(KRTransformNode);
