#include "nodes/kratlas.h"

#include <cstdio>
#include <memory>

#include "base/krutil.h"
#include "gfx/kropengl.h"

static struct {
  int atlases_made = 0;  // numbers the atlas images for paste messages
} ATLAS;

KRAtlas::KRAtlas(const KRImagePacker* packer, KRTextureFilter min_filter,
                 KRTextureFilter mag_filter) {
  char name[32];
  snprintf(name, sizeof name, "atlas%d", ++ATLAS.atlases_made);
  std::unique_ptr<KRImageBuffer> image(krCreateAtlasImage(name, packer));
  texture_id = krGenTexture();
  krTextureMinFilter(min_filter);
  krTextureMagFilter(mag_filter);
  // The picture at the atlas's origin must not blend with the opposite edge.
  krTextureClampToEdge();
  // Without its picture the texture still gets its size, so the images
  // drawn from it keep their place.
  krTexImage(packer->width, packer->height, image ? image->bb_pixels.get() : nullptr);
}

KRAtlas::~KRAtlas() { krDeleteTexture(texture_id); }

void krEnableTexture(unsigned texture) {
  krBindTexture(texture);
  krEnableTexturing();
  krEnableTextureCoordArrays();
}

void krDisableTextures() {
  krDisableTexturing();
  krDisableTextureCoordArrays();
}

// A fresh run numbers its atlases from 1 again, as a fresh process does.
void krResetAtlasRunState() { ATLAS.atlases_made = 0; }
