/*
 * Lays out text with a real font and checks the glyphs, the texture pages they share and the drawn
 * pixels. Labels and fonts are made through Lua, so their lifetime follows its garbage collector.
 * Glyph size depends on the window, design size and viewport at the time, which is why the fixture
 * sets these before a font is loaded.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/krresource.h"
#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "nodes/krfont.h"
#include "nodes/krlabel.h"
#include "support/gl_trace.h"
#include "support/gl_window.h"
#include "support/lua_state.h"
#include "support/temp_dir.h"

namespace {

// A real GL context and a game directory holding the repository's font.
class LabelTest : public testing::Test {
 protected:
  // With a 960 x 640 viewport for a 960 x 640 design, one world unit is one design pixel.
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    krInitGLState();
    krSetScreenSize(960, 640);
    krSetDesignScreenSize(960, 640);
    krSetViewPort(-480, -320, 480, 320);
    std::ifstream font("../../examples/arcade/DejaVuSans.ttf", std::ios::binary);
    ASSERT_TRUE(font.good());
    // The temporary stream closes at the end of the statement, so the font is completely written
    // before anything loads it.
    std::ofstream(dir.file("sans.ttf"), std::ios::binary) << font.rdbuf();
    krSetResourcePrefix(dir.path().c_str());
    krSetBatching(true);
    krInitGraphics();  // the frame's drawing state, as a frame starts
  }
  void TearDown() override { krSetResourcePrefix(""); }

  // The global `__probe` keeps the label alive after the stack is popped. The next call replaces
  // it, after which the earlier label may be collected. A value that isn't a label gives null.
  KRLabel* label(const std::string& expression) {
    lua.run("__probe = " + expression);
    lua_getglobal(lua.L, "__probe");
    KRLabel* node = kr_is_KRLabel(lua.L, -1) ? kr_expect_KRLabel(lua.L, -1) : nullptr;
    lua_pop(lua.L, 1);
    return node;
  }

  // Members are destroyed in reverse order, so the Lua state and its nodes go while the window
  // still exists.
  GLWindow window{64, 64};
  TempDir dir;
  LuaState lua;
};

}  // namespace

// The words have 6 + 10 + 4 = 20 letters; the two spaces get no quad.
TEST_F(LabelTest, GlyphsOfOnePageAreOneDraw) {
  ASSERT_EQ(lua.run("font = kr.LoadFont('sans.ttf', 20)"), "");
  KRLabel* text = label("kr.Label('twenty characters here', font)");
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->glyphs.size(), 20u);
  GLTrace trace;
  text->draw();
  krSetBatching(true);  // draws what the batch holds
  EXPECT_EQ(trace.count("glDrawArrays"), 1);
  // Zero is allowed too, as the page may still be bound.
  EXPECT_LE(trace.count("glBindTexture"), 1);
}

TEST_F(LabelTest, AGlyphCostsItsQuadAndNoMore) {
  ASSERT_EQ(lua.run("font = kr.LoadFont('sans.ttf', 20)"), "");
  KRLabel* text = label("kr.Label(string.rep('abcdefghij', 50), font)");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->glyphs.size(), 500u);
  // Equal capacity and size mean that no spare room is held for the 500 glyphs.
  EXPECT_EQ(text->glyphs.capacity(), text->glyphs.size());
  EXPECT_LE(sizeof(KRPlacedGlyph), 52u);
  EXPECT_EQ(text->atlases.size(), 1u);
}

TEST_F(LabelTest, FullPagesAreFollowedByNewOnesAndDieWithTheLastFont) {
  ASSERT_EQ(lua.run("big = kr.LoadFont('sans.ttf', 300) small = kr.LoadFont('sans.ttf', 12)"), "");
  EXPECT_EQ(krGlyphPageCount(), 0) << "no glyph drawn yet";
  KRLabel* text = label("kr.Label('ABCDEFGHIJKLMNOPQRSTUVWXYZ', big)");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->glyphs.size(), 26u);
  int pages = krGlyphPageCount();
  EXPECT_GT(pages, 1) << "26 glyphs of 300 pixels fill more than one page";
  EXPECT_EQ(text->atlases.size(), static_cast<size_t>(pages));
  ASSERT_EQ(lua.run("small_text = kr.Label('abc', small)"), "");
  EXPECT_EQ(krGlyphPageCount(), pages) << "small glyphs fit where there is room";
  // Lua assigns nil to all four names, `__probe` included, since it still holds the big label. An
  // object with a finalizer is finalized in one cycle and freed in a later one, hence two
  // collections. `text` must not be used after this.
  ASSERT_EQ(lua.run("big, small, small_text, __probe = nil collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(krGlyphPageCount(), 0);
}

TEST_F(LabelTest, GlyphsAreDrawnAtTheWindowsResolution) {
  // The H's quad, in world units, and the texels it takes from its page
  // (1024 pixels a side: 8 texture units a texel).
  auto measure = [this](float* world_height, float* texels) {
    // The font is loaded anew for each measurement, after the window size has been set.
    KRLabel* text = label("kr.Label('H', kr.LoadFont('sans.ttf', 20))");
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->glyphs.size(), 1u);
    const KRPlacedGlyph& h = text->glyphs[0];
    *world_height = h.xy[5] - h.xy[1];
    *texels = (h.st[5] - h.st[1]) / 8.0f;
  };
  float design_height, design_texels, big_height, big_texels;
  measure(&design_height, &design_texels);
  EXPECT_FLOAT_EQ(design_height, design_texels) << "one texel per design pixel on a window of the design's size";
  krResizeScreen(1920, 1280);
  krSetViewPort(-480, -320, 480, 320);
  measure(&big_height, &big_texels);
  // Glyph bitmaps have whole texels, so the two sizes may differ by rounding.
  EXPECT_NEAR(big_height, design_height, 1.0f) << "the same size in the world";
  EXPECT_NEAR(big_texels, 2 * design_texels, 2.0f) << "twice the pixels on a window twice as large";
  // The quad follows the bitmap exactly at two texels a unit: 29 texels would make it 14.5 units
  // high.
  EXPECT_FLOAT_EQ(big_height * 2, big_texels);
}

TEST_F(LabelTest, BatchedAndDirectDrawingGiveTheSamePixels) {
  // The 64 x 64 window shows world x and y from -32 to 32, one unit a pixel.
  krResizeScreen(64, 64);
  krSetDesignScreenSize(64, 64);
  krSetViewPort(-32, -32, 32, 32);
  ASSERT_EQ(lua.run("font = kr.LoadFont('sans.ttf', 14)"), "");
  KRLabel* text = label("kr.Label('AVg\\nWé', font, 'center')");
  ASSERT_NE(text, nullptr);
  // Nothing here flushes the batch by hand, so the batched run relies on krReadPixels to draw what
  // is still held.
  auto draw = [&](bool batching) {
    krSetBatching(batching);
    krInitGraphics();
    krClearColor(0, 0, 0, 1);
    krClear(true, false);
    text->draw();
    std::vector<unsigned char> rgba(64 * 64 * 4);
    krReadPixels(0, 0, 64, 64, rgba.data());
    return rgba;
  };
  std::vector<unsigned char> batched = draw(true);
  std::vector<unsigned char> direct = draw(false);
  int inked = 0;
  // On the black background the red byte of a pixel is enough to tell text from none; without this
  // count two blank pictures would compare equal.
  for (size_t i = 0; i < batched.size(); i += 4) inked += batched[i] > 0;
  EXPECT_GT(inked, 60) << "the text is drawn";
  EXPECT_EQ(batched, direct);
}
