/*
 * Checks the geometry builders by the quads they append to a KRShapeQuads, without drawing
 * anything. A table pins the number of pieces for edge cases and tests that none of them turns
 * clockwise, and two further tests compare summed areas with values worked out by hand. A piece
 * takes eight floats in xy, four corners of x and y, which quad_area reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "gfx/krshapes.h"

// The geometry's pieces for inputs whose pixels the script tests do not
// reach: repeats, straight runs, degenerate sizes, more than a full turn.

namespace {
// One builder call with its arguments bound in, and the exact number of quads it must append to an
// empty list.
struct ShapeCase {
  const char* name;
  std::function<void(KRShapeQuads*)> build;
  int quads;
};

// Counterclockwise and without a repeated closing point; the line cases pass a closed flag
// instead.
const std::vector<float> kSquare = {0, 0, 1, 0, 1, 1, 0, 1};

// For lines, count one quad per segment with length, plus the joints. The closed square has 4 + 4
// with bevels but 4 with miters, which add no pieces of their own. A filled polygon gives two
// pieces fewer than its distinct points.
const ShapeCase kCases[] = {
    {"a line through one repeated point", [](KRShapeQuads* q) {
       const float p[] = {1, 1, 1, 1, 1, 1};
       krShapeLine(q, p, 3, 1, KR_JOIN_MITER, false);
     }, 0},
    {"a segment", [](KRShapeQuads* q) {
       const float p[] = {0, 0, 2, 1};
       krShapeLine(q, p, 2, 0.1f, KR_JOIN_MITER, false);
     }, 1},
    {"a line of no width", [](KRShapeQuads* q) {
       const float p[] = {0, 0, 2, 1};
       krShapeLine(q, p, 2, 0, KR_JOIN_MITER, false);
     }, 0},
    {"a straight run keeps one quad per segment and no joint", [](KRShapeQuads* q) {
       // Four points make three segments, but the last has no length and is dropped, which leaves
       // two.
       const float p[] = {0, 0, 1, 0, 2, 0, 2, 0};
       krShapeLine(q, p, 4, 0.1f, KR_JOIN_BEVEL, false);
     }, 2},
    {"a closed square with bevels",
     [](KRShapeQuads* q) { krShapeLine(q, kSquare.data(), 4, 0.1f, KR_JOIN_BEVEL, true); }, 8},
    {"a closed square with miters",
     [](KRShapeQuads* q) { krShapeLine(q, kSquare.data(), 4, 0.1f, KR_JOIN_MITER, true); }, 4},
    {"a round right-angle turn: two segments and an arc of eight steps", [](KRShapeQuads* q) {
       const float p[] = {0, 0, 1, 0, 1, 1};
       krShapeLine(q, p, 3, 0.1f, KR_JOIN_ROUND, false);
     }, 2 + 8},
    {"a line turning straight back", [](KRShapeQuads* q) {
       const float p[] = {0, 0, 1, 0, 0, 0};
       krShapeLine(q, p, 3, 0.1f, KR_JOIN_MITER, false);
     }, 2},
    {"a miter too sharp for the limit becomes a bevel", [](KRShapeQuads* q) {
       // The line comes back at about 2.9 degrees, so a miter would reach some 40 times the line's
       // width. The third piece is the bevel used instead.
       const float p[] = {0, 0, 10, 0, 0, 0.5f};
       krShapeLine(q, p, 3, 0.1f, KR_JOIN_MITER, false);
     }, 3},
    {"a square filled, its closing point repeated", [](KRShapeQuads* q) {
       const float p[] = {0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
       krShapePolygon(q, p, 5);
     }, 2},
    {"a point on a straight side makes no empty triangle", [](KRShapeQuads* q) {
       // The point at 0.5 still counts as a corner: five points give three pieces.
       const float p[] = {0, 0, 0.5f, 0, 1, 0, 1, 1, 0, 1};
       krShapePolygon(q, p, 5);
     }, 3},
    {"a polygon without area", [](KRShapeQuads* q) {
       const float p[] = {0, 0, 1, 1, 2, 2};
       krShapePolygon(q, p, 3);
     }, 0},
    {"a bow tie that crosses itself still fills", [](KRShapeQuads* q) {
       const float p[] = {0, 0, 1, 1, 1, 0, 0, 1.5f};
       krShapePolygon(q, p, 4);
     }, 2},
    {"an arc of more than a turn is one turn", [](KRShapeQuads* q) { krShapeArc(q, 0, 0, 1, 1, 0, 720, 0.1f); },
     kKRShapeTurnSegments},
    {"a quarter pie", [](KRShapeQuads* q) { krShapePie(q, 0, 0, 1, 1, 90, 0); }, kKRShapeTurnSegments / 4},
    {"a frame wider than its hole is one box", [](KRShapeQuads* q) { krShapeRectOutline(q, 0, 0, 1, 1, 1.2f); }, 1},
    {"a frame", [](KRShapeQuads* q) { krShapeRectOutline(q, 1, 1, 0, 0, 0.1f); }, 4},
    {"points of no size", [](KRShapeQuads* q) { krShapePoints(q, kSquare.data(), 4, 0); }, 0},
};

// Signed area by the shoelace sum, positive for counterclockwise corners. The unit square sums to
// 0 + 1 + 1 + 0 = 2 and so gives 1. A triangle stored with a repeated corner works too, as the
// empty edge adds 0.
float quad_area(const float* q) {
  float area = 0;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    area += q[2 * i] * q[2 * j + 1] - q[2 * j] * q[2 * i + 1];
  }
  return area / 2;
}
}  // namespace

TEST(Shapes, PiecesAreCountedAndTurnCounterClockwise) {
  for (const ShapeCase& c : kCases) {
    KRShapeQuads quads;
    c.build(&quads);
    EXPECT_EQ(quads.count(), c.quads) << c.name;
    // Zero is allowed, so a flat piece passes while a clockwise one fails.
    for (int i = 0; i < quads.count(); ++i) EXPECT_GE(quad_area(&quads.xy[8 * i]), 0) << c.name << " piece " << i;
  }
}

TEST(Shapes, AFilledPolygonCoversExactlyItsArea) {
  // A C shape with eight corners: the 2 by 2 square less a notch 1.5 wide and 1 high, so 4 - 1.5 =
  // 2.5. Eight corners give six pieces.
  const float c[] = {-1, -1, 1, -1, 1, -0.5f, -0.5f, -0.5f, -0.5f, 0.5f, 1, 0.5f, 1, 1, -1, 1};
  KRShapeQuads quads;
  krShapePolygon(&quads, c, 8);
  float area = 0;
  for (int i = 0; i < quads.count(); ++i) area += quad_area(&quads.xy[8 * i]);
  EXPECT_NEAR(area, 4 - 1.5f * 1, 1e-5);
  EXPECT_EQ(quads.count(), 6);
}

TEST(Shapes, ALineCoversItsLengthTimesItsWidth) {
  // The segments measure 5 (a 3-4-5 triangle) and 6, so the line is 11 long.
  const float p[] = {0, 0, 3, 4, 3, 10};
  for (KRLineJoin join : {KR_JOIN_MITER, KR_JOIN_BEVEL, KR_JOIN_NONE, KR_JOIN_ROUND}) {
    KRShapeQuads quads;
    krShapeLine(&quads, p, 3, 0.5f, join, false);
    float area = 0;
    for (int i = 0; i < quads.count(); ++i) area += quad_area(&quads.xy[8 * i]);
    // Eleven units long and half a unit wide, plus whatever the join adds
    // outside the turn.
    EXPECT_GE(area, 11 * 0.5f - 0.1f) << join;
    // With the lower bound this allows 5.4 to 5.6, whichever join is used.
    EXPECT_LE(area, 11 * 0.5f + 0.1f) << join;
  }
}
