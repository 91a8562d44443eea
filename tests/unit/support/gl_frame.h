// A fixture for tests that draw through the engine: a real window whose
// first frame is set up as a game's would be, with design size 960 x 640.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "support/gl_window.h"

class GLFrameTest : public testing::Test {
 protected:
  // Opens the window, fits the world rectangle to it and starts a frame.
  bool start(int width, int height, bool letterbox = false, float left = -1.5f, float bottom = -1,
             float right = 1.5f, float top = 1) {
    window.emplace(width, height);
    if (!window->ok()) return false;
    krInitGLState();
    krResizeScreen(width, height);
    krSetDesignScreenSize(960, 640);
    krSetViewPort(left, bottom, right, top);
    kr_letterbox = letterbox;
    krAdjustViewportAspectRatio();
    krInitGraphics();
    return true;
  }
  void TearDown() override { kr_letterbox = false; }

  // The colour OpenGL draws with now.
  static KRColor current_color() {
    KRColor color;
    glGetFloatv(GL_CURRENT_COLOR, &color.r);
    return color;
  }

  std::optional<GLWindow> window;
};
