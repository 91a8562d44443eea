/*
 * Keeps the window size, the part of it drawn to and the world range that part shows, and converts
 * window points to world points. The state is one struct private to the file: a resize makes the
 * whole window the drawn part, and the conversions use it from their next call.
 */
#include "render/krgraphics.h"

static struct {
  int screen_width = 480, screen_height = 320;
  int screen_viewport_x = 0, screen_viewport_y = 0;
  int screen_viewport_width = 480, screen_viewport_height = 320;
  float design_width = 960, design_height = 640;
  float viewport_left = -1, viewport_right = 1, viewport_bottom = -1, viewport_top = 1;
  float viewport_width = 2, viewport_height = 2;
} G;

void krResizeScreen(int width, int height) {
  G.screen_width = width;
  G.screen_height = height;
  G.screen_viewport_x = 0;
  G.screen_viewport_y = 0;
  G.screen_viewport_width = width;
  G.screen_viewport_height = height;
}

void krGetDesignScreenSize(float* width, float* height) {
  *width = G.design_width;
  *height = G.design_height;
}

void krAdjustViewportAspectRatio() {}
void krInitGraphics() {}

float krGetViewPortX(float x) {
  return (x - G.screen_viewport_x) / G.screen_viewport_width * G.viewport_width + G.viewport_left;
}

// Window y grows downward and world y upward: with the starting values, 80 gives 1 - 80 / 320 * 2
// = 0.5.
float krGetViewPortY(float y) {
  return G.viewport_top - (y - G.screen_viewport_y) / G.screen_viewport_height * G.viewport_height;
}

float krGetViewPortLeftEdge() { return G.viewport_left; }
float krGetViewPortRightEdge() { return G.viewport_right; }
float krGetViewPortBottomEdge() { return G.viewport_bottom; }
float krGetViewPortTopEdge() { return G.viewport_top; }
