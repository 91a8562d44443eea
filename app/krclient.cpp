#include "app/krclient.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <thread>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include "app/krapplib.h"
#include "app/krgametest.h"
#include "app/krrecorder.h"
#include "app/krstats.h"
#include "app/krreplayer.h"
#include "app/krwindowapi.h"
#include "app/krwindowinput.h"
#include "base/krhost.h"
#include "base/krresource.h"
#include "base/krutil.h"
#include "binding/krffi.h"
#include "gfx/krgraphics.h"
#include "persist/krstate.h"
#include "runtime/krlibraries.h"
#include "runtime/krlua.h"

// --- window ---

KRClient::KRClient() : loop_(*this) { krLuaSetApplicationLibrary(krOpenApp); }

bool KRClient::setup_window() {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* desktop = monitor ? glfwGetVideoMode(monitor) : nullptr;
  bool fullscreen = fullscreen_ && desktop;
  int width = fullscreen ? desktop->width : window_width_;
  int height = fullscreen ? desktop->height : window_height_;
  refresh_interval_ = 1.0 / (desktop && desktop->refreshRate > 0 ? desktop->refreshRate : 60);
  glfwDefaultWindowHints();
  if (desktop) {
    glfwWindowHint(GLFW_RED_BITS, desktop->redBits);
    glfwWindowHint(GLFW_GREEN_BITS, desktop->greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, desktop->blueBits);
  }
  glfwWindowHint(GLFW_ALPHA_BITS, 0);
  // Depth-tested frames are drawn offscreen into a framebuffer with depth
  // (the device layer); 2D frames fill faster without one.
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  // The fixed-function pipeline needs a compatibility context.
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_ANY_PROFILE);
  glfwWindowHint(GLFW_RESIZABLE, kr_window_resizable ? GLFW_TRUE : GLFW_FALSE);
  window_ = glfwCreateWindow(width, height, krWindowTitle(), fullscreen ? monitor : nullptr, nullptr);
  if (!window_) return false;
  glfwMakeContextCurrent(window_);
  glfwSwapInterval(kr_vsync ? 1 : 0);
  glfwSetInputMode(window_, GLFW_CURSOR, kr_show_mouse_cursor ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);

  // GLFW returns once the window is mapped (and a full-screen mode set), so
  // its size can be read at once. One cleared frame shows the window while the
  // start script and its assets load; no blank frames are waited out.
  glClear(GL_COLOR_BUFFER_BIT);
  glfwSwapBuffers(window_);
  glfwPollEvents();

  int actual_width, actual_height;
  glfwGetWindowSize(window_, &actual_width, &actual_height);
  krLuaResizeWindow(static_cast<float>(actual_width), static_cast<float>(actual_height));

  krInstallWindowInput(window_);
  return true;
}

int KRClient::start(const KRCommandLine& command_line) {
  command_line_ = command_line;
  if (command_line_.fullscreen) fullscreen_ = kr_fullscreen = true;
  kr_profiler.overlay = command_line_.stats;
  krLuaSetAfterRender(krStatsAfterRender);
  if (!krSetResourcePrefix(command_line_.dir)) return 1;
  if (command_line_.link && krResourceFromArchive()) {
    krLog("karvel: --link needs the game's directory; %s is an archive, which karvel-push cannot change",
          command_line_.dir);
    return 1;
  }
  // Before the game's config, which may ask for the desktop's size.
  if (!glfwInit()) {
    krLog("Failed to initialize glfw. Aborting.");
    return 1;
  }
  // Before the runtime, so a script error in the config reaches the tool.
  if (command_line_.link) link_.start(KRGameLink::config(command_line_.link_address, command_line_.link_port));
  krLuaSetup();
  fullscreen_ = kr_fullscreen;

  float design_width, design_height;
  krGetDesignScreenSize(&design_width, &design_height);
  krWindowSizeForDesign(design_width, design_height, &window_width_, &window_height_);

  if (!setup_window()) {
    glfwTerminate();
    krLog("Failed to create window");
    return 1;
  }
  GLenum status = glewInit();
  if (status != GLEW_OK) {
    krLog("Error: %s", reinterpret_cast<const char*>(glewGetErrorString(status)));
    return 1;
  }
  if (!GLEW_VERSION_1_5) {
    krLog("Sorry, OpenGL 1.5 is required.");
    return 1;
  }
  return 0;
}

int KRClient::shutdown() {
  // The state of a game stopped at a script error is not the game's to save.
  if (!krLuaStopped()) krSaveState();
  krLuaTeardown();
  if (krNumLiveObjects() != 0) krLog("ERROR: num live objects not zero (%d in fact)", krNumLiveObjects());
  link_.stop();
  glfwTerminate();
  window_ = nullptr;
  return 0;
}

// --- frame platform ---

bool KRClient::window_open() { return !glfwWindowShouldClose(window_); }

bool KRClient::mode_switch_pending() { return fullscreen_ != kr_fullscreen; }

// The window moves to or from the monitor with its context, so the game
// keeps running with its state, scene and textures; the new size arrives as
// a resize.
void KRClient::switch_mode() {
  fullscreen_ = kr_fullscreen;
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* desktop = monitor ? glfwGetVideoMode(monitor) : nullptr;
  if (fullscreen_ && desktop) {
    glfwGetWindowPos(window_, &windowed_x_, &windowed_y_);
    glfwGetWindowSize(window_, &window_width_, &window_height_);
    glfwSetWindowMonitor(window_, monitor, 0, 0, desktop->width, desktop->height, desktop->refreshRate);
  } else if (glfwGetWindowMonitor(window_)) {
    glfwSetWindowMonitor(window_, nullptr, windowed_x_, windowed_y_, window_width_, window_height_, GLFW_DONT_CARE);
  }
  // Some drivers reset the swap interval with the mode.
  glfwSwapInterval(kr_vsync ? 1 : 0);
}

void KRClient::render() {
  // The link steps between frames: a Reset it runs is followed by the new
  // runtime's first frame.
  link_.step(now());
  krShowWindowTitle();
  kr_profiler.drawing_begins();
  krLuaRender();
}

void KRClient::swap_and_poll() {
  glfwSwapBuffers(window_);
  // The first frame at a new size has replaced the driver's and the
  // screen's window-sized buffers. Freed between blocks that live on, they
  // would stay resident (main keeps freed memory), and every switch or drag
  // of the window's edge would add its own.
  if (krTakeWindowResized()) malloc_trim(0);
  glfwPollEvents();
}

double KRClient::now() { return glfwGetTime(); }

void KRClient::advance(double dt) { krLuaAdvance(dt); }

void KRClient::wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

int krClientMain(int argc, char** argv) {
  // --api lists the window functions too.
  krLuaSetApplicationLibrary(krOpenApp);
  KRCommandLine command_line = krParseCommandLine(argc, argv);
  if (!command_line.error.empty()) {
    fprintf(stderr, "karvel: %s\n\n%s", command_line.error.c_str(), krUsage().c_str());
    return 2;
  }
  if (command_line.answer) return command_line.answer(command_line);
  std::string problem = krGameDirectoryProblem(command_line.dir);
  if (!problem.empty()) {
    krLog("%s", problem.c_str());
    return 1;
  }
  KRClient client;
  if (!command_line.record.empty()) return krRecordMain(client, command_line);
  if (!command_line.replay.empty()) return krReplayMain(client, command_line);
  if (command_line.test) return krGameTestMain(client, command_line);
  int status = client.start(command_line);
  if (status != 0) return status;
  client.run();
  return client.shutdown();
}
