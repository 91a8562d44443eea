/*
 * Derives both corner sets of a packed image's quad from its trimmed box, in the same corner order
 * so that they pair up.
 */
#include "nodes/krquad.h"

static void set_corners(float* out, float x0, float y0, float x1, float y1) {
  const float corners[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
  for (int i = 0; i < 8; ++i) out[i] = corners[i];
}

KRQuad krImageQuad(const KRImagePacker& node, int atlas_width, int atlas_height, float pixel_width,
                   float pixel_height) {
  const KRImageBuffer& b = *node.occupant;
  KRQuad quad;
  float px = pixel_width / b.scaling, py = pixel_height / b.scaling;
  quad.world_width = b.width * px;
  quad.world_height = b.height * py;
  // With px at 1, a picture 100 wide whose visible box starts at 10 gets its left edge at 10 - 50
  // = -40.
  float left = b.bb_left * px - quad.world_width * 0.5f;
  float bottom = b.bb_bottom * py - quad.world_height * 0.5f;
  set_corners(quad.world_vertices, left, bottom, left + b.bb_width() * px,
              bottom + b.bb_height() * py);

  // Exact for the power-of-two sides an atlas always has.
  int us = kKRTexCoordUnit / atlas_width, ut = kKRTexCoordUnit / atlas_height;
  // In an atlas 1024 wide a pixel is 8 units, so a node at left 100 starts at 800.
  int s0 = node.left * us, t0 = node.bottom * ut;
  int s1 = s0 + b.bb_width() * us, t1 = t0 + b.bb_height() * ut;
  const int coords[8] = {s0, t0, s1, t0, s1, t1, s0, t1};
  for (int i = 0; i < 8; ++i) quad.tex_coords[i] = static_cast<int16_t>(coords[i]);
  return quad;
}
