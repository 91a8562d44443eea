// Wrappers that push one drawing-state value while their child draws and pop
// it afterwards, and the plain filled rectangle.
#pragma once

#include "gfx/krtypes.h"
#include "scene/krscene.h"

// Multiplied into the current tint.
class KRTintNode : public KRWrapNode {
 public:
  void draw() override;
  float red = 1, green = 1, blue = 1, alpha = 1;
 protected:
  KRBounds compute_bounds() override { return child_bounds(); }
};
KR_DECLARE_CLASS(KRTintNode);

class KRTextureModeNode : public KRWrapNode {
 public:
  void draw() override;
  KRTextureMode mode = KRTextureMode(0);  // names no mode until set
 protected:
  KRBounds compute_bounds() override { return child_bounds(); }
};
KR_DECLARE_CLASS(KRTextureModeNode);

class KRBlendModeNode : public KRWrapNode {
 public:
  void draw() override;
  KRBlendMode mode = KR_BLEND_NORMAL;
 protected:
  KRBounds compute_bounds() override { return child_bounds(); }
};
KR_DECLARE_CLASS(KRBlendModeNode);

// Filled in the current colour; a leaf that takes no part in hit testing.
class KRRectNode : public KRSceneNode {
 public:
  void draw() override;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
 protected:
  KRBounds compute_bounds() override { return KRBounds::rect(x1, y1, x2, y2); }
};
KR_DECLARE_CLASS(KRRectNode);
