// Screen, design size and world viewport, and the per-frame drawing state:
// the tint, blend-mode and texture-mode stacks and a few untextured
// primitives. Talks to OpenGL only through the device layer.
//
// Three spaces: window pixels (origin top left, y down), design pixels (the
// resolution the game is authored for) and world units (the rectangle the
// game asks to see, widened or letterboxed to fit the window).
#pragma once

#include "gfx/krtypes.h"

// Letterbox instead of widening the world viewport; set by kr.SetLetterBox.
extern bool kr_letterbox;

// --- screen and viewport ---
// Both set the window size and reset the screen viewport to the whole window.
void krSetScreenSize(int width, int height);
void krResizeScreen(int width, int height);
void krGetScreenSize(int* width, int* height);
void krSetDesignScreenSize(float width, float height);
void krGetDesignScreenSize(float* width, float* height);
void krSetViewPort(float left, float bottom, float right, float top);
// Fits the design viewport to the window's shape.
void krAdjustViewportAspectRatio();
// World units per design pixel.
float krGetPixelWidth();
float krGetPixelHeight();
// Window pixel position to world position.
float krGetViewPortX(float window_x);
float krGetViewPortY(float window_y);
float krGetViewPortLeftEdge();
float krGetViewPortRightEdge();
float krGetViewPortBottomEdge();
float krGetViewPortTopEdge();

// --- frames and passes ---
// Start of every window frame: all drawing state back to its defaults.
void krInitGraphics();
// Start of a pass into a render target whose framebuffer the caller has
// bound: the GL viewport is x, y, width, height in target pixels, the world
// rectangle left..right, bottom..top. A null clear colour clears no colour.
void krPrepareForRendering(int x, int y, int width, int height, const KRColor* clear, bool clear_depth,
                           float left, float bottom, float right, float top);
// End of such a pass: the world viewport of the frame comes back.
void krFinishRendering();
// After a pass: the frame's framebuffer, GL viewport and matrices again,
// with the drawing state at its frame defaults (nothing is cleared), so a
// pass made in the middle of a frame does not take the rest of it along.
void krResumeFrame();
// The plane z = 0 keeps its 2D size, seen from distance origin; the
// vanishing point moves by vanish_x, vanish_y world units.
void krPushPerspective(float near, float origin, float far, float vanish_x, float vanish_y);
void krPopPerspective();

// --- state stacks ---
// The new tint is the product with the one below it.
void krPushTint(float r, float g, float b, float a);
void krPopTint();
void krPeekTint(KRColor* color);
// Re-issues the tint after per-vertex colour arrays left the colour undefined.
void krRestoreTint();
void krPushBlendMode(KRBlendMode mode);
void krPopBlendMode();
void krPushTextureMode(KRTextureMode mode);
void krPopTextureMode();

// --- the program stack ---
// A GLSL program with its uniform values (nodes/krshader.h); bind() puts it
// in use with its textures. With the stack empty, drawing is fixed-function.
class KRProgramBinding {
 public:
  virtual void bind() = 0;

 protected:
  ~KRProgramBinding() = default;
};
void krPushProgram(KRProgramBinding* binding);
void krPopProgram();
// A binding that goes away leaves the stack; the one below takes over.
void krForgetProgram(KRProgramBinding* binding);
bool krProgramOnTop(const KRProgramBinding* binding);

// --- primitives, in the current colour, blend mode and modelview matrix ---
constexpr int KR_UNIT_CIRCLE_VERTICES = 128;
// x, y pairs counter-clockwise from (1, 0).
void krUnitCirclePoints(float* points);
void krDrawUnitSquare();
void krDrawUnitCircle();
void krDrawRect(float x1, float y1, float x2, float y2);
void krDrawEllipse(float x, float y, float rx, float ry);
// n vertices as x, y pairs.
void krDrawPoly(const float* points, int n);
// count convex quads, x, y of four corners each (see render/krshapes.h).
void krDrawQuads(const float* points, int count);
void krDrawLineStrip(const float* points, int n);
