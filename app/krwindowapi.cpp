#include "app/krwindowapi.h"

#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/krframeloop.h"
#include "app/krkeys.h"
#include "base/krhost.h"
#include "base/kroutside.h"
#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "binding/krobject.h"
#include "gfx/krgraphics.h"

constexpr char kDefaultTitle[] = "Daubery";
static std::string window_title = kDefaultTitle;
// What the window shows. Per process: the window's. Xlib keeps some memory
// for every title set, so only a change is sent.
static std::string shown_title;

const char* krWindowTitle() { return window_title.c_str(); }

void krShowWindowTitle() {
  GLFWwindow* window = glfwGetCurrentContext();
  if (!window || shown_title == window_title) return;
  glfwSetWindowTitle(window, window_title.c_str());
  shown_title = window_title;
}

// The window is the current context; before it opens nothing is held.
KR_FUNCTION(IsKeyDown) {
  krLuaCheckNArgs(L, 1);
  const char* name = krLuaCheckText(L, 1, "Expecting a string argument");
  std::vector<int> keys;
  // Thrown, not raised: the barrier destroys keys before the Lua error jumps.
  if (!krGLFWKeysForName(name, &keys)) {
    throw KRScriptError(std::string("Unknown key name: ") + name + " (key names are like " + kr_key_name_examples + ")");
  }
  GLFWwindow* window = glfwGetCurrentContext();
  bool down = false;
  for (int key : keys) down = down || (window && glfwGetKey(window, key) == GLFW_PRESS);
  lua_pushboolean(L, krOutsideBool((std::string("kr.IsKeyDown ") + name).c_str(), down));
  return 1;
}

// Before the window opens (in the game's config) the title waits for it.
KR_FUNCTION(SetWindowTitle) {
  krLuaCheckNArgs(L, 1);
  window_title = krLuaCheckText(L, 1, "Expecting a string argument");
  krShowWindowTitle();
  return 0;
}

KR_FUNCTION(GetFPS) {
  lua_pushinteger(L, static_cast<lua_Integer>(krOutsideNumber("kr.GetFPS", kr_frame_rate.per_second())));
  return 1;
}

KR_FUNCTION(SetWindowResizable) {
  krLuaCheckNArgs(L, 1);
  kr_window_resizable = lua_toboolean(L, 1);
  if (GLFWwindow* window = glfwGetCurrentContext()) {
    glfwSetWindowAttrib(window, GLFW_RESIZABLE, kr_window_resizable ? GLFW_TRUE : GLFW_FALSE);
  }
  return 0;
}

static int push_size(lua_State* L, int width, int height) {
  lua_pushinteger(L, width);
  lua_pushinteger(L, height);
  return 2;
}

// Before the window opens (in the game's config) it has no size.
KR_FUNCTION(GetWindowSize) {
  int width = 0, height = 0;
  if (GLFWwindow* window = glfwGetCurrentContext()) glfwGetWindowSize(window, &width, &height);
  return push_size(L, static_cast<int>(krOutsideNumber("kr.GetWindowSize", width)),
                   static_cast<int>(krOutsideNumber("kr.GetWindowSize", height)));
}

KR_FUNCTION(GetDesktopSize) {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  return push_size(L, static_cast<int>(krOutsideNumber("kr.GetDesktopSize", mode ? mode->width : 0)),
                   static_cast<int>(krOutsideNumber("kr.GetDesktopSize", mode ? mode->height : 0)));
}

KR_FUNCTION(HasFocus) {
  GLFWwindow* window = glfwGetCurrentContext();
  lua_pushboolean(L, krOutsideBool("kr.HasFocus", window && glfwGetWindowAttrib(window, GLFW_FOCUSED)));
  return 1;
}

// In world units, as pointer events give it.
KR_FUNCTION(GetMousePosition) {
  double x = 0, y = 0;
  if (GLFWwindow* window = glfwGetCurrentContext()) glfwGetCursorPos(window, &x, &y);
  lua_pushnumber(L, krOutsideNumber("kr.GetMousePosition", krGetViewPortX(static_cast<float>(x))));
  lua_pushnumber(L, krOutsideNumber("kr.GetMousePosition", krGetViewPortY(static_cast<float>(y))));
  return 2;
}

KR_FUNCTION(IsMouseDown) {
  krLuaCheckNArgs(L, 1);
  lua_Integer button = luaL_checkinteger(L, 1);
  if (button < 1 || button > 8) return luaL_error(L, "Mouse buttons are 1 to 8, got %d", static_cast<int>(button));
  GLFWwindow* window = glfwGetCurrentContext();
  int glfw_button = GLFW_MOUSE_BUTTON_1 + static_cast<int>(button) - 1;
  lua_pushboolean(L, krOutsideBool("kr.IsMouseDown", window && glfwGetMouseButton(window, glfw_button) == GLFW_PRESS));
  return 1;
}

// After the runtime's reset of the host flags: the window takes them, so a
// game whose set-up applies nothing sees a fresh window. The default title
// waits for the next frame (krShowWindowTitle): the next set-up most often
// sets the title the window shows already.
void krResetWindowRunState() {
  window_title = kDefaultTitle;
  GLFWwindow* window = glfwGetCurrentContext();
  if (!window) return;
  glfwSetWindowAttrib(window, GLFW_RESIZABLE, kr_window_resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwSetInputMode(window, GLFW_CURSOR, kr_show_mouse_cursor ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
  glfwSwapInterval(kr_vsync ? 1 : 0);
}
