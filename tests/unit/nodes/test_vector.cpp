/*
 * Drives vectors, the functions that fill their columns and the draw-vector node through Lua
 * scripts, then checks from C++ what came of it: rows in memory, error and log text, traced GL
 * calls and window pixels. Scripts leave their objects in Lua globals such as v and d, and later
 * scripts and C++ lookups in the same test reach them by name. The quad filler writes x, y, s, t
 * in neighbouring columns, and the drawing tests hand those same columns to the node. Scripts
 * count columns from 1 while the node stores offsets from 0, with -1 for none, so column 4 turns
 * up as offset 3.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/krresource.h"
#include "nodes/krvector.h"
#include "support/gl_trace.h"
#include "support/log_capture.h"
#include "support/lua_frame.h"
#include "support/png_fixture.h"
#include "support/temp_dir.h"

namespace {

// Lua puts the chunk's own source in front of a message, so only the tail is compared. The "1" is
// the line inside the chunk, which means the failing call has to stand on the script's first line.
testing::Matcher<std::string> ends_with_error(const std::string& message) {
  return testing::EndsWith("]:1: " + message);
}

// The rows of a vector, for comparing whole contents.
std::vector<std::vector<float>> rows_of(const KRVector* v) {
  std::vector<std::vector<float>> rows;
  // A stride of 0 still gives one empty row per vector row, so a vector of two empty rows compares
  // as {{}, {}} and not as {}.
  for (int r = 0; r < v->size; ++r) rows.emplace_back(v->row(r), v->row(r) + v->stride);
  return rows;
}

// A 480 x 320 window whose world runs -240..240 by -160..160: one world
// unit per window pixel and per design pixel, the origin at pixel (240,
// 160). Images, loaded with nearest filtering: "dot", 2 x 2 white, and
// "quarters", 16 x 16 with red, green, blue and white quarters (top left,
// top right, bottom left, bottom right).
class VectorTest : public LuaFrameTest {
 protected:
  // The images are written before the prefix points at their directory and LoadImages looks them
  // up by bare name. The Lua global they land in, images, is what the test scripts index.
  void SetUp() override {
    ASSERT_TRUE(start(480, 320, false, -240, -160, 240, 160));
    krSetDesignScreenSize(480, 320);
    ASSERT_TRUE(PngFixture::rgba(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF)).write(dir.file("dot.png")));
    std::vector<uint32_t> quarters(16 * 16);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // Row 0 is the top of the picture and the words read alpha, red, green, blue from the high
        // byte down. Pixel (3, 12) has y >= 8 and x < 8, so it gets 0xFF0000FF, opaque blue in the
        // bottom left.
        quarters[y * 16 + x] = y < 8 ? (x < 8 ? 0xFFFF0000 : 0xFF00FF00) : (x < 8 ? 0xFF0000FF : 0xFFFFFFFF);
      }
    }
    ASSERT_TRUE(PngFixture::rgba(16, 16, quarters).write(dir.file("quarters.png")));
    krSetResourcePrefix(dir.path().c_str());
    ASSERT_EQ(lua.run("images = kr.LoadImages({'dot', 'quarters'}, 'nearest', 'nearest')"), "");
  }
  // The prefix, design size and viewport are set through free functions, not on the fixture, so
  // they would outlast the test. A prefix left behind would send the next test's lookups to this
  // test's directory.
  void TearDown() override {
    krSetResourcePrefix("");
    krSetDesignScreenSize(960, 640);
    krSetViewPort(-1, -1, 1, 1);
    GLFrameTest::TearDown();
  }

  // The expression is evaluated anew on each call, so vector("v") follows whatever v names after
  // the latest script.
  KRVector* vector(const std::string& expression) { return lua.object<KRVector>(expression); }

  // Window pixel of world (x, y), rows from the bottom.
  bool shows(float x, float y, const Pixel& colour) { return window->pixel_is(int(240 + x), int(160 + y), colour); }

  TempDir dir;
};

}  // namespace

// --- making vectors ---

TEST_F(VectorTest, VectorsFromRowsAndFromSizes) {
  // A table's first row fixes the stride: {4, 5, 6, 7} after a row of three loses its 7. Strings
  // that read as numbers are taken as elements. Two plain numbers mean rows, then columns, so "3,
  // 2" gives size 3 and stride 2, filled with zeros.
  struct Case {
    std::string args;
    int stride, size;
    std::vector<std::vector<float>> rows;
  } cases[] = {
      {"{{1, 2}, {3, 4}, {5, 6}}", 2, 3, {{1, 2}, {3, 4}, {5, 6}}},
      {"{{1, 2, 3}, {4, 5, 6, 7}}", 3, 2, {{1, 2, 3}, {4, 5, 6}}},
      {"{{0.25, '1.5'}}", 2, 1, {{0.25f, 1.5f}}},
      {"{}", 0, 0, {}},
      {"{{}, {}}", 0, 2, {{}, {}}},
      {"3, 2", 2, 3, {{0, 0}, {0, 0}, {0, 0}}},
      {"0, 4", 4, 0, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(lua.run("v = kr.Vector(" + c.args + ")"), "") << c.args;
    KRVector* v = vector("v");
    ASSERT_NE(v, nullptr) << c.args;
    EXPECT_EQ(v->stride, c.stride) << c.args;
    EXPECT_EQ(v->size, c.size) << c.args;
    // A new vector has no spare rows: its capacity equals its size, even when both are 0.
    EXPECT_EQ(v->capacity, c.size) << c.args;
    EXPECT_EQ(rows_of(v), c.rows) << c.args;
  }
  EXPECT_EQ(lua.eval("kr.Vector(10, 5).type"), "kr.VectorImpl");
  KRVector* big = vector("kr.Vector(10, 5)");
  EXPECT_EQ(rows_of(big), std::vector<std::vector<float>>(10, std::vector<float>(5, 0)));
}

TEST_F(VectorTest, BadVectorArgumentsAreScriptErrors) {
  // A short row is an error although a long one is cut, because the stride taken from row 1
  // demands a value there: {{1, 2}, {3}} lacks row 2, column 2, both counted from 1. A numeric
  // string is refused as a size, though it is accepted as an element. The last case asks for
  // 10,000,000,000 values, a count that does not fit in 32 bits, and must end as a script error.
  struct Case {
    std::string args, message;
  } cases[] = {
      {"10", "Invalid arguments"},
      {"", "Invalid arguments"},
      {"'a', 2", "Invalid arguments"},
      {"'3', 2", "Invalid arguments"},
      {"2.5, 2", "Invalid arguments"},
      {"-1, 2", "Invalid arguments"},
      {"2, 3, 4", "Invalid arguments"},
      {"{{1}}, 2", "Invalid arguments"},
      {"{1, 2}", "Expecting an array of arrays"},
      {"{{1, 2}, 3}", "Expecting an array of arrays"},
      {"{{1, 2}, {3}}", "Expecting a number in row 2, column 2"},
      {"{{1, 'x'}}", "Expecting a number in row 1, column 2"},
      {"{{1, 2}, {3, 4}, {5, {}}}", "Expecting a number in row 3, column 2"},
      {"100000, 100000", "Unable to make a vector of 100000 rows and 100000 columns"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(lua.run("v = kr.Vector(" + c.args + ")"), ends_with_error(c.message)) << c.args;
  }
}

TEST_F(VectorTest, ItsOwnConstructorIsALuaError) {
  EXPECT_EQ(lua.run("kr.VectorImpl()"),
            "[string \"kr.VectorImpl()\"]:1: Don't create a vector directly. Use kr.Vector instead.");
}

// --- random columns ---

TEST_F(VectorTest, GeneratedColumnsAreConstantOrDrawnFromRandom) {
  // Without a maximum the column gets the constant itself, and an equal minimum and maximum does
  // the same below. The zeros in the neighbouring columns show that nothing else was written.
  ASSERT_EQ(lua.run("v = kr.Vector(4, 3); kr.GenerateVectorColumn(v, 2, 3)"), "");
  EXPECT_EQ(rows_of(vector("v")), std::vector<std::vector<float>>(4, {0, 3, 0}));
  ASSERT_EQ(lua.run("kr.GenerateVectorColumn(v, 3, -2, -2)"), "");
  EXPECT_EQ(rows_of(vector("v")), std::vector<std::vector<float>>(4, {0, 3, -2}));

  // The C library's generator, the one math.randomseed seeds.
  ASSERT_EQ(lua.run("math.randomseed(1234); kr.GenerateVectorColumn(v, 1, 10, 20)"), "");
  // Replays the script's draws: one random() per row, in row order. The result lies in 0..2^31-1,
  // so dividing by 2^31 gives a fraction below 1; a draw of 1073741824 gives 10 + 0.5 * 10 = 15.
  srandom(1234);
  for (int r = 0; r < 4; ++r) {
    EXPECT_FLOAT_EQ(vector("v")->row(r)[0], static_cast<float>(10 + random() / 2147483648.0 * 10)) << r;
  }
  std::vector<std::vector<float>> first = rows_of(vector("v"));
  ASSERT_EQ(lua.run("math.randomseed(1234); kr.GenerateVectorColumn(v, 1, 10, 20)"), "");
  EXPECT_EQ(rows_of(vector("v")), first);
  // One extra draw shifts the sequence, so each row gets the value that the next row had before.
  ASSERT_EQ(lua.run("math.randomseed(1234); math.random(); kr.GenerateVectorColumn(v, 1, 10, 20)"), "");
  EXPECT_NE(rows_of(vector("v")), first) << "math.random draws from the same generator";
}

TEST_F(VectorTest, GeneratedValuesStayBelowMax) {
  // Between 1 and the next float up, rounding would often land on max.
  struct Case {
    // As floats, 1 and 1.0000001 are neighbours, so the only value allowed in that range is
    // exactly 1. The reversed pair {3, -3} checks that the bound left out is the second argument,
    // not the larger one.
    double min, max;
  } cases[] = {{0, 1}, {-5, 5}, {1, 1.0000001}, {3, -3}};
  ASSERT_EQ(lua.run("v = kr.Vector(20000, 1)"), "");
  for (const Case& c : cases) {
    // Calling through the C API passes the bounds as exact doubles, with no trip through script
    // text. The call consumes the function and its four arguments, and the pop afterwards removes
    // the kr table that was pushed first.
    lua_getglobal(lua.L, "kr");
    lua_getfield(lua.L, -1, "GenerateVectorColumn");
    lua_getglobal(lua.L, "v");
    lua_pushinteger(lua.L, 1);
    lua_pushnumber(lua.L, c.min);
    lua_pushnumber(lua.L, c.max);
    ASSERT_EQ(lua_pcall(lua.L, 4, 0, 0), 0);
    lua_pop(lua.L, 1);
    const float lo = static_cast<float>(c.min < c.max ? c.min : c.max);
    const float hi = static_cast<float>(c.min < c.max ? c.max : c.min);
    int misses = 0;
    for (int r = 0; r < 20000; ++r) {
      float value = vector("v")->row(r)[0];
      // Reversed bounds flip which end is open: for {3, -3} a value of 3 is allowed and -3 is a
      // miss. Negating the whole test makes a NaN count as a miss too, since its comparisons are
      // false.
      misses += c.min < c.max ? !(value >= lo && value < hi) : !(value > lo && value <= hi);
    }
    EXPECT_EQ(misses, 0) << c.min << ".." << c.max;
  }
}

TEST_F(VectorTest, GeneratedColumnMustExist) {
  // With three columns the valid numbers are 1 to 3, so 0 and 4 are the nearest ones outside on
  // either side.
  ASSERT_EQ(lua.run("v = kr.Vector(2, 3)"), "");
  EXPECT_THAT(lua.run("kr.GenerateVectorColumn(v, 0, 1)"), ends_with_error("Invalid column: 0"));
  EXPECT_THAT(lua.run("kr.GenerateVectorColumn(v, 4, 1)"), ends_with_error("Invalid column: 4"));
  EXPECT_THAT(lua.run("kr.GenerateVectorColumn({}, 1, 1)"),
              ends_with_error("Expecting a value of type kr.VectorImpl at position 1"));
}

// --- image quads ---

TEST_F(VectorTest, ImageQuadsAreWrittenInStripOrderAtEachOffset) {
  // Two offsets need eight rows, four for each quad, and x, y, s, t starting at column 1 take up
  // all four columns.
  ASSERT_EQ(lua.run("v = kr.Vector(8, 4); offsets = kr.Vector({{0, 0}, {10, 0}})\n"
                    "kr.FillVectorColumnsWithImageQuads(v, 1, images.quarters, offsets, 1)"),
            "");
  const KRImage* image = lua.object<KRImage>("images.quarters");
  ASSERT_NE(image, nullptr);
  const float* xy = image->world_vertices;
  const int16_t* st = image->tex_coords;
  // Builds the row expected for image corner c moved right by dx; both offsets have y = 0, so y
  // stays as it is. The image stores its corners going round the quad, while a strip needs the
  // last two swapped, hence the order 0, 1, 3, 2 below.
  auto corner = [&](int c, float dx) {
    return std::vector<float>{xy[2 * c] + dx, xy[2 * c + 1], float(st[2 * c]), float(st[2 * c + 1])};
  };
  EXPECT_EQ(rows_of(vector("v")), (std::vector<std::vector<float>>{corner(0, 0), corner(1, 0), corner(3, 0),
                                                                   corner(2, 0), corner(0, 10), corner(1, 10),
                                                                   corner(3, 10), corner(2, 10)}));
  // The 16 x 16 image is centred on the origin: corner 0 has x = -8, and index 5 is the y of
  // corner 2, which is 8.
  EXPECT_EQ(xy[0], -8);
  EXPECT_EQ(xy[5], 8);

  // Other columns of both vectors are left alone.
  ASSERT_EQ(lua.run("w = kr.Vector(4, 6); o = kr.Vector({{7, 1, 2}})\n"
                    "kr.FillVectorColumnsWithImageQuads(w, 2, images.dot, o, 2)"),
            "");
  // Starting at column 2, the quad fills columns 2 to 5, so columns 1 and 6 keep their zeros. The
  // offsets are read from columns 2 and 3 of o, which makes the move (1, 2) and leaves the leading
  // 7 unused.
  const KRVector* w = vector("w");
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(w->row(r)[0], 0) << r;
    EXPECT_EQ(w->row(r)[5], 0) << r;
  }
  // Row 0 is the dot's corner at x = -1, moved by 1 to 0. Row 3 is a top corner at y = 1, moved by
  // 2 to 3.
  EXPECT_EQ(w->row(0)[1], -1 + 1.0f);
  EXPECT_EQ(w->row(3)[2], 1 + 2.0f);
}

TEST_F(VectorTest, ImageQuadChecksComeFirstAndInOrder) {
  // Some cases break several rules at once, and the message tells which check runs first: 6 rows
  // with columns 9 and 0 is reported for its size. A size of 0 is divisible by 4, so it needs the
  // check for at least 4 rows. The target needs column + 3 within its stride and the offsets need
  // offset column + 1, so starting at column 2 of 4 does not fit.
  struct Case {
    std::string vector, column, offsets, offset_column, message;
  } cases[] = {
      {"kr.Vector(0, 4)", "1", "kr.Vector(0, 2)", "1", "Vector size must be at least 4"},
      {"kr.Vector(6, 4)", "9", "kr.Vector(5, 2)", "0", "Vector size must be divisible by 4"},
      {"kr.Vector(8, 4)", "1", "kr.Vector(3, 2)", "1",
       "Offsets vector must be a quarter of the size of the target vector"},
      {"kr.Vector(4, 4)", "0", "kr.Vector(1, 2)", "1", "Invalid column: 0"},
      {"kr.Vector(4, 4)", "2", "kr.Vector(1, 2)", "1", "Vector stride to small (must be at least 4)"},
      {"kr.Vector(4, 3)", "1", "kr.Vector(1, 2)", "1", "Vector stride to small (must be at least 4)"},
      {"kr.Vector(4, 4)", "1", "kr.Vector(1, 2)", "-1", "Invalid offset column: -1"},
      {"kr.Vector(4, 4)", "1", "kr.Vector(1, 2)", "2", "Not enough columns in offsets vector (must be at least 2)"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(lua.run("v = " + c.vector), "");
    // A refused call must leave the target as it was, so the checks have to be finished before the
    // first row is written.
    std::vector<std::vector<float>> before = rows_of(vector("v"));
    EXPECT_THAT(lua.run("kr.FillVectorColumnsWithImageQuads(v, " + c.column + ", images.dot, " + c.offsets +
                        ", " + c.offset_column + ")"),
                ends_with_error(c.message));
    EXPECT_EQ(rows_of(vector("v")), before) << c.message;
  }
  EXPECT_THAT(lua.run("kr.FillVectorColumnsWithImageQuads(kr.Vector(4, 4), 1, kr.Rect(), kr.Vector(1, 2), 1)"),
              ends_with_error("Expecting a value of type kr.TexturedNode at position 3"));
}

// --- the draw-vector node ---

TEST_F(VectorTest, DrawVectorLayoutIsCheckedOnCreation) {
  ASSERT_EQ(lua.run("v6 = kr.Vector(3, 6); v2 = kr.Vector(3, 2)"), "");
  struct Case {
    // A colour takes four columns and a texture coordinate two. With six columns, colour column 4
    // becomes offset 3, and 3 + 4 = 7 is too many; column 3 ends exactly at 6. Column 0 means none
    // and becomes -1. Errors quote the stored offset, one less than the number in the script, and
    // the table form shifts its offsets in the same way.
    std::string args, result;  // "dimensions color texture mode", or the error
  } cases[] = {
      {"v6", "2 -1 -1 triangles"},
      {"v6, 'points', 3, 3", "3 2 -1 points"},
      {"v6, 'quads', 2, 0, 5, images.dot", "2 -1 4 quads"},
      {"{vector = v6, color_offset = 1, texture_offset = 1, image = images.dot}", "2 0 0 triangles"},
      {"v2", "2 -1 -1 triangles"},
      {"v6, 'points', 2, 4", "error: Invalid color offset (3)"},
      {"v6, 'triangles', 2, -2", "error: Invalid color offset (-3)"},
      {"v6, 'triangles', 2, 0, 6, images.dot", "error: Invalid texture offset (5)"},
      {"v6, 'triangles', 2, 0, 1", "error: An image must be provided if a texture offset is given."},
      {"nil", "error: A vector must be specified"},
      {"v6, 'triangles', 4", "error: Dimensions must be 2 or 3 (4)"},
      {"v6, 'triangles', 1", "error: Dimensions must be 2 or 3 (1)"},
      {"v2, 'lines', 3", "error: Dimensions (3) exceed the vector's 2 columns"},
      {"v6, 'quadrilaterals'", "error: Invalid value for field 'mode': 'quadrilaterals'"},
  };
  for (const Case& c : cases) {
    std::string error = lua.run("d = kr.DrawVector(" + c.args + ")");
    if (c.result.compare(0, 7, "error: ") == 0) {
      EXPECT_THAT(error, ends_with_error(c.result.substr(7))) << c.args;
      continue;
    }
    ASSERT_EQ(error, "") << c.args;
    EXPECT_EQ(lua.eval("string.format('%d %d %d %s', d.dimensions, d.color_offset, d.texture_offset, d.mode)"),
              c.result)
        << c.args;
  }
}

TEST_F(VectorTest, LaterWritesAreCheckedAndABadLayoutIsNotDrawn) {
  // Each row holds x, y, then red, green, blue, alpha. Colour column 3 is offset 2 and reaches
  // exactly to the sixth column, so raising the offset by one breaks the layout.
  ASSERT_EQ(lua.run("v = kr.Vector({{-10, -10, 1, 0, 0, 1}, {10, -10, 1, 0, 0, 1}, {0, 10, 1, 0, 0, 1}})\n"
                    "d = kr.DrawVector(v, 'triangles', 2, 3)"),
            "");
  struct Case {
    // Writes to the node's fields use the stored, 0-based offsets, so the message repeats the
    // number written. A bad write raises no script error: it is logged, and the node stays undrawn
    // until the layout fits again.
    std::string write, logged;
  } cases[] = {
      {"d.color_offset = 3", "Invalid color offset (3); the vector is not drawn"},
      {"d.color_offset = -2", "Invalid color offset (-2); the vector is not drawn"},
      {"d.texture_offset = 5", "Invalid texture offset (5); the vector is not drawn"},
      {"d.texture_offset = 4", "An image must be provided if a texture offset is given.; the vector is not drawn"},
      {"d.dimensions = 4", "Dimensions must be 2 or 3 (4); the vector is not drawn"},
      {"d.vector = kr.Vector(3, 1)", "Dimensions (2) exceed the vector's 1 columns; the vector is not drawn"},
      {"d.vector = kr.Vector(3, 5)", "Invalid color offset (2); the vector is not drawn"},
      {"d.vector = nil", "A vector must be specified; the vector is not drawn"},
  };
  // Puts back all four fields that a case may have broken, so each case starts from the same valid
  // layout.
  const std::string repair = "d.vector = v; d.dimensions = 2; d.color_offset = 2; d.texture_offset = -1";
  for (const Case& c : cases) {
    LogCapture log;
    GLTrace trace;
    ASSERT_EQ(lua.run(c.write + "; kr.DrawSceneNode(d)"), "") << c.write;
    // Exactly one line is expected for a write followed by a draw: the write logs it, and drawing
    // the bad layout must not log it again.
    EXPECT_THAT(log.captured(), testing::ElementsAre(c.logged));
    EXPECT_EQ(trace.count("glDraw"), 0) << c.write;
    ASSERT_EQ(lua.run(repair + "; kr.DrawSceneNode(d)"), "");
    EXPECT_EQ(trace.count("glDrawArrays("), 1) << c.write;
  }
  // A texture offset with an image is fine; losing the image is not.
  LogCapture log;
  // The image has to be set before the offset, since an offset without an image is itself logged.
  // No draw happens here, so the message comes from the write, and the offset keeps its value of
  // 4.
  ASSERT_EQ(lua.run("d.image = images.dot; d.texture_offset = 4; d.image = nil"), "");
  EXPECT_THAT(log.captured(),
              testing::ElementsAre("An image must be provided if a texture offset is given.; the vector is not drawn"));
  EXPECT_EQ(lua.eval("d.texture_offset"), "4");
}

TEST_F(VectorTest, ColourColumnsColourEachVertexAndTheTintComesBack) {
  // Two triangles with per-vertex colours: red on the left, blue on the right.
  ASSERT_EQ(lua.run("d = kr.DrawVector(kr.Vector({"
                    "{-50, -20, 0, 1, 0, 0, 1}, {0, -20, 0, 1, 0, 0, 1}, {-50, 20, 0, 1, 0, 0, 1},"
                    "{0, -20, 0, 0, 0, 1, 1}, {50, -20, 0, 0, 0, 1, 1}, {50, 20, 0, 0, 0, 1, 1}}),"
                    "'triangles', 3, 4)"),
            "");
  // The green tint must not mix with the vertex colours. GL leaves the current colour undefined
  // after drawing from a colour array, so the node has to set the tint again, which the checks on
  // the current colour below confirm.
  krPushTint(0, 1, 0, 1);
  ASSERT_EQ(lua.run("kr.DrawSceneNode(d)"), "");
  EXPECT_TRUE(shows(-45, -15, kRed));
  EXPECT_TRUE(shows(45, -15, kBlue));
  // The left triangle's slanted edge runs from (0, -20) to (-50, 20) and is at y = -16 where x =
  // -5, so (-5, 15) lies well above it.
  EXPECT_TRUE(shows(-5, 15, kBlack)) << "outside the triangles";
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  KRColor colour = current_color();
  EXPECT_EQ(colour.g, 1);
  EXPECT_EQ(colour.r, 0);

  // Without a colour column the tint colours the vector.
  ASSERT_EQ(lua.run("d.color_offset = -1; kr.DrawSceneNode(d)"), "");
  EXPECT_TRUE(shows(-45, -15, kGreen));
  EXPECT_TRUE(shows(45, -15, kGreen));
}

TEST_F(VectorTest, TextureColumnsDrawTheImage) {
  // One quad of the image, moved to (40, 20), as a triangle strip.
  ASSERT_EQ(lua.run("v = kr.Vector(4, 4)\n"
                    "kr.FillVectorColumnsWithImageQuads(v, 1, images.quarters, kr.Vector({{40, 20}}), 1)\n"
                    "d = kr.DrawVector(v, 'triangle_strip', 2, 0, 3, images.quarters)\n"
                    "kr.DrawSceneNode(d)"),
            "");
  // Centred on (40, 20), the image covers x 32 to 48 and y 12 to 28. A step of 4 from the centre
  // lands in the middle of a quarter and a step of 9 falls outside.
  EXPECT_TRUE(shows(40 - 4, 20 + 4, kRed));
  EXPECT_TRUE(shows(40 + 4, 20 + 4, kGreen));
  EXPECT_TRUE(shows(40 - 4, 20 - 4, kBlue));
  EXPECT_TRUE(shows(40 + 4, 20 - 4, kWhite));
  EXPECT_TRUE(shows(40 - 9, 20, kBlack));
  EXPECT_TRUE(shows(40, 20 + 9, kBlack));
  // Without the texture column the same vector draws untextured.
  ASSERT_EQ(lua.run("d.texture_offset = -1; d.image = nil; kr.DrawSceneNode(d)"), "");
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(shows(40 - 4, 20 + 4, kWhite));
}

// 125 x 80 quads of the 2 x 2 dot, 3 pixels apart across and 4 up: the
// gaps between them must stay black, which joined-up strips would not.
TEST_F(VectorTest, TenThousandQuadsInOneDrawCall) {
  // The offsets run along each line first, so quad (i, j) is row 125 * j + i + 1. Its 40,000
  // vertices stay within the reach of 16-bit indices, so one indexed call is enough.
  ASSERT_EQ(lua.run("local rows = {}\n"
                    "for j = 0, 79 do for i = 0, 124 do\n"
                    "  rows[#rows + 1] = {-200 + 3 * i, -158 + 4 * j}\n"
                    "end end\n"
                    "v = kr.Vector(40000, 4)\n"
                    "kr.FillVectorColumnsWithImageQuads(v, 1, images.dot, kr.Vector(rows), 1)\n"
                    "d = kr.DrawVector(v, 'quads', 2, 0, 3, images.dot)"),
            "");
  GLTrace trace;
  ASSERT_EQ(lua.run("kr.DrawSceneNode(d)"), "");
  EXPECT_EQ(trace.count("glDrawElements("), 1);
  EXPECT_EQ(trace.count("glDrawArrays("), 0);
  struct Quad {
    int i, j;
  } quads[] = {{0, 0}, {124, 0}, {0, 79}, {124, 79}, {61, 40}, {17, 63}};
  for (const Quad& q : quads) {
    // A dot centred on x covers x - 1 to x + 1, which is the pixels x - 1 and x; pixel x + 1 is
    // the gap before the next dot, 3 further on. The topmost centre is -158 + 4 * 79 = 158, so the
    // gap pixel above it is still in the window.
    float x = -200 + 3 * q.i, y = -158 + 4 * q.j;
    EXPECT_TRUE(shows(x - 1, y - 1, kWhite)) << q.i << "," << q.j;
    EXPECT_TRUE(shows(x, y, kWhite)) << q.i << "," << q.j;
    EXPECT_TRUE(shows(x + 1, y, kBlack)) << "gap right of " << q.i << "," << q.j;
    EXPECT_TRUE(shows(x, y + 1, kBlack)) << "gap above " << q.i << "," << q.j;
  }
}

TEST_F(VectorTest, QuadsBeyondSixteenBitIndicesGoInBatches) {
  // 50,000 quads on one spot, except the first of the second batch and the last.
  ASSERT_EQ(lua.run("local rows = {}\n"
                    "for i = 1, 50000 do rows[i] = {-100, 0} end\n"
                    "rows[16385] = {0, 50}\n"
                    "rows[50000] = {100, -50}\n"
                    "v = kr.Vector(200000, 4)\n"
                    "kr.FillVectorColumnsWithImageQuads(v, 1, images.dot, kr.Vector(rows), 1)\n"
                    "d = kr.DrawVector(v, 'quads', 2, 0, 3, images.dot)"),
            "");
  GLTrace trace;
  ASSERT_EQ(lua.run("kr.DrawSceneNode(d)"), "");
  // 16-bit indices reach 65,536 vertices, or 16,384 quads. Three full batches cover 49,152 quads
  // and the remaining 848 take a fourth. Quad 16,385 therefore opens the second batch, and a batch
  // that began at the wrong vertex would misplace it.
  EXPECT_EQ(trace.count("glDrawElements("), 4);
  EXPECT_TRUE(shows(-100, 0, kWhite));
  EXPECT_TRUE(shows(0, 50, kWhite));
  EXPECT_TRUE(shows(100, -50, kWhite));
  EXPECT_TRUE(shows(50, 0, kBlack));
}
