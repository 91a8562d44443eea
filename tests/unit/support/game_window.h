// A game's folder and a real window to run it in, for tests that drive the
// runtime's frames themselves. The runtime is torn down (in the window's
// context) and the resources point back at data/ when it goes.
#pragma once

#include <optional>
#include <string>

#include "base/krresource.h"
#include "runtime/krlua.h"
#include "support/gl_window.h"
#include "support/temp_dir.h"

class GameWindow {
 public:
  GameWindow() = default;
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;
  ~GameWindow() {
    krLuaTeardown();
    krSetResourcePrefix("data");
  }

  // Writes the game's two scripts, points the resources at its folder and
  // opens the window; false when no window could be made.
  bool open(const std::string& config, const std::string& main, int width, int height, int depth_bits = 24) {
    game.write("config.lua", config);
    game.write("main.lua", main);
    krSetResourcePrefix(game.path().c_str());
    window.emplace(width, height, depth_bits);
    return window->ok();
  }

  TempDir game;
  std::optional<GLWindow> window;
};
