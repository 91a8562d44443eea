/*
 * Runs short Lua chunks that call the kr host functions, then checks what each call did: the C++
 * settings it changed, the values it gave back to Lua, or the error it raised. Chunks go through
 * lua.run, which gives an empty string on success and the error text otherwise; expressions go
 * through lua.eval, which gives their value as text. The settings live outside the Lua state and
 * outlast it, so the fixture puts them back after each test. Argument errors are kept in one table
 * and checked by one loop, while the other tests cover calls that succeed.
 */
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <string>

#include "base/krhost.h"
#include "base/krutil.h"
#include "gfx/krgraphics.h"
#include "runtime/krlua.h"
#include "support/gl_window.h"
#include "support/lua_state.h"

namespace {
class HostFunctionsTest : public testing::Test {
 protected:
  // Without this, a flag set by one test would still be set in the next, since a new LuaState does
  // not touch the C++ globals. The view port and design size are not put back here; the test that
  // changes them does so itself.
  void TearDown() override {
    kr_quit = false;
    kr_fullscreen = false;
    kr_vsync = true;
    kr_fixed_update_time = 1.0 / 60;
    kr_show_mouse_cursor = true;
    kr_letterbox = false;
    krClearAppShortName();
    krLuaSetStartScript("main");
  }
  LuaState lua;
};

// The chunk to run and the text its error must end with, without the position that Lua puts in
// front.
struct ArgumentError {
  const char* chunk;
  const char* message;
};

// Some rows also fix the order of the checks. Too few arguments are reported before a wrong type,
// and ReadGamePadState(9, nil) complains about the missing string, not about pad 9. Pads 0 and 5
// sit just outside the accepted 1 to 4. A number passes where a string is wanted, so
// SetOrientation(3) fails on its value and not on its type.
const ArgumentError argument_errors[] = {
    {"kr.SetStartScript()", "Expecting at least 1 args, got 0."},
    {"kr.SetStartScript({})", "bad argument #1 to 'SetStartScript' (string expected, got table)"},
    {"kr.SetStartScript(true)", "bad argument #1 to 'SetStartScript' (string expected, got boolean)"},
    {"kr.SetViewPort(1, 2, 3)", "Expecting at least 4 args, got 3."},
    {"kr.SetViewPort(1, 'x', 3, 4)", "bad argument #2 to 'SetViewPort' (number expected, got string)"},
    {"kr.SetDesignScreenSize(960)", "Expecting at least 2 args, got 1."},
    {"kr.SetDesignScreenSize(960, {})", "kr.SetDesignScreenSize: height must be a number from 1 to 16384, got table"},
    {"kr.SetRefreshParams(true)", "Expecting at least 2 args, got 1."},
    {"kr.SetRefreshParams(true, 'soon')", "bad argument #2 to 'SetRefreshParams' (number expected, got string)"},
    {"kr.SetLetterBox()", "Expecting at least 1 args, got 0."},
    {"kr.SetOrientation()", "Expecting at least 1 args, got 0."},
    {"kr.SetOrientation('Portrait')", "Invalid orientation: Portrait"},
    {"kr.SetOrientation('LANDSCAPE')", "Invalid orientation: LANDSCAPE"},
    {"kr.SetOrientation(3)", "Invalid orientation: 3"},
    {"kr.SetOrientation({})", "bad argument #1 to 'SetOrientation' (string expected, got table)"},
    {"kr.SetFullScreen()", "Expecting at least 1 args, got 0."},
    {"kr.SetShowMouseCursor()", "Expecting at least 1 args, got 0."},
    {"kr.SubmitScore('board')", "Expecting at least 2 args, got 1."},
    {"kr.SubmitAchievement()", "Expecting at least 1 args, got 0."},
    {"kr.ShowLeaderboard()", "Expecting at least 1 args, got 0."},
    {"kr.ShowLeaderboard({})", "Expecting a string argument"},
    {"kr.OpenURL(nil)", "Expecting a string argument"},
    {"kr.SetAppShortName()", "Expecting at least 1 args, got 0."},
    {"kr.SetAppShortName(false)", "Expecting one string argument"},
    {"kr.SetAppShortName('')", "kr.SetAppShortName: the short name must be a plain file name, got ''"},
    {"kr.SetAppShortName('a/b')", "kr.SetAppShortName: the short name must be a plain file name, got 'a/b'"},
    {"kr.ReadGamePadState(1)", "Expecting at least 2 args, got 1."},
    {"kr.ReadGamePadState(5, 'present')", "First arg must be 1-4"},
    {"kr.ReadGamePadState(0, 'present')", "First arg must be 1-4"},
    {"kr.ReadGamePadState('pad', 'present')", "First arg must be 1-4"},
    {"kr.ReadGamePadState(1, 7)", "Unknown state: 7"},
    {"kr.ReadGamePadState(1, 'a')", "Unknown state: a"},
    {"kr.ReadGamePadState(1, nil)", "Expecting a string argument"},
    {"kr.ReadGamePadState(9, nil)", "Expecting a string argument"},
};
}  // namespace

