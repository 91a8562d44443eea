/*
 * Draws a child under a changed tint, texture mode or blend mode, and fills rectangles. A wrapper
 * without a child returns before its push, so pushes and pops stay paired.
 */
#include "scene/krstatenode.h"

#include "gfx/krgraphics.h"

void KRTintNode::draw() {
  if (!child) return;
  // Tints multiply: alpha 0.5 inside another 0.5 gives 0.25.
  krPushTint(red, green, blue, alpha);
  KRWrapNode::draw();
  krPopTint();
}

KR_CLASS(KRTintNode, "kr.Tint", "kr.Wrap",
         KR_FIELD(red),
         KR_FIELD(green),
         KR_FIELD(blue),
         KR_FIELD(alpha));

void KRTextureModeNode::draw() {
  if (!child) return;
  krPushTextureMode(mode);
  KRWrapNode::draw();
  krPopTextureMode();
}

KR_CLASS(KRTextureModeNode, "kr.TextureMode", "kr.Wrap",
         KR_ENUM(mode, kr_texture_mode_names));

void KRBlendModeNode::draw() {
  if (!child) return;
  krPushBlendMode(mode);
  KRWrapNode::draw();
  krPopBlendMode();
}

KR_CLASS(KRBlendModeNode, "kr.BlendMode", "kr.Wrap",
         KR_ENUM(mode, kr_blend_mode_names));

// The same four fields feed compute_bounds, so drawing and culling agree.
void KRRectNode::draw() { krDrawRect(x1, y1, x2, y2); }

KR_CLASS(KRRectNode, "kr.Rect", "kr.SceneNode",
         KR_FIELD(x1),
         KR_FIELD(y1),
         KR_FIELD(x2),
         KR_FIELD(y2));
