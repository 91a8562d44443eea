/*
 * Checks krImageQuad, which turns a packed node into the corners of a drawable quad: world
 * positions around the centre of the untrimmed picture, and texture coordinates relative to the
 * atlas size.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nodes/krquad.h"

namespace {

struct Corners {
  float left, bottom, right, top;
};

// Corners run counter-clockwise from the lower left. The texture coordinates use the same order,
// which ties each one to its vertex.
void expect_corners(const float* v, Corners c) {
  const float expected[8] = {c.left, c.bottom, c.right, c.bottom, c.right, c.top, c.left, c.top};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(v[i], expected[i]) << "component " << i;
}

}  // namespace

TEST(ImageQuad, TrimmedVariantSitsWhereTheWholePictureWould) {
  // A 100 x 80 picture from a "_2x" file, box columns 10..89, rows 20..69.
  KRImageBuffer b("ship");
  b.width = 100;
  b.height = 80;
  b.bb_left = 10;
  // The edges are inclusive, so the box ends at 90 and 70: (90 - 50) / 2 = 20 on the right and (70
  // - 40) / 2 = 15 at the top.
  b.bb_right = 89;
  b.bb_bottom = 20;
  b.bb_top = 69;
  b.scaling = 2;
  KRImagePacker node(0, 0, 128, 64, 2048);
  node.occupant = &b;
  KRQuad quad = krImageQuad(node, 128, 64, 1, 1);
  // The buffer belongs to the test, so the node lets go of it before either is destroyed.
  node.occupant = nullptr;
  EXPECT_FLOAT_EQ(quad.world_width, 50);
  EXPECT_FLOAT_EQ(quad.world_height, 40);
  expect_corners(quad.world_vertices, {-20, -10, 20, 15});
}

TEST(ImageQuad, TextureCoordinatesPointIntoTheAtlas) {
  std::vector<std::unique_ptr<KRImageBuffer>> boxes;
  KRImagePacker root(0, 0, 64, 64, 2048);
  for (auto size : {std::pair<int, int>{10, 10}, {20, 5}, {60, 60}}) {
    boxes.emplace_back(krCreateEmptyImageBuffer("box", size.first, size.second));
    ASSERT_TRUE(krPackImage(&root, boxes.back().get()));
  }
  ASSERT_EQ(root.width, 128);
  std::vector<KRQuad> quads;
  // Quads are made only after the last box is packed, since growing the root changes both the
  // positions and the sizes they are divided by.
  root.visit_occupied([&](const KRImagePacker& n) {
    // The last two arguments scale x and y separately: a 10 x 10 box becomes 5 x 2.5, hence the
    // corners at 2.5 and 1.25 below.
    quads.push_back(krImageQuad(n, root.width, root.height, 0.5f, 0.25f));
  });
  ASSERT_EQ(quads.size(), 3u);
  // Pre-order: the 60 x 60 box at (0, 0), then the 10 x 10 at (62, 0), then 20 x 5 at (74, 0).
  const int16_t ten[8] = {3968, 0, 4608, 0, 4608, 1280, 3968, 1280};
  const int16_t big[8] = {0, 0, 3840, 0, 3840, 7680, 0, 7680};
  const int16_t wide[8] = {4736, 0, 6016, 0, 6016, 640, 4736, 640};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(quads[0].tex_coords[i], big[i]) << i;
    EXPECT_EQ(quads[1].tex_coords[i], ten[i]) << i;
    EXPECT_EQ(quads[2].tex_coords[i], wide[i]) << i;
  }
  // An untrimmed box fills its own picture, centred on the origin.
  expect_corners(quads[1].world_vertices, {-2.5f, -1.25f, 2.5f, 1.25f});
}
