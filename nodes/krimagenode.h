// Nodes that draw one textured quad: the base of images and render
// targets, and the image node cut from an atlas.
#pragma once

#include <cstddef>
#include <cstdint>

#include "binding/krobject.h"
#include "nodes/kratlas.h"
#include "nodes/krquad.h"
#include "scene/krscene.h"

// Corners 0 to 3 are left-bottom, right-bottom, right-top, left-top, drawn
// as one triangle fan. A node made directly by a script has no texture and
// no buffers, and draws nothing.
class KRTexturedNode : public KRSceneNode {
 public:
  KRTexturedNode() = default;
  ~KRTexturedNode() override;
  void draw() override;

  float left() const { return world_vertices[0]; }
  float bottom() const { return world_vertices[1]; }
  float right() const { return world_vertices[2]; }
  float top() const { return world_vertices[5]; }
  int tex_left() const { return tex_coords[0]; }
  int tex_bottom() const { return tex_coords[1]; }
  int tex_right() const { return tex_coords[2]; }
  int tex_top() const { return tex_coords[5]; }

  unsigned texture_id = 0;
  unsigned vertbuf = 0;
  unsigned texbuf = 0;
  size_t texbuf_offset = 0;  // where tex_coords start in texbuf
  int16_t tex_coords[8] = {};
  float world_vertices[8] = {};

 protected:
  KRBounds compute_bounds() override { return KRBounds::of_points(world_vertices, 4); }
  // Fills both vertex buffers once from the quad.
  void set_quad(unsigned texture, const KRQuad& quad);
};
KR_DECLARE_CLASS(KRTexturedNode);

// An image packed into an atlas; the atlas lives as long as any of its
// images does.
class KRImage : public KRTexturedNode {
 public:
  KRImage() = default;
  KRImage(KRAtlas* atlas, int atlas_width, int atlas_height, const KRImagePacker& node);
  ~KRImage() override;

  float width() const { return world_width; }
  float height() const { return world_height; }

  KRAtlas* atlas = nullptr;
  float world_width = 0;
  float world_height = 0;

 protected:
  // The quad is the packer's, once and for all.
  bool bounds_fixed() const override { return true; }
};
KR_DECLARE_CLASS(KRImage);
