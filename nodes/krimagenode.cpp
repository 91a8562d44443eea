/*
 * Draws one textured quad per node. A KRImage takes its quad from a packer node, set_quad copies
 * it into the node and into one vertex buffer, and draw offers the node's copy to the batch or
 * else draws from the buffer. Images share their atlas by count, and the one that drops it to zero
 * deletes it.
 */
#include "nodes/krimagenode.h"

#include <cstring>

#include "base/krutil.h"
#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"

static int create_image_directly(lua_State* L) { return luaL_error(L, "Don't create an image directly. Use kr.LoadImages instead."); }

KR_CLASS(KRTexturedNode, "kr.TexturedNode", "kr.SceneNode",
         KR_PROPERTY_RO(left, left),
         KR_PROPERTY_RO(bottom, bottom),
         KR_PROPERTY_RO(right, right),
         KR_PROPERTY_RO(top, top),
         KR_PROPERTY_RO(tex_left, tex_left),
         KR_PROPERTY_RO(tex_bottom, tex_bottom),
         KR_PROPERTY_RO(tex_right, tex_right),
         KR_PROPERTY_RO(tex_top, tex_top));

KR_CLASS(KRImage, "kr.Image", "kr.TexturedNode",
         KR_METHOD(new, create_image_directly),
         KR_PROPERTY_RO(width, width),
         KR_PROPERTY_RO(height, height));

KRTexturedNode::~KRTexturedNode() {
  if (vertbuf) krDeleteVertBuffer(vertbuf);
  // set_quad stores one buffer under both names, so it must be deleted only once.
  if (texbuf && texbuf != vertbuf) krDeleteVertBuffer(texbuf);
}

void KRTexturedNode::draw() {
  if (!texture_id || !vertbuf || !texbuf) return;
  krEnableTexture(texture_id);
  // True means the batch took the quad, so the buffers stay unused.
  if (krBatchFan(world_vertices, 4, tex_coords)) return;
  krBindVertBuffer(vertbuf);
  krVertexPointer(2, KR_VERT_FLOAT, 0, nullptr);
  krBindVertBuffer(texbuf);
  // With a buffer bound, the pointer argument is a byte offset into it: 32 after set_quad, just
  // past eight floats.
  krTexCoordPointer(2, KR_VERT_SHORT, 0, reinterpret_cast<const void*>(texbuf_offset));
  krDrawArrays(KR_DRAW_TRIANGLE_FAN, 0, 4);
}

void KRTexturedNode::set_quad(unsigned texture, const KRQuad& quad) {
  texture_id = texture;
  for (int i = 0; i < 8; ++i) {
    world_vertices[i] = quad.world_vertices[i];
    tex_coords[i] = quad.tex_coords[i];
  }
  // Both arrays in one buffer: drawing the same image again binds nothing.
  struct {
    float vertices[8];
    int16_t coords[8];
  } arrays;
  memcpy(arrays.vertices, world_vertices, sizeof world_vertices);
  memcpy(arrays.coords, tex_coords, sizeof tex_coords);
  vertbuf = texbuf = krGenVertBuffer();
  texbuf_offset = sizeof arrays.vertices;
  krBindVertBuffer(vertbuf);
  krStaticVertBufferData(sizeof arrays, &arrays);
  mark_bounds_dirty();
}

KRImage::KRImage(KRAtlas* image_atlas, int atlas_width, int atlas_height, const KRImagePacker& node)
    : atlas(image_atlas) {
  if (!node.occupant) {
    krLog("Packer occupant is NULL");
    krAbort();
  }
  ++atlas->ref_count;
  // The pixel size of this moment goes into the quad; a later change to it does not reach this
  // image.
  KRQuad quad = krImageQuad(node, atlas_width, atlas_height, krGetPixelWidth(), krGetPixelHeight());
  world_width = quad.world_width;
  world_height = quad.world_height;
  set_quad(atlas->texture_id, quad);
}

KRImage::~KRImage() {
  if (atlas && --atlas->ref_count <= 0) delete atlas;
}
