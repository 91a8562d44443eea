/*
 * Checks the easing curves against points worked out beforehand and against the names that select
 * them. Each row of the table joins a name, a function and its sample points, and both
 * parameterized tests run once per row, so adding a row covers a new curve. Separate tests look at
 * exact end values, at the joins between the pieces of a curve and at names that match nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/krtween.h"

namespace {
struct Point {
  float t;
  double expected;
};
struct Curve {
  const char* name;
  KREaseFunc func;
  std::vector<Point> points;
};

// Expected values worked out from each curve's formula by hand.
const Curve curves[] = {
    {"linear", krEase_linear, {{0, 0}, {0.3f, 0.3}, {1, 1}}},
    {"in", krEase_in, {{0, 0}, {0.5f, 0.125}, {1, 1}}},
    {"out", krEase_out, {{0, 0}, {0.5f, 0.875}, {1, 1}}},
    {"inout", krEase_inout, {{0, 0}, {0.25f, 0.0625}, {0.5f, 0.5}, {0.75f, 0.9375}, {1, 1}}},
    {"backin", krEase_backin, {{0, 0}, {0.5f, -0.0876975}, {1, 1}}},
    {"backout", krEase_backout, {{0, 0}, {0.5f, 1.0876975}, {1, 1}}},
    // (0.5 - 0.075) * 2 pi / 0.3 is 150 degrees past a full turn.
    {"elastic", krEase_elastic, {{0, 0}, {0.5f, 1.015625}, {1, 1}}},
    {"bounce", krEase_bounce,
     {{0, 0}, {0.2f, 0.3025}, {0.5f, 0.765625}, {0.8f, 0.94}, {0.95f, 0.98453125}, {1, 1}}},
    {"accel", krEase_accel, {{0, 0}, {0.5f, 0.25}, {1, 1}}},
    {"decel", krEase_decel, {{0, 0}, {0.5f, 0.75}, {1, 1}}},
    {"zoomin", krEase_zoomin, {{0, -0.0023809524}, {0.5f, 0.0409091}, {1, 0.95}}},
    {"zoomout", krEase_zoomout, {{0, 0.05}, {0.5f, 0.9590909}, {1, 1.0023809524}}},
    {"revolve", krEase_revolve, {{0, 0}, {0.5f, 0.5}, {1, 1}}},
};

class EasingTest : public testing::TestWithParam<Curve> {};
}  // namespace

TEST_P(EasingTest, FollowsItsFormula) {
  const Curve& curve = GetParam();
  for (const Point& p : curve.points) {
    EXPECT_NEAR(curve.func(p.t), p.expected, 2e-6) << curve.name << " at " << p.t;
  }
}

TEST_P(EasingTest, IsFoundByName) {
  EXPECT_EQ(krEaseByName(GetParam().name), GetParam().func);
}

// The curve name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Curves, EasingTest, testing::ValuesIn(curves),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Easing, ElasticIsExactAtItsEnds) {
  EXPECT_EQ(krEase_elastic(0.0f), 0.0f);
  // The formula alone would give 2^-10 * sin(30 degrees) + 1, about 1.000488, so the end must be a
  // case of its own.
  EXPECT_EQ(krEase_elastic(1.0f), 1.0f);
  // Away from the ends the formula applies.
  EXPECT_NEAR(krEase_elastic(0.1f), powf(2, -1) * sinf(0.025f * 6.2831855f / 0.3f) + 1, 1e-6);
}

TEST(Easing, BouncePiecesMeetAtTheirBoundaries) {
  // These are 4/11, 8/11 and 10/11 as floats. nextafter gives the float just below, so the two
  // calls fall on different pieces.
  for (float edge : {0.36363637f, 0.72727275f, 0.90909094f}) {
    EXPECT_NEAR(krEase_bounce(std::nextafter(edge, 0.0f)), krEase_bounce(edge), 1e-5) << edge;
  }
}

TEST(Easing, UnknownNamesSelectNothing) {
  // Lookup is case-sensitive and exact; a miss gives a null function, which callers must check
  // before calling.
  EXPECT_EQ(krEaseByName("Linear"), nullptr);
  EXPECT_EQ(krEaseByName(""), nullptr);
  EXPECT_EQ(krEaseByName("deccel"), nullptr);
}
