/*
 * Checks the starting state of image buffers and how krPasteImage copies one into another.
 * filled() numbers the pixels, so a test can tell after a paste where each one came from. A paste
 * that would cross an edge must log one line and leave the destination as it was.
 */
#include <gtest/gtest.h>

#include <memory>

#include "formats/krimage.h"
#include "support/log_capture.h"

namespace {

std::unique_ptr<KRImageBuffer> filled(const char* name, int width, int height, uint32_t base) {
  std::unique_ptr<KRImageBuffer> b(krCreateEmptyImageBuffer(name, width, height));
  for (int i = 0; i < b->num_bb_pixels(); ++i) b->bb_pixels[i] = base + i;
  return b;
}

}  // namespace

TEST(ImageBuffer, NamedBufferStartsEmpty) {
  KRImageBuffer b("x");
  EXPECT_EQ(b.name, "x");
  EXPECT_FALSE(b.is_glyph);
  EXPECT_EQ(b.glyph_char, 0u);
  EXPECT_EQ(b.scaling, 1.0f);
  EXPECT_EQ(b.bb_pixels, nullptr);
}

TEST(ImageBuffer, EmptyBufferCoversTheWholePicture) {
  std::unique_ptr<KRImageBuffer> b(krCreateEmptyImageBuffer("e", 5, 3));
  EXPECT_EQ(b->width, 5);
  EXPECT_EQ(b->height, 3);
  EXPECT_EQ(b->bb_left, 0);
  EXPECT_EQ(b->bb_bottom, 0);
  EXPECT_EQ(b->bb_width(), 5);
  EXPECT_EQ(b->bb_height(), 3);
  EXPECT_EQ(b->scaling, 1.0f);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(b->bb_pixels[i], 0u);
}

TEST(PasteImage, CopiesRowsAtTheirPlace) {
  auto destination = filled("dst", 5, 4, 0);
  auto source = filled("src", 2, 2, 100);
  LogCapture log;
  krPasteImage(source.get(), destination.get(), 3, 2);  // flush with the right and top edges
  EXPECT_TRUE(log.captured().empty());
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 5; ++col) {
      // Source pixels start at 100, above the destination's 0 to 19, so the two cannot be
      // confused: row 3, column 4 expects 100 + 1 * 2 + 1 = 103.
      uint32_t expected = row >= 2 && col >= 3 ? 100 + (row - 2) * 2 + (col - 3) : row * 5 + col;
      EXPECT_EQ(destination->bb_pixels[row * 5 + col], expected) << row << "," << col;
    }
  }
}

// A 2 x 2 source fits into 5 x 4 up to x = 3 and y = 2, so 4 and 3 are the first values refused.
// With both out of range only the width is reported.
TEST(PasteImage, OutOfRangeCopiesNothing) {
  struct Case {
    int x, y;
    const char* message;
  } cases[] = {{4, 0, "src too wide to be pasted into dst at x = 4"},
               {0, 3, "src too high to be pasted into dst at y = 3"},
               {4, 3, "src too wide to be pasted into dst at x = 4"}};
  for (const Case& c : cases) {
    auto destination = filled("dst", 5, 4, 0);
    auto source = filled("src", 2, 2, 100);
    LogCapture log;
    krPasteImage(source.get(), destination.get(), c.x, c.y);
    ASSERT_EQ(log.captured().size(), 1u);
    EXPECT_EQ(log.captured()[0], c.message);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(destination->bb_pixels[i], uint32_t(i));
  }
}
