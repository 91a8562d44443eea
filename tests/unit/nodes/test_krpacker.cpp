/*
 * Checks how image boxes are arranged in a growing atlas and how their pixels are then pasted into
 * it. krPackImage puts buffers into a tree of KRImagePacker nodes whose root may grow up to a
 * limit, here 2048, and the tests read positions back by visiting the occupied nodes.
 * krCreateAtlasImage turns the finished tree into one picture. Buffers normally belong to a Boxes
 * object declared before the root, so they outlive the tree; only the test of delete_occupants
 * hands them over.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nodes/krpacker.h"
#include "support/log_capture.h"

namespace {

// Buffers whose box is w x h; they belong to the test, not the packer.
class Boxes {
 public:
  // The vector may reallocate, but that moves only the owning pointers, so buffers returned
  // earlier stay where they are. A tree filled from here must not get delete_occupants, or the
  // buffers would be destroyed twice.
  KRImageBuffer* add(const char* name, int w, int h) {
    boxes_.emplace_back(krCreateEmptyImageBuffer(name, w, h));
    return boxes_.back().get();
  }

 private:
  std::vector<std::unique_ptr<KRImageBuffer>> boxes_;
};

struct Place {
  int left, bottom;
};

// Keyed by name, so boxes that share a name collapse into one entry; tests that use this give each
// box its own.
std::map<std::string, Place> placements(const KRImagePacker& root) {
  std::map<std::string, Place> out;
  root.visit_occupied([&out](const KRImagePacker& n) { out[n.occupant->name] = {n.left, n.bottom}; });
  return out;
}

void expect_place(const KRImagePacker& root, const char* name, int left, int bottom) {
  auto all = placements(root);
  // Checked first because operator[] below would quietly insert a place at (0, 0) for a missing
  // name. ASSERT leaves only this helper, not the calling test.
  ASSERT_TRUE(all.count(name)) << name;
  EXPECT_EQ(all[name].left, left) << name;
  EXPECT_EQ(all[name].bottom, bottom) << name;
}

}  // namespace

TEST(ImagePacker, ThreeBoxesRelayoutAndGrow) {
  Boxes boxes;
  KRImagePacker root(0, 0, 64, 64, 2048);
  ASSERT_TRUE(krPackImage(&root, boxes.add("ten", 10, 10)));
  expect_place(root, "ten", 0, 0);
  ASSERT_TRUE(krPackImage(&root, boxes.add("wide", 20, 5)));
  // A cell is its box plus two pixels each way, so the neighbour of a 10 wide box starts at column
  // 12.
  expect_place(root, "wide", 12, 0);
  EXPECT_EQ(root.width, 64);
  // The 62 x 62 cell finds no room beside or above the others, so the root doubles its width and
  // lays everything out again. The result stands in order of falling height, 60, 10, 5, and the
  // earlier positions no longer hold.
  ASSERT_TRUE(krPackImage(&root, boxes.add("big", 60, 60)));
  EXPECT_EQ(root.width, 128);
  EXPECT_EQ(root.height, 64);
  EXPECT_EQ(root.size(), 3);
  expect_place(root, "big", 0, 0);
  expect_place(root, "ten", 62, 0);
  expect_place(root, "wide", 74, 0);
}

TEST(ImagePacker, RowFirstThenAbove) {
  Boxes boxes;
  KRImagePacker root(0, 0, 64, 64, 2048);
  ASSERT_TRUE(krPackImage(&root, boxes.add("a", 30, 10)));
  ASSERT_TRUE(krPackImage(&root, boxes.add("b", 30, 8)));   // beside a, lower than its cell
  ASSERT_TRUE(krPackImage(&root, boxes.add("c", 20, 20)));  // no room in the row: above
  // Cells a and b take 32 columns each and fill the 64 wide row. c therefore goes on top of a's 12
  // high cell, and the root need not grow.
  expect_place(root, "a", 0, 0);
  expect_place(root, "b", 32, 0);
  expect_place(root, "c", 0, 12);
  EXPECT_EQ(root.width, 64);
}

// A square root doubles its width, a wide one its height, until the cell fits. For 10 x 63 the
// cell is 65 high: 64 x 64 becomes 128 x 64, which does not help, and then 128 x 128.
TEST(ImagePacker, RootGrowsByAlternatingSides) {
  struct Case {
    int w, h, width, height;
  } cases[] = {{62, 62, 64, 64},     {63, 10, 128, 64},    {10, 63, 128, 128},
               {200, 10, 256, 128},  {300, 10, 512, 256},  {300, 300, 512, 512},
               {600, 10, 1024, 512}, {1000, 600, 1024, 1024}, {2046, 10, 2048, 1024},
               {2046, 2046, 2048, 2048}};
  for (const Case& c : cases) {
    Boxes boxes;
    KRImagePacker root(0, 0, 64, 64, 2048);
    ASSERT_TRUE(krPackImage(&root, boxes.add("x", c.w, c.h))) << c.w << "x" << c.h;
    EXPECT_EQ(root.width, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(root.height, c.height) << c.w << "x" << c.h;
  }
}

// A cell of 2049 passes the limit on either side. The refusal must leave no partly grown root,
// since the images already packed are still to be used.
TEST(ImagePacker, TooLargeLeavesTheRootAsItWas) {
  for (auto size : {std::pair<int, int>{2047, 10}, {10, 2047}}) {
    Boxes boxes;
    KRImagePacker root(0, 0, 64, 64, 2048);
    ASSERT_TRUE(krPackImage(&root, boxes.add("small", 10, 10)));
    EXPECT_FALSE(krPackImage(&root, boxes.add("huge", size.first, size.second)));
    EXPECT_EQ(root.width, 64);
    EXPECT_EQ(root.height, 64);
    EXPECT_EQ(root.size(), 1);
    expect_place(root, "small", 0, 0);
  }
}

TEST(ImagePacker, FullAtlasRefusesAnotherImage) {
  Boxes boxes;
  KRImagePacker root(0, 0, 64, 64, 2048);
  // Four 1024 x 1024 cells cover the largest root completely. All are named "q", so they are
  // counted with size() and not by name.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(krPackImage(&root, boxes.add("q", 1022, 1022)));
  EXPECT_EQ(root.width, 2048);
  EXPECT_EQ(root.height, 2048);
  EXPECT_FALSE(krPackImage(&root, boxes.add("one more", 1, 1)));
  EXPECT_EQ(root.size(), 4);
}

TEST(ImagePacker, ClearAndImagesAndOrder) {
  Boxes boxes;
  KRImagePacker root(0, 0, 64, 64, 2048);
  KRImageBuffer* a = boxes.add("a", 10, 10);
  KRImageBuffer* b = boxes.add("b", 10, 10);
  // Cells a and b use 24 columns and c needs 62, so c goes above the row; the order checked below
  // depends on this.
  KRImageBuffer* c = boxes.add("c", 60, 10);
  for (KRImageBuffer* buffer : {a, b, c}) ASSERT_TRUE(krPackImage(&root, buffer));
  std::vector<KRImageBuffer*> images;
  root.get_images(&images);
  EXPECT_EQ(images, (std::vector<KRImageBuffer*>{a, b, c}));  // node, beside, above
  root.clear();
  EXPECT_EQ(root.size(), 0);
  EXPECT_EQ(root.occupant, nullptr);
  EXPECT_EQ(root.above, nullptr);
  EXPECT_EQ(root.width, 64);
  // Reads the buffer after the clear, so a sanitizer would report it had clear() freed it.
  EXPECT_EQ(a->name, "a");  // still alive: clearing never destroys occupants
}

TEST(ImagePacker, DeleteOccupantsDestroysTheBuffers) {
  KRImagePacker root(0, 0, 64, 64, 2048);
  for (int i = 0; i < 5; ++i) {
    // No Boxes object here: the tree holds the only pointers to these buffers.
    ASSERT_TRUE(krPackImage(&root, krCreateEmptyImageBuffer("owned", 8, 8)));
  }
  root.delete_occupants();  // the leak checker of the sanitizer build sees any survivor
  EXPECT_EQ(root.size(), 0);
}

// Only the height counts: 50 x 3 and 7 x 3 compare equal.
TEST(ImagePacker, CompareByBoxHeight) {
  Boxes boxes;
  KRImageBuffer* low = boxes.add("low", 50, 3);
  KRImageBuffer* high = boxes.add("high", 1, 9);
  KRImageBuffer* also_low = boxes.add("also", 7, 3);
  EXPECT_EQ(krCompareImageBuffers(low, high), -1);
  EXPECT_EQ(krCompareImageBuffers(high, low), 1);
  EXPECT_EQ(krCompareImageBuffers(low, also_low), 0);
}

TEST(AtlasImage, OccupantsArePastedAtTheirNodes) {
  Boxes boxes;
  KRImagePacker root(0, 0, 64, 64, 2048);
  KRImageBuffer* a = boxes.add("a", 3, 2);
  KRImageBuffer* b = boxes.add("b", 2, 4);
  // Each pixel gets its own nonzero value with nonzero alpha, so a swapped or shifted pixel shows,
  // and 0 can stand for "outside every box" below.
  for (int i = 0; i < 6; ++i) a->bb_pixels[i] = 0xA0000000u + i;
  for (int i = 0; i < 8; ++i) b->bb_pixels[i] = 0xB0000000u + i;
  ASSERT_TRUE(krPackImage(&root, a));
  ASSERT_TRUE(krPackImage(&root, b));
  LogCapture log;
  std::unique_ptr<KRImageBuffer> atlas(krCreateAtlasImage("atlas1", &root));
  ASSERT_NE(atlas, nullptr);
  EXPECT_TRUE(log.captured().empty());
  EXPECT_EQ(atlas->width, 64);
  EXPECT_EQ(atlas->height, 64);
  // The places are read from the tree, so the test holds wherever the packer puts the two boxes.
  auto all = placements(root);
  int count = 0;
  for (int row = 0; row < 64; ++row) {
    for (int col = 0; col < 64; ++col) {
      uint32_t pixel = atlas->bb_pixels[row * 64 + col];
      uint32_t expected = 0;
      for (KRImageBuffer* box : {a, b}) {
        Place p = all[box->name];
        // Offsets from the box's lower left corner; row 0 is the bottom in the atlas as in the
        // boxes.
        int r = row - p.bottom, c = col - p.left;
        if (r >= 0 && c >= 0 && r < box->bb_height() && c < box->bb_width()) {
          expected = box->bb_pixels[r * box->bb_width() + c];
        }
      }
      if (expected) {
        EXPECT_EQ(pixel, expected) << row << "," << col;
      } else {
        // Only the alpha is compared, since pixels bordering a box carry its colour at zero alpha.
        EXPECT_EQ(pixel >> 24, 0u) << "outside the boxes nothing shows at " << row << "," << col;
      }
      count += (pixel >> 24) != 0;
    }
  }
  // 3 * 2 + 2 * 4 = 14 visible pixels: each one was pasted, and only once.
  EXPECT_EQ(count, 14);
}

TEST(AtlasImage, MarginsTakeTheEdgeColourAtZeroAlpha) {
  Boxes boxes;
  KRImagePacker root(0, 0, 64, 64, 2048);
  KRImageBuffer* a = boxes.add("a", 2, 2);
  KRImageBuffer* b = boxes.add("b", 2, 2);
  // a: columns red and green; b: rows blue (bottom) and white (top).
  const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
  // Pixels run row by row from the bottom, so indices 0 and 2 are the left column and 0 and 1 the
  // bottom row.
  a->bb_pixels[0] = a->bb_pixels[2] = red;
  a->bb_pixels[1] = a->bb_pixels[3] = green;
  b->bb_pixels[0] = b->bb_pixels[1] = blue;
  b->bb_pixels[2] = b->bb_pixels[3] = white;
  ASSERT_TRUE(krPackImage(&root, a));
  ASSERT_TRUE(krPackImage(&root, b));
  std::unique_ptr<KRImageBuffer> atlas(krCreateAtlasImage("atlas1", &root));
  ASSERT_NE(atlas, nullptr);
  auto at = [&](int x, int y) { return atlas->bb_pixels[y * 64 + x]; };
  Place pa = placements(root)["a"], pb = placements(root)["b"];
  // Right of a and above it: the nearest edge pixel without its alpha.
  EXPECT_EQ(at(pa.left + 2, pa.bottom), green & 0xFFFFFFu);
  EXPECT_EQ(at(pa.left + 2, pa.bottom + 2), green & 0xFFFFFFu) << "corner";
  EXPECT_EQ(at(pa.left, pa.bottom + 2), red & 0xFFFFFFu);
  EXPECT_EQ(at(pb.left, pb.bottom + 2), white & 0xFFFFFFu);
  // A box at the atlas's own edge has no margin on that side. Between neighbours the two pixel gap
  // is shared: the column next to each box takes that box's colour.
  if (pb.left > 0) {
    EXPECT_EQ(at(pb.left - 1, pb.bottom), blue & 0xFFFFFFu);
  }
  if (pb.bottom > 0) {
    EXPECT_EQ(at(pb.left, pb.bottom - 1), blue & 0xFFFFFFu);
  }
  // Farther out stays transparent black.
  EXPECT_EQ(at(pa.left + 4, pa.bottom + 4), 0u);
}
