// The desktop host: one GLFW window, its input callbacks, the frame loop and
// the switch between windowed and full-screen mode.
#pragma once

#include "app/krcommandline.h"
#include "app/krframeloop.h"
#include "app/krgamelink.h"

struct GLFWwindow;

class KRClient : public KRFramePlatform {
 public:
  KRClient();
  // Runtime set-up, window and, when asked for, the development link.
  // Returns 0, or the exit status of a start-up failure (already logged).
  int start(const KRCommandLine& command_line);
  void run() { loop_.run(); }
  KRFrameLoop& loop() { return loop_; }
  // Saves, tears down and closes; returns the exit status.
  int shutdown();

  GLFWwindow* window() const { return window_; }

  bool window_open() override;
  bool mode_switch_pending() override;
  void switch_mode() override;
  void render() override;
  void swap_and_poll() override;
  double now() override;
  void advance(double dt) override;
  double refresh_interval() override { return refresh_interval_; }
  void wait(double seconds) override;

 private:
  bool setup_window();

  KRCommandLine command_line_;
  KRGameLink link_;
  // The windowed mode's size, and its place while the window is full screen.
  int window_width_ = 960, window_height_ = 640;
  int windowed_x_ = 0, windowed_y_ = 0;
  bool fullscreen_ = false;
  double refresh_interval_ = 1.0 / 60;  // of the primary monitor, read when a window opens
  GLFWwindow* window_ = nullptr;
  KRFrameLoop loop_;
};

// The whole program: command line, start-up, frame loop, shutdown.
int krClientMain(int argc, char** argv);
