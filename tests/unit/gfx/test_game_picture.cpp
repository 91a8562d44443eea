// A game configured and drawn from Lua through the real runtime, in a real
// window of another shape than its design: the picture is fitted or
// letterboxed as configured.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/krlua.h"
#include "support/game_window.h"

namespace {
// Design 480 x 320 and world -1.5..1.5 x -1..1, set both through kr.config
// (for the stock set-up) and directly.
std::string config(bool letterbox) {
  std::string flag = letterbox ? "true" : "false";
  return "kr.config = kr.config or {}\n"
         "local c = kr.config\n"
         "c.short_name = 'picturetest'\n"
         "c.design_width, c.design_height = 480, 320\n"
         "c.world_left, c.world_bottom, c.world_right, c.world_top = -1.5, -1, 1.5, 1\n"
         "c.letterbox = " + flag + "\n"
         "kr.SetAppShortName('picturetest')\n"
         "kr.SetDesignScreenSize(480, 320)\n"
         "kr.SetViewPort(-1.5, -1, 1.5, 1)\n"
         "kr.SetLetterBox(" + flag + ")\n";
}

// Dark blue world, a red ellipse on the right, a half-transparent green
// square on the left; the last tint is never popped.
const char* kMain =
    "function kr.Render()\n"
    "  kr.PushTint(0, 0, 0.5)\n"
    "  kr.DrawRect(-1.5, -1, 1.5, 1)\n"
    "  kr.PopTint()\n"
    "  kr.PushTint(1, 0, 0)\n"
    "  kr.DrawEllipse(0.75, 0, 0.5, 0.5)\n"
    "  kr.PopTint()\n"
    "  kr.PushTint(0, 1, 0, 0.5)\n"
    "  kr.DrawRect(-1.25, -0.5, -0.25, 0.5)\n"
    "  kr.PopTint()\n"
    "  kr.PushTint(0.5, 0.5, 0.5)\n"
    "end\n";

struct Shape {
  const char* name;
  int width, height;
  bool letterbox;
  // Where the world is shown: screen viewport x and width, world x range.
  int picture_x, picture_width;
  float left, right;
};

const Shape shapes[] = {
    {"design_shape", 480, 320, false, 0, 480, -1.5f, 1.5f},
    {"wider_fitted", 1000, 500, false, 0, 1000, -2, 2},
    {"wider_letterboxed", 1000, 500, true, 125, 750, -1.5f, 1.5f},
};

class GamePictureTest : public testing::TestWithParam<Shape>, protected GameWindow {
 protected:
  void SetUp() override {
    const Shape& shape = GetParam();
    ASSERT_TRUE(open(config(shape.letterbox), kMain, shape.width, shape.height));
    // A reset, unlike a plain set-up, also forgets an earlier test's first frame.
    krLuaReset();
    krLuaResizeWindow(static_cast<float>(shape.width), static_cast<float>(shape.height));
  }
  // The window pixel (from the bottom left) that shows world point (x, y).
  Pixel world(float x, float y) const {
    const Shape& shape = GetParam();
    float px = shape.picture_x + (x - shape.left) / (shape.right - shape.left) * shape.picture_width;
    float py = (y + 1) / 2 * shape.height;
    return window->pixel(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)));
  }
};

const Pixel kDarkBlue = {0, 0, 128};
const Pixel kGreenOverBlue = {0, 128, 64};
}  // namespace

TEST_P(GamePictureTest, PictureIsFittedOrLetterboxedAsConfigured) {
  const Shape& shape = GetParam();
  for (int frame = 1; frame <= 2; ++frame) {
    SCOPED_TRACE(frame);
    krLuaRender();
    EXPECT_TRUE(near(world(0, 0.9f), kDarkBlue)) << world(0, 0.9f);
    EXPECT_TRUE(near(world(1.4f, -0.9f), kDarkBlue)) << world(1.4f, -0.9f);
    EXPECT_TRUE(near(world(0.75f, 0), kRed)) << world(0.75f, 0);
    EXPECT_TRUE(near(world(0.75f, 0.45f), kRed)) << world(0.75f, 0.45f);
    EXPECT_TRUE(near(world(1.2f, 0.4f), kDarkBlue)) << "outside the ellipse: " << world(1.2f, 0.4f);
    EXPECT_TRUE(near(world(-0.75f, 0), kGreenOverBlue)) << world(-0.75f, 0);
    // Beyond the world rectangle: more world when fitted, bars when
    // letterboxed; black either way because nothing is drawn there.
    if (shape.picture_x > 0 || shape.left < -1.5f) {
      EXPECT_TRUE(window->pixel_is(20, shape.height / 2, kBlack));
      EXPECT_TRUE(window->pixel_is(shape.width - 20, shape.height / 2, kBlack));
    }
  }
  lua_State* L = krLuaState();
  lua_getglobal(L, "kr");
  lua_getfield(L, -1, "left");
  EXPECT_FLOAT_EQ(static_cast<float>(lua_tonumber(L, -1)), shape.left) << "kr.left as published";
  lua_pop(L, 2);
}

INSTANTIATE_TEST_SUITE_P(Windows, GamePictureTest, testing::ValuesIn(shapes),
                         [](const auto& info) { return std::string(info.param.name); });
