// The host-level entries of the kr table: start script, viewport and design
// size, timing, window mode, quitting, the game's short name, the platform
// stubs and the game pads.
#include <lua.hpp>

#include <cmath>
#include <cstring>

// The joystick and window functions are wanted; GL comes through GLEW.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "base/krhost.h"
#include "base/kroutside.h"
#include "base/krutil.h"
#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "binding/krobject.h"
#include "gfx/krgraphics.h"
#include "runtime/krlua.h"

// --- configuration ---

KR_FUNCTION(SetStartScript) {
  krLuaCheckNArgs(L, 1);
  krLuaSetStartScript(luaL_checkstring(L, 1));
  return 0;
}

// A view with no width or height could not be drawn: every frame would be
// an OpenGL error instead.
KR_FUNCTION(SetViewPort) {
  krLuaCheckNArgs(L, 4);
  float left = krLuaCheckFloat(L, 1), bottom = krLuaCheckFloat(L, 2);
  float right = krLuaCheckFloat(L, 3), top = krLuaCheckFloat(L, 4);
  if (!std::isfinite(left - right) || !std::isfinite(bottom - top) || left == right || bottom == top) {
    return luaL_error(L, "kr.SetViewPort: the view must have a finite width and height, got %f, %f, %f, %f", left,
                      bottom, right, top);
  }
  krSetViewPort(left, bottom, right, top);
  return 0;
}

// Past this a window could not be made; the window's side is an int.
static const double kMaxDesignSide = 16384;
// A longer fixed step would come around so rarely that the game looks stopped;
// a shorter one makes a frame's catch-up run the script without end.
static const double kMaxFixedStep = 1;
static const double kMinFixedStep = 1e-4;

KR_FUNCTION(SetDesignScreenSize) {
  krLuaCheckNArgs(L, 2);
  double width = krLuaCheckNumberIn(L, 1, 1, kMaxDesignSide, "kr.SetDesignScreenSize: width");
  double height = krLuaCheckNumberIn(L, 2, 1, kMaxDesignSide, "kr.SetDesignScreenSize: height");
  krSetDesignScreenSize(static_cast<float>(width), static_cast<float>(height));
  return 0;
}

// The window keeps its context for the whole run (a full-screen switch
// included), so what applies to it applies at once; before it opens the
// flags wait for it.
KR_FUNCTION(SetRefreshParams) {
  krLuaCheckNArgs(L, 2);
  double step = luaL_checknumber(L, 2);
  // Zero or less asks for variable steps, however far below zero.
  if (!(step <= 0)) step = krLuaCheckNumberIn(L, 2, kMinFixedStep, kMaxFixedStep, "kr.SetRefreshParams: step");
  kr_vsync = lua_toboolean(L, 1);
  kr_fixed_update_time = step;
  if (glfwGetCurrentContext()) glfwSwapInterval(kr_vsync ? 1 : 0);
  return 0;
}

KR_FUNCTION(SetLetterBox) {
  krLuaCheckNArgs(L, 1);
  kr_letterbox = lua_toboolean(L, 1);
  return 0;
}

KR_FUNCTION(SetOrientation) {
  krLuaCheckNArgs(L, 1);
  const char* name = luaL_checkstring(L, 1);
  // A desktop window has no orientation: the name is only checked.
  if (strcmp(name, "portrait") != 0 && strcmp(name, "landscape") != 0) {
    return luaL_error(L, "Invalid orientation: %s", name);
  }
  return 0;
}

// --- window and process ---

KR_FUNCTION(SetFullScreen) {
  krLuaCheckNArgs(L, 1);
  kr_fullscreen = lua_toboolean(L, 1);
  return 0;
}

KR_FUNCTION(IsFullScreen) {
  lua_pushboolean(L, kr_fullscreen);
  return 1;
}