// Lua puts the caller's position in front: "[string \"...\"]:1: <message>".
TEST_F(HostFunctionsTest, ArgumentErrorsRaiseTheirMessages) {
  for (const ArgumentError& e : argument_errors) {
    std::string error = lua.run(e.chunk);
    std::string tail = std::string(":1: ") + e.message;
    // The length is tested first because the subtraction is unsigned: for a chunk that raised
    // nothing, the error is empty, the difference would wrap around and compare would throw.
    EXPECT_TRUE(error.size() >= tail.size() && error.compare(error.size() - tail.size(), tail.size(), tail) == 0)
        << e.chunk << " raised: " << error;
  }
}

TEST_F(HostFunctionsTest, StartScriptNameIsCopiedAndCutTo127Characters) {
  EXPECT_EQ(lua.run("kr.SetStartScript('title')"), "");
  EXPECT_STREQ(krLuaStartScript(), "title");
  // 200 characters go in and 127 are kept: all 100 of the a's and the first 27 of the b's.
  EXPECT_EQ(lua.run("kr.SetStartScript(string.rep('a', 100) .. string.rep('b', 100))"), "");
  EXPECT_EQ(std::string(krLuaStartScript()), std::string(100, 'a') + std::string(27, 'b'));
  EXPECT_EQ(lua.run("kr.SetStartScript(42)"), "");
  EXPECT_STREQ(krLuaStartScript(), "42");
  // The error text is not checked here, since the table above has it; what matters is that "42"
  // survives.
  lua.run("kr.SetStartScript({})");
  EXPECT_STREQ(krLuaStartScript(), "42") << "a refused name changes nothing";
}

TEST_F(HostFunctionsTest, ViewportAndDesignSize) {
  EXPECT_EQ(lua.run("kr.SetDesignScreenSize(480, 320)"), "");
  EXPECT_EQ(lua.run("kr.SetViewPort(-1.5, -1, 1.5, 1)"), "");
  float width = 0, height = 0;
  krGetDesignScreenSize(&width, &height);
  EXPECT_EQ(width, 480);
  EXPECT_EQ(height, 320);
  EXPECT_FLOAT_EQ(krGetViewPortLeftEdge(), -1.5f);
  EXPECT_FLOAT_EQ(krGetViewPortBottomEdge(), -1);
  EXPECT_FLOAT_EQ(krGetViewPortRightEdge(), 1.5f);
  EXPECT_FLOAT_EQ(krGetViewPortTopEdge(), 1);
  // The view port is 3 units wide, from -1.5 to 1.5, over 480 design pixels, so one pixel is
  // 0.00625 units.
  EXPECT_FLOAT_EQ(krGetPixelWidth(), 3.0f / 480);
  // Puts back the defaults by hand, as TearDown leaves these two alone. The checks above are
  // EXPECTs, so this line is reached even when one of them fails.
  EXPECT_EQ(lua.run("kr.SetDesignScreenSize(960, 640) kr.SetViewPort(-1, -1, 1, 1)"), "");
}

TEST_F(HostFunctionsTest, FlagsFollowTheTruthOfTheirArguments) {
  EXPECT_EQ(lua.run("kr.SetRefreshParams(false, 0)"), "");
  EXPECT_FALSE(kr_vsync);
  EXPECT_EQ(kr_fixed_update_time, 0);
  EXPECT_EQ(lua.run("kr.SetRefreshParams(1, 1/30)"), "");
  EXPECT_TRUE(kr_vsync) << "any value but false and nil is true";
  // An exact comparison: a value that had passed through a float would differ from 1.0 / 30 and
  // fail.
  EXPECT_EQ(kr_fixed_update_time, 1.0 / 30) << "kept in double precision";

  EXPECT_EQ(lua.run("kr.SetLetterBox(true)"), "");
  EXPECT_TRUE(kr_letterbox);
  // An explicit nil counts as one argument and means false, while a call with no argument at all
  // is an error.
  EXPECT_EQ(lua.run("kr.SetLetterBox(nil)"), "");
  EXPECT_FALSE(kr_letterbox);

  EXPECT_EQ(lua.run("kr.SetShowMouseCursor(false)"), "");
  EXPECT_FALSE(kr_show_mouse_cursor);
  // Zero is true in Lua, unlike in C++, so this turns the cursor back on.
  EXPECT_EQ(lua.run("kr.SetShowMouseCursor(0)"), "");
  EXPECT_TRUE(kr_show_mouse_cursor);

  EXPECT_EQ(lua.run("kr.Quit()"), "");
  EXPECT_TRUE(kr_quit);
}

TEST_F(HostFunctionsTest, AnOpenWindowShowsOrHidesTheCursorAtOnce) {
  // The window lives for the whole run: nothing waits for a next one.
  GLWindow window(64, 64);
  ASSERT_TRUE(window.ok());
  // The handle comes from the current context, so the window made above must have left its context
  // current.
  GLFWwindow* current = glfwGetCurrentContext();
  EXPECT_EQ(lua.run("kr.SetShowMouseCursor(false)"), "");
  EXPECT_EQ(glfwGetInputMode(current, GLFW_CURSOR), GLFW_CURSOR_HIDDEN);
  EXPECT_EQ(lua.run("kr.SetShowMouseCursor(true)"), "");
  EXPECT_EQ(glfwGetInputMode(current, GLFW_CURSOR), GLFW_CURSOR_NORMAL);
}

