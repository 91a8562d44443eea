/*
 * Translates GLFW's window callbacks into calls on the Lua runtime, converting keys, buttons and
 * code points on the way. GLFW reaches the handlers once krInstallWindowInput has registered them.
 * The host's shortcuts only flip shared flags, and a resize both tells the runtime and leaves a
 * flag that krTakeWindowResized collects.
 */
#include "app/krwindowinput.h"

#include <string>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "base/krhost.h"
#include "app/krkeys.h"
#include "app/krstats.h"
#include "runtime/krlua.h"

static bool ctrl_held(GLFWwindow* window) {
  return glfwGetKey(window, GLFW_KEY_LEFT_CONTROL) == GLFW_PRESS ||
         glfwGetKey(window, GLFW_KEY_RIGHT_CONTROL) == GLFW_PRESS;
}

static void key_handler(GLFWwindow* window, int glfw_key, int, int action, int) {
  KRKey key = krKeyFromGLFW(glfw_key);
  KRKeySide side = krKeySideFromGLFW(glfw_key);
  // GLFW also reports GLFW_REPEAT, which matches neither branch, so a held key gives the game a
  // single key down.
  if (action == GLFW_PRESS) {
    // There is no return here, so the game still receives the Escape press, unlike the F of Ctrl+F
    // below.
    if (glfw_key == GLFW_KEY_ESCAPE && ctrl_held(window)) kr_quit = true;
    if (glfw_key == GLFW_KEY_F && ctrl_held(window)) {
      kr_fullscreen = !kr_fullscreen;
      return;
    }
    // The profiler's key: the game does not see it.
    if (glfw_key == GLFW_KEY_F3) {
      kr_profiler.overlay = !kr_profiler.overlay;
      return;
    }
    krLuaKeyDown(key, side);
  } else if (action == GLFW_RELEASE) {
    krLuaKeyUp(key, side);
  }
}

static void char_handler(GLFWwindow*, unsigned int codepoint) {
  std::string text = krUTF8FromCodepoint(codepoint);
  // A code point that converts to no text is dropped, so the game gets no empty input.
  if (!text.empty()) krLuaTextInput(text.c_str());
}

static void mouse_button_handler(GLFWwindow* window, int glfw_button, int action, int) {
  double x, y;
  // GLFW passes no position with a button event, so the cursor is asked for it.
  glfwGetCursorPos(window, &x, &y);
  int button = krButtonFromGLFW(glfw_button);
  if (action == GLFW_PRESS) {
    krLuaMouseDown(button, static_cast<float>(x), static_cast<float>(y));
  } else {
    krLuaMouseUp(button, static_cast<float>(x), static_cast<float>(y));
  }
}

static void mouse_pos_handler(GLFWwindow*, double x, double y) {
  krLuaMouseMove(static_cast<float>(x), static_cast<float>(y));
}

static void scroll_handler(GLFWwindow* window, double wheel_x, double wheel_y) {
  double x, y;
  glfwGetCursorPos(window, &x, &y);
  // GLFW counts a sideways scroll to the left as positive; games get right.
  // Subtracting keeps no sideways scroll at 0 rather than -0.
  krLuaMouseWheel(static_cast<float>(0.0 - wheel_x), static_cast<float>(wheel_y), static_cast<float>(x),
                  static_cast<float>(y));
}

// Per process: a property of the window, not of a game.
static bool resized = false;

// Full-screen switches arrive here as well: the window keeps its context.
static void resize_handler(GLFWwindow*, int width, int height) {
  resized = true;
  krLuaResizeWindow(static_cast<float>(width), static_cast<float>(height));
}

// Reading clears the flag, so several resizes between two calls count as one, and a second reader
// would be told false.
bool krTakeWindowResized() {
  bool was = resized;
  resized = false;
  return was;
}

static void focus_handler(GLFWwindow*, int focused) { krLuaFocus(focused == GLFW_TRUE); }

// GLFW holds one callback per event and window: registering another elsewhere would replace the
// handler here and cut the runtime off from that input.
void krInstallWindowInput(GLFWwindow* window) {
  glfwSetKeyCallback(window, key_handler);
  glfwSetCharCallback(window, char_handler);
  glfwSetMouseButtonCallback(window, mouse_button_handler);
  glfwSetCursorPosCallback(window, mouse_pos_handler);
  glfwSetScrollCallback(window, scroll_handler);
  glfwSetWindowSizeCallback(window, resize_handler);
  glfwSetWindowFocusCallback(window, focus_handler);
}
