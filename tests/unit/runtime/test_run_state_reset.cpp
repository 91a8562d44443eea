// A development-link reset starts the next game as a fresh process would:
// a game that changes every setting a script can change, and cuts a draw
// inside the 3-D and lighting switches short, is followed by one whose
// set-up applies nothing, which must see every default. Within a run, a
// draw cut short puts back what it switched on.
#include <gtest/gtest.h>

#include <string>

#include "app/krwindowapi.h"
#include "audio/kraudio.h"
#include "base/krhost.h"
#include "base/krutil.h"
#include "gfx/krgraphics.h"
#include "runtime/krlua.h"
#include "runtime/krlualibs.h"
#include "scene/krscene.h"
#include "support/game_window.h"

namespace {
// The window has the default design's shape, so the fitted world is the
// default world itself.
constexpr int kWidth = 960, kHeight = 640;

const char kFirstConfig[] = "kr.config.short_name = 'runstatefirst'\n";

// Every switch a game can set, and a draw cut short by an error inside the
// 3-D switches: the scene below them is deeper than a scene may be.
const char kFirstMain[] = R"(
first_draw = math.random(1000000)
for _ = 1, 100 do math.random() end
kr.SetLetterBox(true)
kr.SetRefreshParams(false, 0.01)
kr.SetShowMouseCursor(false)
kr.SetWindowTitle("first game")
kr.SetWindowResizable(true)
kr.SetMasterVolume(0.25)
kr.SetDesignScreenSize(320, 200)
kr.SetViewPort(0, 0, 10, 10)
kr.SetStartScript("elsewhere")
kr.state = {saved = true}
kr.SaveState()
kr.Quit()
local receiver = kr.Wrap(nil)
receiver:Activate()
kr.MakeSceneNodeExclusive(receiver)
local deep = kr.Rect(-0.5, -0.5, 0.5, 0.5)
for _ = 1, 5001 do deep = kr.Wrap(deep) end
local switched = kr.CullFace(kr.Lighting(kr.DepthTest(deep, true), true), "front")
local ok, message = pcall(kr.DrawSceneNode, switched)
assert(not ok and message:find("nested"), message)
kr.root.child = receiver
)";

// A set-up of its own that applies no configuration, and 3-D nodes that
// switch everything off around their draw.
const char kSecondConfig[] = "function kr._Setup() kr.SetAppShortName('runstatesecond') end\n";
const char kSecondMain[] = R"(
first_draw = math.random(1000000)
second_game_ran = true
kr.root.child = kr.CullFace(kr.Lighting(kr.DepthTest(kr.Rect(-0.5, -0.5, 0.5, 0.5), false), false), "off")
)";

// Within one run: draws cut short by an error, caught, and then a material's
// draw, which reapplies the material below it on the way out.
const char kCutShortMain[] = R"(
local deep = kr.Rect(-0.5, -0.5, 0.5, 0.5)
for _ = 1, 5001 do deep = kr.Wrap(deep) end
local switched = kr.CullFace(kr.Lighting(kr.DepthTest(kr.Light(kr.Material(deep)), true), true), "front")
local ok, message = pcall(kr.DrawSceneNode, switched)
assert(not ok and message:find("nested"), message)
switched, deep = nil, nil
collectgarbage("collect")
kr.DrawSceneNode(kr.Material(kr.Rect(-0.5, -0.5, 0.5, 0.5)))
kr.root.child = nil
)";

class RunStateResetTest : public testing::Test, protected GameWindow {
 protected:
  void SetUp() override { ASSERT_TRUE(open(kFirstConfig, kFirstMain, kWidth, kHeight, 0)); }
  // The first frame runs the start script; the second draws its scene.
  void start_frames() {
    krLuaResizeWindow(kWidth, kHeight);
    krLuaRender();
    krLuaRender();
  }
  bool global_true(const char* name) {
    lua_getglobal(krLuaState(), name);
    bool value = lua_toboolean(krLuaState(), -1);
    lua_pop(krLuaState(), 1);
    return value;
  }
  lua_Number global_number(const char* name) {
    lua_getglobal(krLuaState(), name);
    lua_Number value = lua_tonumber(krLuaState(), -1);
    lua_pop(krLuaState(), 1);
    return value;
  }
};
}  // namespace

TEST_F(RunStateResetTest, TheNextGameSeesEveryDefault) {
  krLuaSetRunSeed(1);
  krLuaSetup();
  start_frames();
  const lua_Number first_game_draw = global_number("first_draw");
  // What the first game changed, so that the checks below can fail.
  ASSERT_TRUE(kr_letterbox);
  ASSERT_FALSE(kr_vsync);
  ASSERT_TRUE(kr_quit);
  ASSERT_NE(kr_exclusive_receiver, nullptr);
  ASSERT_STREQ(krWindowTitle(), "first game");
  ASSERT_FLOAT_EQ(krAudioMasterVolume(), 0.25f);
  ASSERT_STREQ(krLuaStartScript(), "elsewhere");
  ASSERT_NE(krAppDataDir(), nullptr);
  const std::string first_dir = krAppDataDir();

  game.write("config.lua", kSecondConfig);
  game.write("main.lua", kSecondMain);
  krLuaReset();
  start_frames();

  EXPECT_TRUE(global_true("second_game_ran")) << "the start script is main again";
  EXPECT_EQ(global_number("first_draw"), first_game_draw) << "random() starts again from the run's seed";
  EXPECT_FALSE(kr_letterbox);
  EXPECT_TRUE(kr_vsync);
  EXPECT_DOUBLE_EQ(kr_fixed_update_time, 1.0 / 60);
  EXPECT_TRUE(kr_show_mouse_cursor);
  EXPECT_FALSE(kr_window_resizable);
  EXPECT_FALSE(kr_quit);
  EXPECT_EQ(kr_exclusive_receiver, nullptr);
  EXPECT_STREQ(krWindowTitle(), "Daubery");
  EXPECT_FLOAT_EQ(krAudioMasterVolume(), 1.0f);
  float design_width = 0, design_height = 0;
  krGetDesignScreenSize(&design_width, &design_height);
  EXPECT_EQ(design_width, 960);
  EXPECT_EQ(design_height, 640);
  EXPECT_EQ(krGetViewPortLeftEdge(), -1);
  EXPECT_EQ(krGetViewPortRightEdge(), 1);
  EXPECT_EQ(krGetViewPortBottomEdge(), -1);
  EXPECT_EQ(krGetViewPortTopEdge(), 1);
  ASSERT_NE(krAppDataDir(), nullptr);
  EXPECT_NE(krAppDataDir(), first_dir) << "the second game saves under its own name";
  EXPECT_EQ(std::string(krAppDataDir()).substr(first_dir.rfind('/')), "/.runstatesecond");

  // The window the first game changed is back as the second expects it.
  GLFWwindow* glfw_window = glfwGetCurrentContext();
  EXPECT_EQ(glfwGetInputMode(glfw_window, GLFW_CURSOR), GLFW_CURSOR_NORMAL);
  EXPECT_EQ(glfwGetWindowAttrib(glfw_window, GLFW_RESIZABLE), GLFW_FALSE);

  // Switches recorded as on from the first game would be turned back on
  // after the second game's nodes switch them off.
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(RunStateResetTest, ADrawCutShortByAnErrorPutsBackWhatItSwitchedOn) {
  game.write("main.lua", kCutShortMain);
  krLuaSetup();
  start_frames();
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}
