#include "app/krwindowapi.h"

#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/krframeloop.h"
#include "app/krkeys.h"
#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "binding/krobject.h"

static std::string window_title = "Daubery";

const char* krWindowTitle() { return window_title.c_str(); }

// The window is the current context; before it opens nothing is held.
KR_FUNCTION(IsKeyDown) {
  krLuaCheckNArgs(L, 1);
  const char* name = krLuaCheckText(L, 1, "Expecting a string argument");
  std::vector<int> keys;
  if (!krGLFWKeysForName(name, &keys)) {
    return luaL_error(L, "Unknown key name: %s (key names are like %s)", name, kr_key_name_examples);
  }
  GLFWwindow* window = glfwGetCurrentContext();
  bool down = false;
  for (int key : keys) down = down || (window && glfwGetKey(window, key) == GLFW_PRESS);
  lua_pushboolean(L, down);
  return 1;
}

// Before the window opens (in the game's config) the title waits for it.
KR_FUNCTION(SetWindowTitle) {
  krLuaCheckNArgs(L, 1);
  window_title = krLuaCheckText(L, 1, "Expecting a string argument");
  if (GLFWwindow* window = glfwGetCurrentContext()) glfwSetWindowTitle(window, window_title.c_str());
  return 0;
}

KR_FUNCTION(GetFPS) {
  lua_pushinteger(L, kr_frame_rate.per_second());
  return 1;
}
