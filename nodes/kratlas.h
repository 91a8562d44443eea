// Atlas textures: one texture holding every image of a packer, shared by
// the image nodes cut from it through a count.
#pragma once

#include "gfx/krtypes.h"
#include "nodes/krpacker.h"

class KRAtlas {
 public:
  // Uploads the packer's images as one texture of the root's size.
  KRAtlas(const KRImagePacker* packer, KRTextureFilter min_filter, KRTextureFilter mag_filter);
  // Takes a texture made elsewhere, and deletes it with the atlas.
  explicit KRAtlas(unsigned texture) : texture_id(texture) {}
  virtual ~KRAtlas();
  KRAtlas(const KRAtlas&) = delete;
  KRAtlas& operator=(const KRAtlas&) = delete;

  unsigned texture_id = 0;
  int ref_count = 0;  // live image nodes drawing from the texture
};

// Binds the texture and switches texturing and texture-coordinate arrays on.
void krEnableTexture(unsigned texture);
void krDisableTextures();
