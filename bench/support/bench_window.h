// A real window with the game's context hints and vertical sync off, its
// first frame set up as a game's: world x -1.5..1.5, y -1..1.
#pragma once

#include <GL/glew.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"

class BenchWindow {
 public:
  BenchWindow(int width, int height) {
    if (!glfwInit()) return;
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);  // as the engine's window
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    window_ = glfwCreateWindow(width, height, "bench", nullptr, nullptr);
    if (!window_) return;
    glfwMakeContextCurrent(window_);
    glfwSwapInterval(0);
    if (glewInit() != GLEW_OK) return;
    krInitGLState();
    krResizeScreen(width, height);
    krSetDesignScreenSize(static_cast<float>(width), static_cast<float>(height));
    krSetViewPort(-1.5f, -1, 1.5f, 1);
    krAdjustViewportAspectRatio();
    ok_ = true;
  }
  ~BenchWindow() {
    if (window_) glfwDestroyWindow(window_);
  }
  BenchWindow(const BenchWindow&) = delete;
  BenchWindow& operator=(const BenchWindow&) = delete;

  bool ok() const { return ok_; }
  // Shows the frame and waits until OpenGL has finished it.
  void swap() {
    krPresentScreen();
    glfwSwapBuffers(window_);
    glFinish();
  }

 private:
  GLFWwindow* window_ = nullptr;
  bool ok_ = false;
};