KR_FUNCTION(SetShowMouseCursor) {
  krLuaCheckNArgs(L, 1);
  kr_show_mouse_cursor = lua_toboolean(L, 1);
  if (GLFWwindow* window = glfwGetCurrentContext()) {
    glfwSetInputMode(window, GLFW_CURSOR, kr_show_mouse_cursor ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
  }
  return 0;
}

KR_FUNCTION(Quit) {
  (void)L;
  kr_quit = true;
  return 0;
}

// --- platform services this desktop does not have ---

KR_FUNCTION(GameCenterAvailable) {
  lua_pushboolean(L, false);
  return 1;
}

KR_FUNCTION(SubmitScore) {
  krLuaCheckNArgs(L, 2);
  return 0;
}

KR_FUNCTION(SubmitAchievement) {
  krLuaCheckNArgs(L, 1);
  return 0;
}

KR_FUNCTION(ShowLeaderboard) {
  krLuaCheckNArgs(L, 1);
  krLuaCheckText(L, 1, "Expecting a string argument");
  return 0;
}

KR_FUNCTION(OpenURL) {
  krLuaCheckNArgs(L, 1);
  krLuaCheckText(L, 1, "Expecting a string argument");
  return 0;
}

// The name becomes one directory under the home: ".<name>".
KR_FUNCTION(SetAppShortName) {
  krLuaCheckNArgs(L, 1);
  const char* name = krLuaCheckText(L, 1, "Expecting one string argument");
  if (!name[0] || strchr(name, '/') || strcmp(name, ".") == 0) {
    return luaL_error(L, "kr.SetAppShortName: the short name must be a plain file name, got '%s'", name);
  }
  krSetAppShortName(name);
  return 0;
}

KR_FUNCTION(SampleAccelerometer) {
  for (int i = 0; i < 3; ++i) lua_pushnumber(L, 0);
  return 3;
}

// --- game pads ---

namespace {
enum class PadSource { kPresent, kAxis, kNegatedAxis, kButton };

struct PadState {
  const char* name;
  PadSource source;
  int index;
};
}  // namespace

static const PadState pad_states[] = {
    {"present", PadSource::kPresent, 0},
    {"lstick_x", PadSource::kAxis, 0},
    {"lstick_y", PadSource::kAxis, 1},
    {"rstick_x", PadSource::kAxis, 2},
    {"rstick_y", PadSource::kAxis, 3},
    {"LT", PadSource::kAxis, 4},
    {"RT", PadSource::kNegatedAxis, 5},
    {"up", PadSource::kButton, 0},
    {"down", PadSource::kButton, 1},
    {"left", PadSource::kButton, 2},
    {"right", PadSource::kButton, 3},
    {"start", PadSource::kButton, 4},
    {"back", PadSource::kButton, 5},
    {"lstick_button", PadSource::kButton, 6},
    {"rstick_button", PadSource::kButton, 7},
    {"LB", PadSource::kButton, 8},
    {"RB", PadSource::kButton, 9},
    {"home", PadSource::kButton, 10},
    {"A", PadSource::kButton, 11},
    {"B", PadSource::kButton, 12},
    {"X", PadSource::kButton, 13},
    {"Y", PadSource::kButton, 14},
};

static const PadState* find_pad_state(const char* name) {
  for (const PadState& state : pad_states) {
    if (strcmp(state.name, name) == 0) return &state;
  }
  return nullptr;
}

// Axes and buttons the device lacks, or a pad that is absent, read as 0 and
// released.
static float pad_axis(int joystick, int index) {
  int count = 0;
  const float* axes = glfwGetJoystickAxes(joystick, &count);
  return axes && index < count ? axes[index] : 0.0f;
}

static bool pad_button(int joystick, int index) {
  int count = 0;
  const unsigned char* buttons = glfwGetJoystickButtons(joystick, &count);
  return buttons && index < count && buttons[index] == GLFW_PRESS;
}

KR_FUNCTION(ReadGamePadState) {
  krLuaCheckNArgs(L, 2);
  const char* name = krLuaCheckText(L, 2, "Expecting a string argument");
  lua_Integer pad = lua_tointeger(L, 1);
  if (pad < 1 || pad > 4) return luaL_error(L, "First arg must be 1-4");
  const PadState* state = find_pad_state(name);
  if (!state) return luaL_error(L, "Unknown state: %s", name);
  int joystick = GLFW_JOYSTICK_1 + static_cast<int>(pad) - 1;
  switch (state->source) {
    case PadSource::kPresent:
      lua_pushboolean(L, krOutsideBool("kr.ReadGamePadState", glfwJoystickPresent(joystick)));
      break;
    case PadSource::kAxis:
      lua_pushnumber(L, krOutsideNumber("kr.ReadGamePadState", pad_axis(joystick, state->index)));
      break;
    case PadSource::kNegatedAxis:
      // Subtracting keeps an absent axis at 0 rather than -0.
      lua_pushnumber(L, krOutsideNumber("kr.ReadGamePadState", 0.0f - pad_axis(joystick, state->index)));
      break;
    case PadSource::kButton:
      lua_pushboolean(L, krOutsideBool("kr.ReadGamePadState", pad_button(joystick, state->index)));
      break;
  }
  return 1;
}
