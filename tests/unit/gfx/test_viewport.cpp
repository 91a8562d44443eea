/*
 * Checks how a design viewport is fitted to a window of another shape and how window pixels then
 * map to world coordinates. Viewport, design size, window size and kr_letterbox are shared global
 * state, so the tests set what they measure. The order matters: design size and viewport, then
 * window size, then the fit, then the getters.
 */
#include <gtest/gtest.h>

#include "gfx/krgraphics.h"

namespace {
// For a 1000 x 500 window the shape is 2 against the design's 1.5, so without bars x grows by 2 /
// 1.5 to 4/3. With bars the picture is 500 * 1.5 = 750 wide, which leaves (1000 - 750) / 2 = 125
// on either side.
struct Fit {
  const char* name;
  int window_width, window_height;
  bool letterbox;
  // Expected world viewport.
  float left, right, bottom, top;
  // Expected screen viewport, in window pixels from the bottom left.
  int x, y, width, height;
};

// Design 960 x 640 and design viewport -1..1 on both axes throughout.
const Fit fits[] = {
    {"same shape as the design", 480, 320, false, -1, 1, -1, 1, 0, 0, 480, 320},
    {"same shape, letterboxed", 480, 320, true, -1, 1, -1, 1, 0, 0, 480, 320},
    {"wider window widens", 1000, 500, false, -4.0f / 3, 4.0f / 3, -1, 1, 0, 0, 1000, 500},
    {"wider window gets side bars", 1000, 500, true, -1, 1, -1, 1, 125, 0, 750, 500},
    {"taller window heightens", 480, 480, false, -1, 1, -1.5f, 1.5f, 0, 0, 480, 480},
    {"taller window gets top and bottom bars", 480, 480, true, -1, 1, -1, 1, 0, 80, 480, 320},
    {"half a percent wider is stretched", 965, 640, false, -1, 1, -1, 1, 0, 0, 965, 640},
    {"half a percent wider has no bars", 965, 640, true, -1, 1, -1, 1, 0, 0, 965, 640},
};

class ViewportTest : public testing::TestWithParam<Fit> {
 protected:
  void SetUp() override {
    krSetDesignScreenSize(960, 640);
    krSetViewPort(-1, -1, 1, 1);
  }
  // kr_letterbox outlives the test, so it is put back for those that follow.
  void TearDown() override { kr_letterbox = false; }
};
}  // namespace

TEST_P(ViewportTest, FitsTheDesignViewportToTheWindow) {
  const Fit& fit = GetParam();
  // Resizing sets the screen viewport back to the whole window, so it has to come before the fit.
  krResizeScreen(fit.window_width, fit.window_height);
  kr_letterbox = fit.letterbox;
  krAdjustViewportAspectRatio();

  EXPECT_FLOAT_EQ(krGetViewPortLeftEdge(), fit.left);
  EXPECT_FLOAT_EQ(krGetViewPortRightEdge(), fit.right);
  EXPECT_FLOAT_EQ(krGetViewPortBottomEdge(), fit.bottom);
  EXPECT_FLOAT_EQ(krGetViewPortTopEdge(), fit.top);
  // The screen viewport's edges map onto the world viewport's edges.
  float window_top = static_cast<float>(fit.window_height - fit.y - fit.height);
  EXPECT_FLOAT_EQ(krGetViewPortX(static_cast<float>(fit.x)), fit.left);
  EXPECT_FLOAT_EQ(krGetViewPortX(static_cast<float>(fit.x + fit.width)), fit.right);
  // krGetViewPortY counts down from the window's top, fit.y up from its bottom: with 80-pixel bars
  // in a 480 window the top edge is at 480 - 80 - 320 = 80.
  EXPECT_FLOAT_EQ(krGetViewPortY(window_top), fit.top);
  EXPECT_FLOAT_EQ(krGetViewPortY(window_top + fit.height), fit.bottom);
  // Fitting never changes the size of a design pixel.
  EXPECT_FLOAT_EQ(krGetPixelWidth(), 2.0f / 960);
  EXPECT_FLOAT_EQ(krGetPixelHeight(), 2.0f / 640);
}

INSTANTIATE_TEST_SUITE_P(Windows, ViewportTest, testing::ValuesIn(fits), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    // googletest wants letters, digits and underscores in a test name; the cast keeps isalnum
    // defined for negative chars.
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

TEST(Viewport, TopOfTheWindowIsTheTopEdge) {
  krSetDesignScreenSize(960, 640);
  krSetViewPort(-1.5f, -1, 1.5f, 1);
  krResizeScreen(960, 640);
  kr_letterbox = false;
  krAdjustViewportAspectRatio();
  EXPECT_FLOAT_EQ(krGetViewPortY(0), 1);
  EXPECT_FLOAT_EQ(krGetViewPortX(0), -1.5f);
  EXPECT_FLOAT_EQ(krGetViewPortX(480), 0);
  EXPECT_FLOAT_EQ(krGetViewPortY(320), 0);
}

TEST(Viewport, ResizeResetsTheScreenViewportToTheWholeWindow) {
  krSetDesignScreenSize(960, 640);
  krSetViewPort(-1, -1, 1, 1);
  krResizeScreen(1000, 500);
  kr_letterbox = true;
  krAdjustViewportAspectRatio();
  // Had the 125-pixel bars of the first window survived, pixel 0 would map to -1 - 125 * 2 / 750,
  // about -1.33.
  krResizeScreen(800, 400);
  kr_letterbox = false;
  int width = 0, height = 0;
  krGetScreenSize(&width, &height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 400);
  EXPECT_FLOAT_EQ(krGetViewPortX(0), -1);
  EXPECT_FLOAT_EQ(krGetViewPortX(800), 1);
}

TEST(Viewport, PixelSizesFollowViewportAndDesignSize) {
  krSetDesignScreenSize(960, 640);
  krSetViewPort(-1.5f, -1, 1.5f, 1);
  EXPECT_FLOAT_EQ(krGetPixelWidth(), 3.0f / 960);
  EXPECT_FLOAT_EQ(krGetPixelHeight(), 2.0f / 640);
  krSetDesignScreenSize(480, 320);
  EXPECT_FLOAT_EQ(krGetPixelWidth(), 3.0f / 480);
  EXPECT_FLOAT_EQ(krGetPixelHeight(), 2.0f / 320);
  float width = 0, height = 0;
  krGetDesignScreenSize(&width, &height);
  EXPECT_EQ(width, 480);
  EXPECT_EQ(height, 320);
}

// Points are x, y pairs, so vertex 32 sits at indices 64 and 65, a quarter turn from the start.
// The absolute tolerances absorb the rounding of values near zero.
TEST(UnitCircle, StartsAtOneZeroAndReachesTheTopAtVertex32) {
  float points[2 * KR_UNIT_CIRCLE_VERTICES];
  krUnitCirclePoints(points);
  EXPECT_FLOAT_EQ(points[0], 1);
  EXPECT_FLOAT_EQ(points[1], 0);
  EXPECT_NEAR(points[64], 0, 1e-6);
  EXPECT_FLOAT_EQ(points[65], 1);
  EXPECT_NEAR(points[128], -1, 1e-6);
  EXPECT_NEAR(points[129], 0, 1e-6);
}