TEST_F(HostFunctionsTest, FullScreenRequestIsReportedAtOnce) {
  EXPECT_EQ(lua.eval("kr.IsFullScreen()"), "false");
  // lua.eval takes an expression, so the statements are wrapped in a function that is called on
  // the spot. Setting and reading in one chunk shows that the request is visible before any frame
  // runs.
  EXPECT_EQ(lua.eval("(function() kr.SetFullScreen(true) return kr.IsFullScreen() end)()"), "true");
  // Must come before the next call, which clears the flag again.
  EXPECT_TRUE(kr_fullscreen);
  EXPECT_EQ(lua.eval("(function() kr.SetFullScreen(false) return kr.IsFullScreen() end)()"), "false");
}

TEST_F(HostFunctionsTest, OrientationAcceptsOnlyTheTwoLowerCaseNames) {
  EXPECT_EQ(lua.run("kr.SetOrientation('portrait')"), "");
  EXPECT_EQ(lua.run("kr.SetOrientation('landscape')"), "");
  EXPECT_NE(lua.run("kr.SetOrientation('Landscape')"), "");
}

TEST_F(HostFunctionsTest, PlatformStubs) {
  EXPECT_EQ(lua.eval("kr.GameCenterAvailable()"), "false");
  EXPECT_EQ(lua.run("kr.SubmitScore('board', 10) kr.SubmitAchievement('first')"), "");
  EXPECT_EQ(lua.run("kr.ShowLeaderboard('board') kr.OpenURL('http://127.0.0.1/') kr.OpenURL(12)"), "");
  // Counts the results, so that three values are told apart from one table or from trailing nils;
  // the next line checks the values themselves.
  EXPECT_EQ(lua.eval("select('#', kr.SampleAccelerometer())"), "3");
  EXPECT_EQ(lua.eval("table.concat({kr.SampleAccelerometer()}, ',')"), "0,0,0");
}

// The name is a Lua string that may be collected once its chunk has ended, so the host needs a
// copy of its own. A number is taken as its text.
TEST_F(HostFunctionsTest, AppShortNameIsCopied) {
  EXPECT_EQ(lua.run("local name = 'mygame' kr.SetAppShortName(name)"), "");
  ASSERT_NE(kr_app_short_name, nullptr);
  EXPECT_STREQ(kr_app_short_name, "mygame");
  EXPECT_EQ(lua.run("kr.SetAppShortName(7)"), "");
  EXPECT_STREQ(kr_app_short_name, "7");
}

// Every state of a pad, as read with no pad connected.
TEST_F(HostFunctionsTest, AbsentPadReadsAsNotPresentWithZeroAxesAndReleasedButtons) {
  ASSERT_TRUE(glfwInit()) << "joysticks are read through GLFW";
  // Axes read as the number 0 and buttons as the boolean false, so the two kinds are listed apart.
  const char* axes[] = {"lstick_x", "lstick_y", "rstick_x", "rstick_y", "LT", "RT"};
  const char* buttons[] = {"up",    "down", "left", "right", "start", "back", "lstick_button", "rstick_button",
                           "LB",    "RB",   "home", "A",     "B",     "X",    "Y"};
  for (int pad = 1; pad <= 4; ++pad) {
    // Ends inside an open Lua quote; each use adds a state name and the closing part, as in
    // kr.ReadGamePadState(1, 'LT').
    std::string prefix = "kr.ReadGamePadState(" + std::to_string(pad) + ", '";
    EXPECT_EQ(lua.eval(prefix + "present')"), "false") << pad;
    for (const char* axis : axes) EXPECT_EQ(lua.eval(prefix + axis + "')"), "0") << pad << " " << axis;
    for (const char* button : buttons) EXPECT_EQ(lua.eval(prefix + button + "')"), "false") << pad << " " << button;
  }
  glfwTerminate();
}

TEST_F(HostFunctionsTest, EveryHostEntryIsInTheTable) {
  const char* entries[] = {"SetStartScript", "SetViewPort", "SetDesignScreenSize", "SetRefreshParams",
                           "SetLetterBox", "SetOrientation", "SetFullScreen", "IsFullScreen",
                           "SetShowMouseCursor", "Quit", "PushTint", "PopTint", "PushMatrix", "PopMatrix",
                           "DrawUnitSquare", "DrawUnitCircle", "DrawRect", "DrawEllipse",
                           "GameCenterAvailable", "SubmitScore", "SubmitAchievement", "ShowLeaderboard",
                           "OpenURL", "SetAppShortName", "SampleAccelerometer", "ReadGamePadState"};
  // A missing entry gives "nil" here, and the failure then names it. Nothing is called, so this
  // covers only the presence of the functions, not what they do.
  for (const char* entry : entries) EXPECT_EQ(lua.eval(std::string("type(kr.") + entry + ")"), "function") << entry;
}
