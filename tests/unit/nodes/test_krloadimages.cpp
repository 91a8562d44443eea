/*
 * Exercises kr.LoadImages from Lua against a real GL context. A test writes generated PNGs into a
 * temporary directory, runs a one-line chunk that usually leaves its result in the global r, then
 * inspects the images through their Lua fields, the C++ nodes behind them, traced GL calls or
 * rendered pixels. lua.run gives an empty string on success and the error text otherwise, so calls
 * are compared with one or the other. The fixture sets the global resource prefix, screen sizes
 * and GL state afresh for each of its tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/krresource.h"
#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "nodes/krimagenode.h"
#include "support/gl_trace.h"
#include "support/gl_window.h"
#include "support/log_capture.h"
#include "support/lua_state.h"
#include "support/png_fixture.h"
#include "support/temp_dir.h"

namespace {

// Errors raised by engine functions carry the calling chunk's position.
testing::Matcher<std::string> ends_with_error(const std::string& message) {
  return testing::EndsWith("]:1: " + message);
}

// A real GL context and a Lua state over a game directory of generated
// images, with one world unit per design pixel and screen pixel.
class LoadImagesTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes googletest skip the test body, so nothing runs without a
    // context.
    ASSERT_TRUE(window.ok());
    // The window, and with it the context, is new for each test, so bindings cached for an earlier
    // context must be forgotten first.
    krInitGLState();
    krSetScreenSize(960, 640);
    krSetDesignScreenSize(960, 640);
    krSetViewPort(-480, -320, 480, 320);
    krSetResourcePrefix(dir.path().c_str());
  }
  // The prefix is global and would otherwise still name this test's directory after it is gone.
  void TearDown() override { krSetResourcePrefix(""); }

  // With the full-alpha colours used here nothing is trimmed, so the packed box is the whole w x h
  // picture. A failed write leaves only this helper; the calling test goes on with the failure
  // recorded.
  void opaque(const std::string& file, int w, int h, uint32_t colour = 0xFFFFFFFF) {
    ASSERT_TRUE(PngFixture::rgba(w, h, std::vector<uint32_t>(w * h, colour)).write(dir.file(file)));
  }
  // The image node a Lua expression names.
  KRImage* image(const std::string& expression) {
    // The global keeps the node reachable after the pop, so the returned pointer stays valid at
    // least until the next probe. A test that waits for a node to be collected has to clear
    // __probe as well.
    lua.run("__probe = " + expression);
    lua_getglobal(lua.L, "__probe");
    // A nil or a value of another type gives null, so a caller can assert on the result.
    KRImage* node = kr_is_KRImage(lua.L, -1) ? kr_expect_KRImage(lua.L, -1) : nullptr;
    lua_pop(lua.L, 1);
    return node;
  }
  // The argument is spliced into Lua source, so it must be an expression such as r.ten, not a file
  // name. %g prints whole numbers without a fraction, hence "20 5 -10 -2.5 10 2.5".
  std::string fields(const std::string& image) {
    return lua.eval("string.format('%g %g %g %g %g %g', " + image + ".width, " + image + ".height, " +
                    image + ".left, " + image + ".bottom, " + image + ".right, " + image + ".top)");
  }
  // Gives left, bottom, right, top in integer units where a full atlas side is 8192, whatever the
  // atlas size.
  std::string tex(const std::string& image) {
    return lua.eval("string.format('%d %d %d %d', " + image + ".tex_left, " + image +
                    ".tex_bottom, " + image + ".tex_right, " + image + ".tex_top)");
  }

  // Members are destroyed in reverse order: the Lua state goes first, while the context holding
  // its images' textures still exists. Moving the window below it would break that.
  GLWindow window{64, 64};
  TempDir dir;
  LuaState lua;
};

}  // namespace

TEST_F(LoadImagesTest, ImagesShareOneAtlasAndKnowTheirPlace) {
  opaque("ten.png", 10, 10);
  opaque("wide.png", 20, 5);
  opaque("big.png", 60, 60);
  ASSERT_EQ(lua.run("r = kr.LoadImages({'ten', 'wide', 'big'})"), "");
  // The third image made the packer relayout at 128 x 64.
  EXPECT_EQ(tex("r.ten"), "3968 0 4608 1280");
  // One column of 128 is 64 units and one row of 64 is 128, so the 60 x 60 box ends at 60 * 64 =
  // 3840 and 60 * 128 = 7680.
  EXPECT_EQ(tex("r.big"), "0 0 3840 7680");
  // Cells are two pixels larger than their boxes, so this one starts at column 62 + 12 = 74: 74 *
  // 64 = 4736, and 20 columns on, 94 * 64 = 6016.
  EXPECT_EQ(tex("r.wide"), "4736 0 6016 640");
  EXPECT_EQ(fields("r.ten"), "10 10 -5 -5 5 5");
  EXPECT_EQ(fields("r.wide"), "20 5 -10 -2.5 10 2.5");
  EXPECT_EQ(lua.eval("r.ten.type"), "kr.Image");
  KRImage* ten = image("r.ten");
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten->texture_id, image("r.big")->texture_id);
  EXPECT_EQ(ten->texture_id, image("r.wide")->texture_id);
  // Each image node holds one reference to the atlas.
  EXPECT_EQ(ten->atlas->ref_count, 3);
}

TEST_F(LoadImagesTest, TrimmedVariantKeepsTheUntrimmedGeometry) {
  std::vector<uint32_t> pixels(100 * 80, 0);
  // File rows run from the top, so rows 10 to 59 of 80 are rows 20 to 69 counted from the bottom,
  // as the image fields count them.
  for (int row = 10; row <= 59; ++row) {
    for (int col = 10; col <= 89; ++col) pixels[row * 100 + col] = 0xFF336699;
  }
  ASSERT_TRUE(PngFixture::rgba(100, 80, pixels).write(dir.file("ship_2x.png")));
  ASSERT_EQ(lua.run("r = kr.LoadImages({'ship'})"), "");
  // The "_2x" file halves everything: 100 x 80 becomes 50 x 40, and the box runs from (10 - 50) /
  // 2 = -20 to (90 - 50) / 2 = 20 across and from (20 - 40) / 2 = -10 to (70 - 40) / 2 = 15 up.
  EXPECT_EQ(fields("r.ship"), "50 40 -20 -10 20 15");
}

TEST_F(LoadImagesTest, NumbersNameFilesAndNamesListedTwiceGiveOneEntry) {
  opaque("12.png", 4, 4);
  opaque("a.png", 4, 4);
  ASSERT_EQ(lua.run("r = kr.LoadImages({12, 'a', 'a'})"), "");
  EXPECT_EQ(lua.eval("r['12'].type"), "kr.Image");
  // pairs has no fixed order, so the keys are sorted before they are joined. The type prefix
  // proves that the number 12 became the string key "12".
  EXPECT_EQ(lua.eval("(function() local k = {} for key in pairs(r) do k[#k + 1] = type(key) .. ':' .. key end table.sort(k) return table.concat(k, ' ') end)()"), "string:12 string:a");
  // Both copies of "a" were packed and made nodes; the later one in visiting order is kept.
  EXPECT_EQ(image("r.a")->atlas->ref_count, 3);
}

TEST_F(LoadImagesTest, UnreadableFilesAreSkipped) {
  opaque("good.png", 4, 4);
  // Four bytes are fewer than the eight of a PNG signature, while the text file is long enough to
  // be read and then fails the comparison.
  dir.write("short.png", "\x89PNG");
  dir.write("text.png", "not a picture, just some text");
  LogCapture log;
  ASSERT_EQ(lua.run("r = kr.LoadImages({'missing', 'short', 'text', 'good'})"), "");
  EXPECT_EQ(lua.eval("r.missing"), "nil");
  EXPECT_EQ(lua.eval("r.short"), "nil");
  EXPECT_EQ(lua.eval("r.text"), "nil");
  EXPECT_EQ(lua.eval("r.good.type"), "kr.Image");
  // The whole log is compared, order included. Only the file that does not exist gets the summary
  // line naming the directory; a file that exists but cannot be read gets a single line from the
  // reader.
  std::vector<std::string> expected = {
      "WARNING: no suitable images found for missing",
      "Error: Unable to open " + dir.file("missing.png") + " for reading: No such file or directory",
      "kr.LoadImages: missing.png not found in " + dir.path() +
          " (nor any resolution variant); \"missing\" is left out of the result",
      "Unable to read first 8 bytes of " + dir.file("short.png"),
      dir.file("text.png") + " has an invalid PNG signature",
  };
  EXPECT_EQ(log.captured(), expected);
}

TEST_F(LoadImagesTest, MissingNamesAreLoggedWithTheFileAndTheDirectorySearched) {
  opaque("paddle.png", 4, 4);
  LogCapture log;
  ASSERT_EQ(lua.run("r = kr.LoadImages({'sub/paddel', {font = 'nofont', glyphs = 'ab'}, 'paddle'})"), "");
  EXPECT_EQ(lua.eval("r.paddel"), "nil");
  EXPECT_EQ(lua.eval("r.nofont"), "nil");
  EXPECT_EQ(lua.eval("r.paddle.type"), "kr.Image");
  // The directory part of the name moves into the searched path, while the quoted name stays as
  // the script wrote it.
  EXPECT_THAT(log.captured(), testing::Contains("kr.LoadImages: paddel.png not found in " + dir.path() +
                                                "/sub (nor any resolution variant); \"sub/paddel\" is left out "
                                                "of the result"));
  EXPECT_THAT(log.captured(), testing::Contains("kr.LoadImages: nofont.png not found in " + dir.path() +
                                                " (nor any resolution variant); \"nofont\" is left out of the "
                                                "result"));
  EXPECT_EQ(log.captured().size(), 6u) << "each missing name keeps its two earlier lines";
}

TEST_F(LoadImagesTest, EmptyListMakesNoAtlas) {
  GLTrace trace;
  ASSERT_EQ(lua.run("r = kr.LoadImages({})"), "");
  EXPECT_EQ(lua.eval("next(r)"), "nil");
  // With nothing packed, no texture may be created, not even an empty one.
  EXPECT_EQ(trace.count("glGenTextures"), 0);
}

TEST_F(LoadImagesTest, BoxesUpTo2046Fit) {
  // The cell adds two pixels to each side, so 2046 just fills the 2048 limit and 2047 would need
  // 2049.
  opaque("edge.png", 2046, 1);
  opaque("over.png", 1, 2047);
  ASSERT_EQ(lua.run("r = kr.LoadImages({'edge'})"), "");
  EXPECT_EQ(tex("r.edge"), "0 0 8184 8");  // in a 2048 x 1024 atlas
  GLTrace trace;
  EXPECT_THAT(lua.run("kr.LoadImages({'over'})"), ends_with_error("Image over is too large (1x2047)."));
  // Nothing was packed before the oversized image, so the call fails without uploading. The trace
  // starts after the first load and does not count its texture.
  EXPECT_EQ(trace.count("glGenTextures"), 0);
}

TEST_F(LoadImagesTest, FullAtlasIsUploadedAndANewOneStarted) {
  // Cells of 1022 + 2 = 1024 pixels fill a 2048 x 2048 atlas with four images, which leaves the
  // fifth for a second one.
  for (int i = 1; i <= 5; ++i) opaque("q" + std::to_string(i) + ".png", 1022, 1022, 0xFF000000u + i);
  GLTrace trace;
  ASSERT_EQ(lua.run("r = kr.LoadImages({'q1', 'q2', 'q3', 'q4', 'q5'})"), "");
  EXPECT_EQ(trace.count("glGenTextures"), 2);
  unsigned first = image("r.q1")->texture_id;
  for (const char* name : {"r.q2", "r.q3", "r.q4"}) EXPECT_EQ(image(name)->texture_id, first) << name;
  EXPECT_NE(image("r.q5")->texture_id, first);
  // References are counted per atlas, so the fifth image does not appear here.
  EXPECT_EQ(image("r.q1")->atlas->ref_count, 4);
  // The fresh atlas grew from 64 x 64 to 1024 x 1024 for its one image.
  EXPECT_EQ(tex("r.q5"), "0 0 8176 8176");
}

TEST_F(LoadImagesTest, TooLargeAfterOthersFlushesThemFirst) {
  opaque("small.png", 8, 8);
  opaque("huge.png", 2047, 2047);
  GLTrace trace;
  EXPECT_THAT(lua.run("kr.LoadImages({'small', 'huge'})"),
              ends_with_error("Image huge is too large (2047x2047)."));
  // The one texture belongs to "small": its atlas is uploaded when "huge" does not fit, and only
  // then does the load fail.
  EXPECT_EQ(trace.count("glGenTextures"), 1);
}

TEST_F(LoadImagesTest, TooLargeGlyphStopsTheLoadAndItsLeftoversAreCollected) {
  // Glyphs "a" (2 columns), "b" (2048 columns after its empty one) and "c" (1).
  const int width = 2 + 1 + 2047 + 1 + 1;
  std::vector<uint32_t> pixels(width, 0xFFFFFFFF);
  pixels[2] = pixels[width - 2] = 0;
  ASSERT_TRUE(PngFixture::rgba(width, 1, pixels).write(dir.file("font.png")));
  EXPECT_THAT(lua.run("kr.LoadImages({{font = 'font', glyphs = 'abc'}})"),
              ends_with_error("Image font is too large (2048x1)."));
  // The unplaced "c" and the packed "a" go with the call's state.
  EXPECT_EQ(lua.run("collectgarbage() collectgarbage()"), "");
}

TEST_F(LoadImagesTest, FiltersBecomeTheAtlasParameters) {
  opaque("a.png", 4, 4);
  // Argument 2 sets the minifying filter and argument 3 the magnifying one; each falls back to
  // linear when left out.
  struct Case {
    const char* args;
    GLint min, mag;
  } cases[] = {{"", GL_LINEAR, GL_LINEAR},
               {", 'nearest'", GL_NEAREST, GL_LINEAR},
               {", 'linear', 'nearest'", GL_LINEAR, GL_NEAREST}};
  for (const Case& c : cases) {
    ASSERT_EQ(lua.run(std::string("r = kr.LoadImages({'a'}") + c.args + ")"), "");
    glBindTexture(GL_TEXTURE_2D, image("r.a")->texture_id);
    GLint min = 0, mag = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(min, c.min) << c.args;
    EXPECT_EQ(mag, c.mag) << c.args;
    krInitGLState();  // the direct bind above bypassed the cache
  }
}

// No image files exist here, so each call has to fail on its arguments alone. The filters are
// checked even when the list is empty.
TEST_F(LoadImagesTest, ArgumentErrors) {
  struct Case {
    const char* call;
    const char* message;
  } cases[] = {
      {"kr.LoadImages()", "Expecting at least 1 args, got 0."},
      {"kr.LoadImages('a')", "bad argument #1 to 'LoadImages' (table expected, got string)"},
      {"kr.LoadImages({}, {})", "Expecting a string in argument 2"},
      {"kr.LoadImages({}, 'linear', true)", "Expecting a string in argument 3"},
      {"kr.LoadImages({}, 'bilinear')", "Unrecognised texture filter: bilinear"},
      {"kr.LoadImages({}, 'linear', 'cubic')", "Unrecognised texture filter: cubic"},
      {"kr.LoadImages({true})", "Entries must be strings or tables"},
      {"kr.LoadImages({{glyphs = 'ab'}})", "Expecting a font field in table entry."},
      {"kr.LoadImages({{font = 'f'}})", "Expecting a glyphs field in table entry."},
  };
  for (const Case& c : cases) EXPECT_THAT(lua.run(c.call), ends_with_error(c.message)) << c.call;
}

TEST_F(LoadImagesTest, FontsBecomeTablesOfGlyphImages) {
  // Ink in columns 0-3, 6-8 and 11-16 of a 10-row picture.
  std::vector<uint32_t> pixels(17 * 10, 0);
  for (int row = 0; row < 10; ++row) {
    // Two blank columns separate the glyphs, but only the one next to the ink joins the following
    // glyph.
    for (int col : {0, 1, 2, 3, 6, 7, 8, 11, 12, 13, 14, 15, 16}) pixels[row * 17 + col] = 0xFFFFFFFF;
  }
  ASSERT_TRUE(PngFixture::rgba(17, 10, pixels).write(dir.file("font.png")));
  opaque("plain.png", 3, 3);
  ASSERT_EQ(lua.run("r = kr.LoadImages({'plain', {font = 'font', glyphs = 'Abm'}})"), "");
  EXPECT_EQ(fields("r.font.A"), "4 10 -2 -5 2 5");
  // Three ink columns and one blank make 4; "m" has six and one blank, 7. The extra column must be
  // on the left, since the ink of "m" reaches the picture's last column.
  EXPECT_EQ(fields("r.font.b"), "4 10 -2 -5 2 5");
  EXPECT_EQ(fields("r.font.m"), "7 10 -3.5 -5 3.5 5");
  EXPECT_EQ(image("r.font.m")->texture_id, image("r.plain")->texture_id);
  EXPECT_EQ(lua.run("kr.LoadImages({{font = 'nofont', glyphs = 'a'}})"), "");
}

TEST_F(LoadImagesTest, AtlasTextureDiesWithItsLastImage) {
  opaque("a.png", 4, 4);
  opaque("b.png", 4, 4);
  // Keeping only b makes a collectable while their shared texture is still needed.
  ASSERT_EQ(lua.run("r = kr.LoadImages({'a', 'b'}) keep = r.b r = nil"), "");
  unsigned texture = image("keep")->texture_id;
  // image() left the node in __probe, so that is cleared too. Lua finalizes an unreachable
  // userdata in one cycle and frees it in a later one, hence two full collections.
  ASSERT_EQ(lua.run("__probe = nil collectgarbage() collectgarbage()"), "");
  EXPECT_TRUE(glIsTexture(texture));
  ASSERT_EQ(lua.run("keep = nil __probe = nil collectgarbage() collectgarbage()"), "");
  EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(LoadImagesTest, BareTexturedNodeDrawsNothing) {
  ASSERT_EQ(lua.run("bare = kr.TexturedNode()"), "");
  EXPECT_EQ(lua.eval("string.format('%g %g %g %g %d %d', bare.left, bare.bottom, bare.right, "
                     "bare.top, bare.tex_right, bare.tex_top)"),
            "0 0 0 0 0 0");
  EXPECT_THAT(lua.run("bare.left = 1"), ends_with_error("Attempt to set readonly field 'left'"));
  lua_getglobal(lua.L, "bare");
  KRTexturedNode* node = kr_expect_KRTexturedNode(lua.L, -1);
  // The global "bare" still refers to the node, so the pointer stays valid after the pop.
  lua_pop(lua.L, 1);
  GLTrace trace;
  node->draw();
  EXPECT_TRUE(trace.calls().empty());
}

TEST_F(LoadImagesTest, ImageFieldsAreReadOnly) {
  opaque("a.png", 4, 4);
  ASSERT_EQ(lua.run("r = kr.LoadImages({'a'})"), "");
  EXPECT_THAT(lua.run("r.a.width = 3"), ends_with_error("Attempt to set readonly field 'width'"));
  EXPECT_THAT(lua.run("r.a.tex_left = 3"), ends_with_error("Attempt to set readonly field 'tex_left'"));
}

// Uses no fixture, since the refusal needs neither a context nor files. The message is compared in
// full, with the chunk's name.
TEST(ImageConstructor, ScriptsCannotMakeImages) {
  LuaState lua;
  EXPECT_EQ(lua.run("kr.Image()"), "[string \"kr.Image()\"]:1: Don't create an image directly. Use kr.LoadImages instead.");
}

TEST_F(LoadImagesTest, DrawingTheSameImageAgainBindsNothing) {
  opaque("a.png", 4, 4);
  ASSERT_EQ(lua.run("r = kr.LoadImages({'a'})"), "");
  KRImage* a = image("r.a");
  // The first draw sets up the buffer, texture and enables outside the trace, so the second should
  // need the draw call alone.
  a->draw();
  GLTrace trace;
  a->draw();
  EXPECT_EQ(trace.count("glBindBuffer"), 0);
  EXPECT_EQ(trace.count("glBindTexture"), 0);
  EXPECT_EQ(trace.count("glEnable"), 0);
  EXPECT_EQ(trace.count("glDrawArrays"), 1);
}

TEST_F(LoadImagesTest, ImageDrawsItsQuadFromTheAtlas) {
  std::vector<uint32_t> pixels(8 * 8, 0xFFFF0000);
  for (int i = 0; i < 8 * 4; ++i) pixels[i] = 0xFF0000FF;  // top half blue
  ASSERT_TRUE(PngFixture::rgba(8, 8, pixels).write(dir.file("split.png")));
  // Nearest filtering keeps red and blue from mixing where the halves meet.
  ASSERT_EQ(lua.run("r = kr.LoadImages({'split'}, 'nearest', 'nearest')"), "");
  // The 64 x 64 window shows world x and y from -32 to 32.
  krResizeScreen(64, 64);
  krSetDesignScreenSize(64, 64);
  krSetViewPort(-32, -32, 32, 32);
  krInitGraphics();
  image("r.split")->draw();
  // The 8 x 8 picture covers world -4 to 4, which is window pixels 28 to 35. The probes hit its
  // top row, its bottom left corner, and then the columns just outside it, 27 and 36.
  EXPECT_TRUE(near(window.pixel(32, 35), Pixel{0, 0, 255})) << window.pixel(32, 35);
  EXPECT_TRUE(near(window.pixel(28, 28), Pixel{255, 0, 0})) << window.pixel(28, 28);
  EXPECT_TRUE(near(window.pixel(27, 32), Pixel{0, 0, 0})) << window.pixel(27, 32);
  EXPECT_TRUE(near(window.pixel(36, 32), Pixel{0, 0, 0})) << window.pixel(36, 32);
}
