/*
 * Exercises an offscreen render target from Lua creation to collection, checking real GL results
 * and not just the node's fields. Tests build a target in the Lua global `t`, fill its texture
 * either by activating it and running the action pass or by drawing a node into it on demand, then
 * read texels or window pixels back. The fixture's window and Lua state must exist before any of
 * this, and `left_red` and `all_blue` are shared globals that a test may recolour. Later sections
 * cover property writes, refused sizes, and the GL objects a target owns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "nodes/krrendertarget.h"
#include "scene/kraction.h"
#include "support/gl_trace.h"
#include "support/log_capture.h"
#include "support/lua_frame.h"

namespace {

using Texel = std::array<int, 4>;  // r, g, b, a in 0..255

// Texels are compared exactly, alpha included, so a cleared texel differs from opaque black.
const Texel kClear = {0, 0, 0, 0};
const Texel kRedTexel = {255, 0, 0, 255};
const Texel kBlueTexel = {0, 0, 255, 255};
const Texel kGreenTexel = {0, 255, 0, 255};

// Matches only the end of the message: the chunk name before the bracket may vary, while the 1
// holds because each failing chunk is a single line.
testing::Matcher<std::string> ends_with_error(const std::string& message) {
  return testing::EndsWith("]:1: " + message);
}

// A 480 x 320 window showing x -1.5..1.5 and y -1..1 (160 pixels per unit,
// the origin at pixel (240, 160)); a design pixel is 0.003125 units.
// `left_red` fills the left half of a target's default view rectangle.
class RenderTargetTest : public LuaFrameTest {
 protected:
  // The window has to start first, since the Lua chunk below creates engine nodes.
  void SetUp() override {
    ASSERT_TRUE(start(480, 320));
    // The tint is the outermost node, so a test can recolour the picture by writing `left_red.red`
    // or `left_red.green`.
    ASSERT_EQ(lua.run("left_red = kr.Tint(kr.Rect(-1, -1, 0, 1), 1, 0, 0, 1)\n"
                      "all_blue = kr.Tint(kr.Rect(-1, -1, 1, 1), 0, 0, 1, 1)"),
              "");
  }

  // Each call replaces the global `t`, the script's reference to the previous target, so use the
  // returned pointer only while Lua still holds that target.
  KRRenderTarget* make(const std::string& args) {
    EXPECT_EQ(lua.run("t = kr.RenderTarget(" + args + ")"), "");
    return lua.object<KRRenderTarget>("t");
  }

  // The texture's pixel at x, y (rows from the bottom), read back from GL.
  static Texel texel(const KRRenderTarget* target, int x, int y) {
    // glGetTexImage returns the whole level, so the buffer holds the full texture and not just the
    // rendered part: 128 x 64 texels take 32768 bytes. The cast comes first so that the product is
    // computed in size_t.
    std::vector<unsigned char> rgba(static_cast<size_t>(target->texture_width) * target->texture_height * 4);
    krBindTexture(target->texture_id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Rows are tightly packed, so texel (10, 25) of a 128 wide texture starts at byte (25 * 128 +
    // 10) * 4 = 12840.
    const unsigned char* p = &rgba[(static_cast<size_t>(y) * target->texture_width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  // Asks GL for the allocated size, which catches a texture whose storage disagrees with the
  // node's own width and height fields.
  static int texture_level_size(const KRRenderTarget* target, GLenum which) {
    GLint size = 0;
    krBindTexture(target->texture_id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &size);
    return size;
  }

  // One step of a sixtieth of a second; active targets refresh their textures during this call.
  static void execute_actions() { krExecuteActions(1.0f / 60); }
};

}  // namespace

// --- creation ---

TEST_F(RenderTargetTest, DefaultsFollowThePixelSize) {
  // The sides round up separately, 100 to 128 and 50 to 64. Both used fractions happen to be
  // 0.78125, which is why the right and top texture coordinates below are equal.
  KRRenderTarget* t = make("left_red, 100, 50");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->texture_width, 128);
  EXPECT_EQ(t->texture_height, 64);
  EXPECT_EQ(texture_level_size(t, GL_TEXTURE_WIDTH), 128);
  EXPECT_EQ(texture_level_size(t, GL_TEXTURE_HEIGHT), 64);
  EXPECT_EQ(lua.eval("string.format('%g %g %g %g', t.vp_x1, t.vp_y1, t.vp_x2, t.vp_y2)"), "-1 -1 1 1");
  // 100 design pixels of 0.003125 units, centred on the origin.
  EXPECT_EQ(lua.eval("string.format('%g %g %g %g', t.wld_x1, t.wld_y1, t.wld_x2, t.wld_y2)"),
            "-0.15625 -0.078125 0.15625 0.078125");
  EXPECT_EQ(lua.eval("string.format('%g %g %g %g', t.left, t.bottom, t.right, t.top)"),
            "-0.15625 -0.078125 0.15625 0.078125");
  // Only the rendered 100 x 50 pixels of the texture show.
  EXPECT_EQ(lua.eval("string.format('%d %d %d %d', t.tex_left, t.tex_bottom, t.tex_right, t.tex_top)"),
            "0 0 6400 6400");
  EXPECT_EQ(lua.eval("t.minfilter .. ' ' .. t.magfilter"), "linear linear");
  EXPECT_EQ(lua.eval("t.child == left_red"), "true");
  EXPECT_EQ(lua.eval("t.type"), "kr.RenderTarget");
}

TEST_F(RenderTargetTest, TextureSidesArePowersOfTwoFrom64) {
  // The cases sit on both sides of each step: 64 still fits the smallest side, and 65 already
  // needs 128.
  struct Case {
    int pixels, side;
  } cases[] = {{1, 64}, {63, 64}, {64, 64}, {65, 128}, {128, 128}, {129, 256}, {1000, 1024}};
  for (const Case& c : cases) {
    KRRenderTarget* t = make("nil, " + std::to_string(c.pixels) + ", " + std::to_string(c.pixels));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->texture_width, c.side) << c.pixels;
    EXPECT_EQ(t->texture_height, c.side) << c.pixels;
  }
}

TEST_F(RenderTargetTest, GivenRectanglesAreKeptAndEachAxisDefaultsAlone) {
  // After the child and pixel size come the view rectangle and then the quad rectangle, each as
  // x1, y1, x2, y2. The view's y values are both 0, so that axis falls back to -1..1 while x keeps
  // -2..2.
  make("nil, 64, 64, -2, 0, 2, 0, -1, -0.5, 0, 0.5");
  EXPECT_EQ(lua.eval("string.format('%g %g %g %g', t.vp_x1, t.vp_y1, t.vp_x2, t.vp_y2)"), "-2 -1 2 1");
  EXPECT_EQ(lua.eval("string.format('%g %g %g %g', t.left, t.bottom, t.right, t.top)"), "-1 -0.5 0 0.5");
  // In the table form only y is given for the quad; x defaults to 64 * 0.003125 = 0.2 units,
  // centred, hence -0.1..0.1.
  make("{pwidth = 64, pheight = 32, wld_y1 = -0.25, wld_y2 = 0.25, minfilter = 'nearest'}");
  EXPECT_EQ(lua.eval("string.format('%g %g %g %g', t.left, t.bottom, t.right, t.top)"),
            "-0.1 -0.25 0.1 0.25");
  EXPECT_EQ(lua.eval("t.minfilter .. ' ' .. t.magfilter"), "nearest linear");
}

TEST_F(RenderTargetTest, FiltersReachTheTextureAtCreationAndLater) {
  // The eight zeros leave both rectangles at their defaults and only serve to reach the filter
  // arguments.
  KRRenderTarget* t = make("nil, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 'nearest', 'linear'");
  auto filter = [t](GLenum which) {
    GLint value = 0;
    krBindTexture(t->texture_id);
    glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
    return value;
  };
  EXPECT_EQ(filter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  EXPECT_EQ(filter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  ASSERT_EQ(lua.run("t.minfilter = 'linear'; t.magfilter = 'nearest'"), "");
  EXPECT_EQ(filter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(filter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(RenderTargetTest, BadSizesAreScriptErrorsWithoutGLErrors) {
  // The limit depends on the driver, so the cases are built from it at run time.
  const int max = krMaxTextureSize();
  // The size placeholders stay in this string and are filled in for each case by `format`; only
  // the limit is inserted here.
  const std::string too_big = "Render target size %dx%d exceeds the largest texture (" + std::to_string(max) + ")";
  auto format = [](const std::string& text, int w, int h) {
    char line[160];
    snprintf(line, sizeof line, text.c_str(), w, h);
    return std::string(line);
  };
  struct Case {
    int width, height;
    std::string message;
  } cases[] = {
      {0, 10, "Render target size must be positive (%dx%d)"},
      {10, 0, "Render target size must be positive (%dx%d)"},
      {-5, 10, "Render target size must be positive (%dx%d)"},
      {10, -1, "Render target size must be positive (%dx%d)"},
      {max + 1, 10, too_big},
      {10, max + 1, too_big},
      {1 << 30, 1 << 30, too_big},
  };
  // Both captures start before the first refused call, so the counts below cover every case.
  LogCapture log;
  GLTrace trace;
  for (const Case& c : cases) {
    std::string args = "nil, " + std::to_string(c.width) + ", " + std::to_string(c.height);
    EXPECT_THAT(lua.run("t = kr.RenderTarget(" + args + ")"), ends_with_error(format(c.message, c.width, c.height)));
  }
  // Omitted sizes count as 0 and are refused in the same way.
  EXPECT_THAT(lua.run("t = kr.RenderTarget(left_red)"),
              ends_with_error("Render target size must be positive (0x0)"));
  // Sizes are checked before any GL object is generated.
  EXPECT_EQ(trace.count("glGenTextures("), 0);
  EXPECT_EQ(trace.count("glGenFramebuffersEXT("), 0);
  // Collecting now runs the cleanup of whatever the failed constructors left behind, which must
  // not delete names that were never generated.
  lua.collect();
  EXPECT_EQ(trace.count("glDelete"), 0) << "nothing was made, so nothing is deleted";
  EXPECT_THAT(log.captured(), testing::IsEmpty());
  // The largest allowed size works.
  EXPECT_EQ(lua.run("t = kr.RenderTarget(nil, 64, " + std::to_string(max) + ")"), "");
  // GL keeps an error flag until it is read, so this also covers the refused calls above.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// --- refreshing ---

TEST_F(RenderTargetTest, ActivePassRendersTheChildIntoTheTexture) {
  KRRenderTarget* t = make("left_red, 100, 50");
  // A new texture starts transparent.
  EXPECT_EQ(texel(t, 10, 25), kClear);
  ASSERT_EQ(lua.run("t:Activate()"), "");
  execute_actions();
  // The default view -1..1 spans 100 pixels, so the red edge at x = 0 falls between columns 49 and
  // 50.
  EXPECT_EQ(texel(t, 0, 0), kRedTexel);
  EXPECT_EQ(texel(t, 49, 49), kRedTexel);
  EXPECT_EQ(texel(t, 50, 25), kClear);
  EXPECT_EQ(texel(t, 99, 49), kClear);
  EXPECT_EQ(texel(t, 110, 10), kClear) << "outside the rendered area";
  EXPECT_EQ(texel(t, 10, 55), kClear) << "outside the rendered area";
  // The frame goes on in the window: the quad shows the texture there.
  EXPECT_EQ(krBoundFramebuffer(), 0u);
  // Starts a fresh window frame. The quad is 0.3125 units wide, which is 50 window pixels at 160
  // per unit: it covers x 215..265 and about y 147..172, with red up to x = 240.
  krInitGraphics();
  ASSERT_EQ(lua.run("kr.DrawSceneNode(t)"), "");
  EXPECT_TRUE(window->pixel_is(240 - 20, 160, {255, 0, 0}));
  EXPECT_TRUE(window->pixel_is(240 - 1, 160 + 11, {255, 0, 0}));
  EXPECT_TRUE(window->pixel_is(240 + 1, 160, {0, 0, 0}));
  EXPECT_TRUE(window->pixel_is(240 - 27, 160, {0, 0, 0})) << "left of the quad";
  EXPECT_TRUE(window->pixel_is(240 - 10, 160 + 14, {0, 0, 0})) << "above the quad";
}

TEST_F(RenderTargetTest, ViewRectangleChoosesTheWorldThatIsRendered) {
  // x 0..2 and y 0..2 of the world over 64 x 64 pixels: the rectangle 0..1
  // by 0..2 fills the left half.
  KRRenderTarget* t = make("kr.Tint(kr.Rect(0, 0, 1, 2), 0, 1, 0, 1), 64, 64, 0, 0, 2, 2");
  ASSERT_EQ(lua.run("t:Activate()"), "");
  execute_actions();
  // Two world units over 64 pixels give 32 pixels per unit, so the rectangle ends after column 31.
  EXPECT_EQ(texel(t, 1, 1), kGreenTexel);
  EXPECT_EQ(texel(t, 31, 62), kGreenTexel);
  EXPECT_EQ(texel(t, 33, 32), kClear);
}

TEST_F(RenderTargetTest, OnlyActiveUnpausedTargetsWithAChildAreRefreshed) {
  KRRenderTarget* t = make("left_red, 100, 50");
  execute_actions();
  EXPECT_EQ(texel(t, 10, 10), kClear) << "inactive";
  ASSERT_EQ(lua.run("t:Activate()"), "");
  execute_actions();
  // Asserted, because the paused check below means nothing unless a red picture is already there.
  ASSERT_EQ(texel(t, 10, 10), kRedTexel);

  // Paused, it keeps its last picture.
  ASSERT_EQ(lua.run("left_red.red = 0; left_red.green = 1; t:Pause()"), "");
  execute_actions();
  EXPECT_EQ(texel(t, 10, 10), kRedTexel);
  ASSERT_EQ(lua.run("t:Resume()"), "");
  execute_actions();
  EXPECT_EQ(texel(t, 10, 10), kGreenTexel);

  // Without a child nothing is drawn, and nothing is cleared either.
  ASSERT_EQ(lua.run("t.child = nil"), "");
  execute_actions();
  EXPECT_EQ(texel(t, 10, 10), kGreenTexel);
  EXPECT_EQ(texel(t, 75, 10), kClear);
}

// An active target passes its state on to its child. Replacing the child deactivates the old one
// and activates the new one, and deactivating the target keeps the child attached.
TEST_F(RenderTargetTest, ChildIsActivatedWithTheTarget) {
  KRRenderTarget* t = make("left_red, 16, 16");
  KRSceneNode* first = lua.object<KRSceneNode>("left_red");
  EXPECT_EQ(first->active, 0);
  ASSERT_EQ(lua.run("t:Activate()"), "");
  EXPECT_EQ(first->active, 1);
  ASSERT_EQ(lua.run("t.child = all_blue"), "");
  EXPECT_EQ(first->active, 0);
  EXPECT_EQ(lua.object<KRSceneNode>("all_blue")->active, 1);
  ASSERT_EQ(lua.run("t:Deactivate()"), "");
  EXPECT_EQ(lua.object<KRSceneNode>("all_blue")->active, 0);
  EXPECT_EQ(t->child.get(), lua.object<KRSceneNode>("all_blue"));
}

// --- drawing on demand ---

TEST_F(RenderTargetTest, DrawSceneNodeClearsOnlyWhenAColourIsGiven) {
  // `left_red` leaves the right half untouched, so that half shows either the earlier blue or the
  // clear colour. One given component is enough to clear, and the missing ones count as 0, alpha
  // included: `1` alone gives (255, 0, 0, 0).
  struct Case {
    std::string colour;
    Texel right_half;
  } cases[] = {
      {"", kBlueTexel},
      {", nil", kBlueTexel},
      {", 1", {255, 0, 0, 0}},
      {", 0, 1", {0, 255, 0, 0}},
      {", nil, nil, 1", {0, 0, 255, 0}},
      {", 0, 0, 0, 1", {0, 0, 0, 255}},
      {", 1, 1, 1, 1", {255, 255, 255, 255}},
  };
  KRRenderTarget* t = make("nil, 100, 50");
  for (const Case& c : cases) {
    // Refills the whole texture with blue so that no case sees the clear colour of the one before.
    ASSERT_EQ(lua.run("kr.DrawSceneNode(all_blue, t)"), "");
    ASSERT_EQ(texel(t, 75, 25), kBlueTexel);
    ASSERT_EQ(lua.run("kr.DrawSceneNode(left_red, t" + c.colour + ")"), "") << c.colour;
    EXPECT_EQ(texel(t, 10, 25), kRedTexel) << c.colour;
    EXPECT_EQ(texel(t, 75, 25), c.right_half) << c.colour;
  }
  // The colour starts at argument 3, after the node and the target.
  EXPECT_THAT(lua.run("kr.DrawSceneNode(left_red, t, 'red')"), testing::HasSubstr("bad argument #3"));
  EXPECT_THAT(lua.run("kr.DrawSceneNode(left_red, left_red)"),
              ends_with_error("Expecting a value of type kr.RenderTarget at position 2"));
}

TEST_F(RenderTargetTest, DrawingIntoATargetMidFrameLeavesTheFrameInTheWindow) {
  KRRenderTarget* t = make("nil, 32, 32");
  // Leaves a green tint on the stack before the pass; if it survived, the rectangle drawn later
  // would be green.
  ASSERT_EQ(lua.run("kr.PushTint(0, 1, 0, 1)"), "");
  ASSERT_EQ(lua.run("kr.DrawSceneNode(all_blue, t)"), "");
  EXPECT_EQ(texel(t, 16, 16), kBlueTexel);
  // The window's viewport, projection and framebuffer are back; the pass
  // reset the drawing state, so the rectangle is white.
  EXPECT_EQ(krBoundFramebuffer(), 0u);
  // The window's left edge is -1.5 while the target's default view starts at -1, so a view that
  // was not restored would show here.
  EXPECT_FLOAT_EQ(krGetViewPortLeftEdge(), -1.5f);
  // Covers window pixels 240..479 by 160..319; the samples below take its inside, its far corner
  // and a point to its left.
  krDrawRect(0, 0, 1.5f, 1);
  EXPECT_TRUE(window->pixel_is(300, 200, {255, 255, 255}));
  EXPECT_TRUE(window->pixel_is(479, 319, {255, 255, 255}));
  EXPECT_TRUE(window->pixel_is(200, 200, {0, 0, 0}));
}

// --- later writes ---

TEST_F(RenderTargetTest, PixelSizeChangesTheVisiblePartNotTheTexture) {
  KRRenderTarget* t = make("left_red, 100, 50");
  ASSERT_EQ(lua.run("t.pwidth = 64; t.pheight = 64"), "");
  EXPECT_EQ(t->texture_width, 128);
  EXPECT_EQ(t->texture_height, 64);
  EXPECT_EQ(texture_level_size(t, GL_TEXTURE_WIDTH), 128);
  // Texture coordinates count a full side as 8192: 64 of 128 texels gives 4096, and 64 of 64 gives
  // 8192.
  EXPECT_EQ(lua.eval("string.format('%d %d %d %d', t.pwidth, t.pheight, t.tex_right, t.tex_top)"),
            "64 64 4096 8192");
  // The pass now spans 64 x 64 pixels: the red half is 32 wide and 64 high.
  ASSERT_EQ(lua.run("t:Activate()"), "");
  execute_actions();
  EXPECT_EQ(texel(t, 31, 63), kRedTexel);
  EXPECT_EQ(texel(t, 33, 10), kClear);

  // Once the target exists, its texture size is the upper limit, separately for each axis. A
  // refused write is logged and keeps the old value, unlike a bad size at creation, which raises
  // an error.
  struct Case {
    std::string write, logged;
  } refused[] = {
      {"t.pwidth = 0", "Render target width 0 does not fit its texture (1 to 128); it stays 64"},
      {"t.pwidth = 129", "Render target width 129 does not fit its texture (1 to 128); it stays 64"},
      {"t.pheight = -3", "Render target height -3 does not fit its texture (1 to 64); it stays 64"},
      {"t.pheight = 65", "Render target height 65 does not fit its texture (1 to 64); it stays 64"},
  };
  for (const Case& c : refused) {
    LogCapture log;
    ASSERT_EQ(lua.run(c.write), "");
    // Exactly one line is expected for each refused write.
    EXPECT_THAT(log.captured(), testing::ElementsAre(c.logged));
  }
  // The texture coordinate is checked too, so a refused width must not have reached it.
  EXPECT_EQ(lua.eval("t.pwidth .. ' ' .. t.pheight .. ' ' .. t.tex_right"), "64 64 4096");
}

TEST_F(RenderTargetTest, QuadRectangleWritesMoveTheQuad) {
  // The default quad is 16 * 0.003125 = 0.05 units wide, so the two edges left unwritten stay at
  // -0.025 and 0.025.
  make("nil, 16, 16");
  ASSERT_EQ(lua.run("t.wld_x1 = -1; t.wld_y2 = 0.5"), "");
  EXPECT_EQ(lua.eval("string.format('%g %g %g %g', t.left, t.bottom, t.right, t.top)"),
            "-1 -0.025 0.025 0.5");
  // The first call fills the texture and the second draws the quad in the window, so the target
  // needs no activation.
  ASSERT_EQ(lua.run("kr.DrawSceneNode(all_blue, t); kr.DrawSceneNode(t)"), "");
  // 150 pixels left is -0.9375 units and 70 up is 0.4375, both just inside the moved edges; 170
  // left is -1.0625, just outside.
  EXPECT_TRUE(window->pixel_is(240 - 150, 160 + 70, {0, 0, 255}));
  EXPECT_TRUE(window->pixel_is(240 - 170, 160, {0, 0, 0}));
}

// --- resources ---

TEST_F(RenderTargetTest, CollectingATargetDeletesItsGLObjects) {
  KRRenderTarget* t = make("left_red, 16, 16");
  // The names are copied now because the target itself is gone after the collection.
  const GLuint texture = t->texture_id;
  const GLuint framebuffer = t->framebuffer;
  // Confirms that both names are live first; otherwise the final checks would pass for names that
  // never existed.
  ASSERT_TRUE(glIsTexture(texture));
  ASSERT_TRUE(glIsFramebufferEXT(framebuffer));
  GLTrace trace;
  // Drops the script's reference; the target is released only when the collector runs.
  ASSERT_EQ(lua.run("t = nil"), "");
  lua.collect();
  EXPECT_EQ(trace.count("glDeleteFramebuffersEXT("), 1);
  EXPECT_EQ(trace.count("glDeleteTextures("), 1);
  // The vertex and texture coordinate buffers are deleted in separate calls.
  EXPECT_EQ(trace.count("glDeleteBuffers("), 2);
  EXPECT_FALSE(glIsTexture(texture));
  EXPECT_FALSE(glIsFramebufferEXT(framebuffer));
}

TEST_F(RenderTargetTest, AnIncompleteFramebufferIsAScriptErrorNamingTheSize) {
  KRRenderTarget* t = make("nil, 100, 50");
  // Made again without its texture, the framebuffer has no colour attachment.
  krDeleteVertBuffer(t->vertbuf);
  krDeleteVertBuffer(t->texbuf);
  krDeleteFramebuffer(t->framebuffer);
  // Clears the deleted names so that the node no longer refers to them when `setup` runs again.
  // The texture's name is deliberately kept, though the next line deletes the texture behind it.
  t->vertbuf = t->texbuf = t->framebuffer = 0;
  krDeleteTexture(t->texture_id);
  // `setup` is called directly from C++, so the error arrives as an exception and not as a Lua
  // message with a position. It names the texture size, 128x64, and not the requested 100 x 50.
  try {
    t->setup();
    ADD_FAILURE() << "an incomplete framebuffer was accepted";
  } catch (const KRScriptError& e) {
    EXPECT_STREQ(e.what(), "Unable to create frame buffer of size 128x64");
  }
  EXPECT_EQ(t->framebuffer, 0u) << "the incomplete framebuffer is not kept";
  // GL may hand a deleted name out again, so it is cleared before the target is destroyed and
  // could delete someone else's texture.
  t->texture_id = 0;
}
