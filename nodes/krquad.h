// Where a packed image's quad lies: world corners that put the visible box
// where it sits in the untrimmed picture, centred on the origin, and atlas
// texture coordinates in units of 1/8192 of the texture's side.
#pragma once

#include <cstdint>

#include "gfx/krtypes.h"
#include "nodes/krpacker.h"

// Corners 0 to 3: left-bottom, right-bottom, right-top, left-top.
struct KRQuad {
  float world_vertices[8];
  int16_t tex_coords[8];
  float world_width, world_height;  // the whole untrimmed picture
};

// pixel_width and pixel_height are world units per design pixel; the
// buffer's scaling says how many of its pixels make one design pixel.
KRQuad krImageQuad(const KRImagePacker& node, int atlas_width, int atlas_height, float pixel_width,
                   float pixel_height);
