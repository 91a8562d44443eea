// A real window with a compatibility OpenGL context on the test display
// (Xvfb), made current and with GLEW loaded, for tests that draw and read
// the pixels back. The window is destroyed with the object.
#pragma once

#include <gtest/gtest.h>

#include <GL/glew.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "gfx/kropengl.h"

struct Pixel {
  int r, g, b;
};

constexpr Pixel kBlack = {0, 0, 0};
constexpr Pixel kWhite = {255, 255, 255};
constexpr Pixel kRed = {255, 0, 0};
constexpr Pixel kGreen = {0, 255, 0};
constexpr Pixel kBlue = {0, 0, 255};

inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// Channels within tolerance of each other, in 0..255 steps.
inline bool near(const Pixel& a, const Pixel& b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A colour given as 0..1 floats, as the pixel it should become.
inline Pixel to_pixel(float r, float g, float b) {
  auto channel = [](float v) { return static_cast<int>(v * 255 + 0.5f); };
  return {channel(r), channel(g), channel(b)};
}

class GLWindow {
 public:
  // No alpha and no stencil, as the game's window; the depth buffer the
  // tests ask for (the game's window has none).
  GLWindow(int width, int height, int depth_bits = 24) {
    glfwSetErrorCallback([](int code, const char* text) { std::fprintf(stderr, "GLFW %d: %s\n", code, text); });
    if (!glfwInit()) return;
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, depth_bits);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_ANY_PROFILE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    window_ = glfwCreateWindow(width, height, "test", nullptr, nullptr);
    if (!window_) return;
    glfwMakeContextCurrent(window_);
    glfwGetFramebufferSize(window_, &width_, &height_);
    ok_ = glewInit() == GLEW_OK && width_ == width && height_ == height;
  }
  ~GLWindow() {
    if (window_) glfwDestroyWindow(window_);
  }
  GLWindow(const GLWindow&) = delete;
  GLWindow& operator=(const GLWindow&) = delete;

  bool ok() const { return ok_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The pixel at x, y of the frame being drawn, counted from the bottom left.
  Pixel pixel(int x, int y) const {
    unsigned char rgba[4] = {};
    krReadPixels(x, y, 1, 1, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }
  // The same, with y counted from the top as window input is.
  Pixel pixel_from_top(int x, int y) const { return pixel(x, height_ - 1 - y); }

  // For EXPECT_TRUE(window.pixel_is(x, y, {r, g, b})), naming both colours on failure.
  testing::AssertionResult pixel_is(int x, int y, const Pixel& expected, int tolerance = 2) const {
    Pixel actual = pixel(x, y);
    if (near(actual, expected, tolerance)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual << ", expected "
                                       << expected;
  }

 private:
  GLFWwindow* window_ = nullptr;
  int width_ = 0, height_ = 0;
  bool ok_ = false;
};
