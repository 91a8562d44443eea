/*
 * Checks how krImageBufferToGlyphs cuts a font strip into glyph buffers and pairs them with the
 * characters of a string. font() builds a strip in memory from a pattern, and expect_cuts()
 * compares the glyphs with a table of expected columns, tracing each pixel back through the column
 * and row stored in it. The last test compares the warnings logged when strip and string disagree
 * in number.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/krtext.h"
#include "formats/krutf8.h"
#include "support/log_capture.h"

namespace {

// A font box whose inked columns are marked '#' in the pattern; each inked
// pixel holds its column and row so cut pixels can be traced back.
std::unique_ptr<KRImageBuffer> font(const std::string& columns, int rows = 2) {
  std::unique_ptr<KRImageBuffer> b(
      krCreateEmptyImageBuffer("font", int(columns.size()), rows));
  // Not the default of 1, so expect_cuts() can tell that a glyph takes its scaling from the strip.
  b->scaling = 2;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < int(columns.size()); ++c) {
      // Only the top row carries ink: a column counts over the whole height.
      bool ink = columns[c] == '#' && r == rows - 1;
      // Alpha alone marks ink, and the low 16 bits name the pixel: row 1, column 6 holds 0x0106.
      b->bb_pixels[r * columns.size() + c] = (ink ? 0xFF000000u : 0u) | r << 8 | c;
    }
  }
  return b;
}

struct Cut {
  uint32_t character;
  int first_column, width;
};

void expect_cuts(const KRGlyphList& glyphs, const std::vector<Cut>& cuts, int rows) {
  ASSERT_EQ(glyphs.size(), cuts.size());
  for (size_t i = 0; i < cuts.size(); ++i) {
    const KRImageBuffer& g = *glyphs[i];
    SCOPED_TRACE(krUtf8(cuts[i].character));
    EXPECT_TRUE(g.is_glyph);
    EXPECT_EQ(g.glyph_char, cuts[i].character);
    EXPECT_EQ(g.name, "font");
    EXPECT_EQ(g.scaling, 2.0f);
    EXPECT_EQ(g.width, cuts[i].width);
    EXPECT_EQ(g.height, rows);
    EXPECT_EQ(g.bb_left, 0);
    EXPECT_EQ(g.bb_bottom, 0);
    EXPECT_EQ(g.bb_width(), cuts[i].width);
    EXPECT_EQ(g.bb_height(), rows);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cuts[i].width; ++c) {
        // The mask drops alpha, so gap columns are traced as well as inked ones.
        EXPECT_EQ(g.bb_pixels[r * cuts[i].width + c] & 0xFFFF,
                  uint32_t(r << 8 | (cuts[i].first_column + c)));
      }
    }
  }
}

}  // namespace

// A glyph after the first begins one column before its ink: in "#####..###" the second run starts
// at column 7, so 'b' covers columns 6 to 9. The first begins at column 0 and ends at the first
// gap, which is why ".##.#" gives 'a' no columns at all.
TEST(FontGlyphs, RunsOfInkBecomeGlyphs) {
  struct Case {
    const char* label;
    std::string columns;
    const char* glyphs;
    std::vector<Cut> cuts;
  } cases[] = {
      {"later glyphs keep one empty column", "#####..###", "ab", {{'a', 0, 5}, {'b', 6, 4}}},
      {"surplus characters get nothing", "##.#", "abc", {{'a', 0, 2}, {'b', 2, 2}}},
      {"surplus runs are ignored", "#.#.#", "ab", {{'a', 0, 1}, {'b', 1, 2}}},
      {"a trailing gap ends the cut", "#..", "ab", {{'a', 0, 1}}},
      {"an empty first column gives an empty glyph", ".##.#", "abc",
       {{'a', 0, 0}, {'b', 0, 3}, {'c', 3, 2}}},
      {"empty glyph string", "###", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto f = font(c.columns);
    expect_cuts(krImageBufferToGlyphs(f.get(), c.glyphs, "font.png"), c.cuts, 2);
  }
}

TEST(FontGlyphs, OpaqueFontIsOneGlyph) {
  std::unique_ptr<KRImageBuffer> f(krCreateEmptyImageBuffer("font", 6, 3));
  f->scaling = 2;
  for (int i = 0; i < 18; ++i) f->bb_pixels[i] = 0xFF000000u | (i / 6) << 8 | (i % 6);
  expect_cuts(krImageBufferToGlyphs(f.get(), "xyz", "font.png"), {{'x', 0, 6}}, 3);
}

TEST(FontGlyphs, GlyphStringsAreUtf8) {
  auto f = font("##.#.###");
  // The literal is split because \x92a would be read as one hex escape.
  expect_cuts(krImageBufferToGlyphs(f.get(), "\xC3\xA9\xE2\x86\x92" "a", "font.png"),
              {{0xE9, 0, 2}, {0x2192, 2, 2}, {'a', 4, 4}}, 2);
  auto g = font("#.#");
  expect_cuts(krImageBufferToGlyphs(g.get(), "\xFF" "b", "font.png"), {{kKRReplacementCharacter, 0, 1}, {'b', 1, 2}}, 2);
}

// Positions in the warning count from 1. Where one run's width stands out, that run is named: 1
// against 3 in "###.#.#.###" gives glyph 2. Where the widths are alike it is the first position
// that only one side has, 3 for two glyphs and three characters.
TEST(FontGlyphs, CountsThatDifferAreReportedOnce) {
  struct Case {
    const char* label;
    std::string columns;
    const char* glyphs;
    const char* warning;  // null: none
  } cases[] = {
      {"counts agree", "###.###.###", "ABC", nullptr},
      {"a gap inside B", "###.#.#.###", "ABC",
       "Warning: font font.png: its strip has 4 glyphs but its glyph string names 3 characters; from glyph 2 (\"B\") "
       "on they may be shifted"},
      {"C and D touch", "###.###.#######.###", "ABCDE",
       "Warning: font font.png: its strip has 4 glyphs but its glyph string names 5 characters; from glyph 3 (\"C\") "
       "on they may be shifted"},
      {"one glyph too few, all alike", "###.###", "ABC",
       "Warning: font font.png: its strip has 2 glyphs but its glyph string names 3 characters; from glyph 3 (\"C\") "
       "on they may be shifted"},
      {"one glyph too many, all alike", "###.###.###", "AB",
       "Warning: font font.png: its strip has 3 glyphs but its glyph string names 2 characters; from glyph 3 (the "
       "glyph after the last character) on they may be shifted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LogCapture log;
    auto f = font(c.columns);
    krImageBufferToGlyphs(f.get(), c.glyphs, "font.png");
    std::vector<std::string> expected;
    if (c.warning) expected.push_back(c.warning);
    EXPECT_EQ(log.captured(), expected);
  }
}
