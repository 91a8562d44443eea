/*
 * Packs plain coloured boxes, builds an atlas texture from them in a real OpenGL context and reads
 * the result back. The tests follow the texture from upload through binding to deletion. The
 * packer has to be filled before the atlas is built from it, and the fixture keeps the boxes alive
 * meanwhile.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gfx/kropengl.h"
#include "nodes/kratlas.h"
#include "support/gl_trace.h"
#include "support/gl_window.h"

namespace {

class AtlasTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    krInitGLState();
  }
  // The fixture owns the buffer, and the returned pointer stays valid until the test ends. Growing
  // the vector moves the owning pointers but not the buffers.
  KRImageBuffer* box(int w, int h, uint32_t colour) {
    boxes.emplace_back(krCreateEmptyImageBuffer("box", w, h));
    for (int i = 0; i < w * h; ++i) boxes.back()->bb_pixels[i] = colour;
    return boxes.back().get();
  }
  GLint parameter(GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
  }

  GLWindow window{32, 32};
  std::vector<std::unique_ptr<KRImageBuffer>> boxes;
};

}  // namespace

TEST_F(AtlasTest, UploadsThePackedPictureWithItsFilters) {
  KRImagePacker packer(0, 0, 64, 64, 2048);
  ASSERT_TRUE(krPackImage(&packer, box(60, 60, 0xFF00FF00)));
  ASSERT_TRUE(krPackImage(&packer, box(3, 2, 0x80FF0000)));  // grows the atlas to 128 x 64
  // Built from the same packer without OpenGL, as the reference for the texels.
  std::unique_ptr<KRImageBuffer> expected(krCreateAtlasImage("expected", &packer));
  KRAtlas atlas(&packer, KR_FILTER_NEAREST, KR_FILTER_LINEAR);
  EXPECT_NE(atlas.texture_id, 0u);
  EXPECT_EQ(atlas.ref_count, 0);

  glBindTexture(GL_TEXTURE_2D, atlas.texture_id);
  GLint width = 0, height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  EXPECT_EQ(width, 128);
  EXPECT_EQ(height, 64);
  EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  // The filler differs from both box colours and from empty texels, so a readback that wrote
  // nothing would fail. This format yields 32-bit values with alpha in the top byte, which the
  // shift below relies on.
  std::vector<uint32_t> pixels(128 * 64, 0xDEADBEEF);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
  int inked = 0;
  for (int i = 0; i < 128 * 64; ++i) {
    ASSERT_EQ(pixels[i], expected->bb_pixels[i]) << "pixel " << i;
    inked += (pixels[i] >> 24) != 0;
  }
  // Guards against two equally empty pictures: 3600 + 6 = 3606 texels must have some alpha.
  EXPECT_EQ(inked, 60 * 60 + 3 * 2);
  EXPECT_EQ(pixels[0], 0xFF00FF00u);
}

TEST_F(AtlasTest, DestroyingTheAtlasDeletesItsTexture) {
  KRImagePacker packer(0, 0, 64, 64, 2048);
  ASSERT_TRUE(krPackImage(&packer, box(4, 4, 0xFFFFFFFF)));
  // The name is copied out because the atlas is gone when it is checked again.
  unsigned texture;
  {
    KRAtlas atlas(&packer, KR_FILTER_LINEAR, KR_FILTER_LINEAR);
    texture = atlas.texture_id;
    EXPECT_TRUE(glIsTexture(texture));
  }
  EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(AtlasTest, TextureSwitchesGoThroughTheCache) {
  KRImagePacker packer(0, 0, 64, 64, 2048);
  ASSERT_TRUE(krPackImage(&packer, box(4, 4, 0xFFFFFFFF)));
  KRAtlas atlas(&packer, KR_FILTER_LINEAR, KR_FILTER_LINEAR);
  // Starting from disabled makes the enabling below a real change.
  krDisableTextures();
  krEnableTexture(atlas.texture_id);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(unsigned(bound), atlas.texture_id);
  // The trace starts after the first enable, so it shows the repeated one alone.
  GLTrace trace;
  krEnableTexture(atlas.texture_id);
  EXPECT_TRUE(trace.state_calls().empty());
  krDisableTextures();
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}
