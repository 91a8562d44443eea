// Screen and viewport arithmetic, frame and pass set-up, the drawing-state
// stacks and the untextured primitives. Everything reaches OpenGL through
// the device layer (kropengl).
#include "gfx/krgraphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "gfx/krglprogram.h"
#include "gfx/kropengl.h"

namespace {
// A world rectangle with its extent.
struct WorldRect {
  float left, right, bottom, top;
  // Derived from the edges; make_rect keeps them in step, so build a new rectangle rather than
  // changing an edge.
  float width, height;
};

// The arguments run left, bottom, right, top, but the fields left, right, bottom, top.
WorldRect make_rect(float left, float bottom, float right, float top) {
  return {left, right, bottom, top, right - left, top - bottom};
}

constexpr KRColor kWhite = {1, 1, 1, 1};
// Used as the texture matrix's scale, so that a coordinate of kKRTexCoordUnit reaches the texture
// as 1.
constexpr float kTexCoordScale = 1.0f / kKRTexCoordUnit;
}  // namespace

bool kr_letterbox = false;

// The window's size is the process's; the rest is the run's.
static struct {
  int screen_width = 480, screen_height = 320;
  // The part of the window drawn into, in pixels; smaller than the window only when letterboxed.
  int screen_viewport_x = 0, screen_viewport_y = 0;
  int screen_viewport_width = 480, screen_viewport_height = 320;
  float design_width = 960, design_height = 640;
  // The world as the game set it. Fitting to the window starts from this one, so repeated fits do
  // not add up.
  WorldRect design_viewport = make_rect(-1, -1, 1, 1);
  // The world rectangle in effect: the design's, a widened one, or that of a pass.
  WorldRect viewport = make_rect(-1, -1, 1, 1);
  // Holds the frame's rectangle while a pass has replaced it.
  WorldRect orig_viewport = make_rect(-1, -1, 1, 1);
  // World units per design pixel: a world 2 wide over 960 pixels gives 2/960.
  float pixel_width = 2.0f / 960, pixel_height = 2.0f / 640;
  // Each entry is already multiplied by those beneath it, so the top alone is the tint to draw
  // with.
  std::vector<KRColor> tint_stack;  // top at the back
  std::vector<KRBlendMode> blend_mode_stack;
  std::vector<KRTextureMode> texture_mode_stack;
  // Not owned. A binding must leave through krPopProgram or krForgetProgram before it is
  // destroyed.
  std::vector<KRProgramBinding*> program_stack;
} G;

// --- screen and viewport ---

static void full_screen_viewport() {
  G.screen_viewport_x = G.screen_viewport_y = 0;
  G.screen_viewport_width = G.screen_width;
  G.screen_viewport_height = G.screen_height;
}

void krSetScreenSize(int width, int height) {
  G.screen_width = width;
  G.screen_height = height;
  // This drops any letterbox bars, so krAdjustViewportAspectRatio has to run again after a change
  // of size.
  full_screen_viewport();
}

// The device learns the size at once too: the start script draws before its
// first frame is set up, and a depth test there makes the offscreen screen.
void krResizeScreen(int width, int height) {
  krSetScreenSize(width, height);
  krSetScreenFramebufferSize(width, height);
}

void krGetScreenSize(int* width, int* height) {
  *width = G.screen_width;
  *height = G.screen_height;
}

void krSetDesignScreenSize(float width, float height) {
  G.design_width = width;
  G.design_height = height;
  G.pixel_width = G.viewport.width / width;
  G.pixel_height = G.viewport.height / height;
}

void krGetDesignScreenSize(float* width, float* height) {
  *width = G.design_width;
  *height = G.design_height;
}

void krSetViewPort(float left, float bottom, float right, float top) {
  // Discards an earlier widening; the world is fitted to the window again by
  // krAdjustViewportAspectRatio.
  G.design_viewport = G.viewport = make_rect(left, bottom, right, top);
  G.pixel_width = G.viewport.width / G.design_width;
  G.pixel_height = G.viewport.height / G.design_height;
}

// Up to 1% per side is absorbed by stretching.
constexpr float kFitTolerance = 0.01f;

// Keeps the design's proportions by showing more world along the window's longer side. With a 960
// by 640 design and a world from -1 to 1, a 1280 by 640 window gives fx = 320 / 1920, or 1/6, so
// the world runs from about -1.33 to 1.33 across.
static void widen_world_viewport(float sw, float sh, float dw, float dh) {
  const WorldRect& design = G.design_viewport;
  float left = design.left, right = design.right, bottom = design.bottom, top = design.top;
  float s = sh / dh;
  float fx = (sw - dw * s) / (2 * dw * s);
  if (fx > kFitTolerance) {
    left -= fx * design.width;
    right += fx * design.width;
  } else {
    float s2 = sw / dw;
    // Tried only when there is no width to spare. A 480 by 640 window gives s2 = 0.5 and fy = 320
    // / 640, so the world runs from -2 to 2 upwards.
    float fy = (sh - dh * s2) / (2 * dh * s2);
    if (fy > kFitTolerance) {
      bottom -= fy * design.height;
      top += fy * design.height;
    }
  }
  // The pixel sizes stay as they are, since widening adds world at an unchanged scale.
  G.viewport = make_rect(left, bottom, right, top);
  full_screen_viewport();
}

static void letterbox_screen_viewport(float sw, float sh, float dw, float dh) {
  G.viewport = G.design_viewport;
  full_screen_viewport();
  // Here the share is of the window, not of the design as in widen_world_viewport. For a 960 by
  // 640 design, a 1280 by 640 window gives 320 / 2560 = 0.125: bars of 160 pixels and a viewport
  // 960 wide.
  float fx = (sw - sh / dh * dw) / (2 * sw);
  if (fx > kFitTolerance) {
    G.screen_viewport_x = static_cast<int>(sw * fx);
    G.screen_viewport_width = G.screen_width - static_cast<int>(2 * sw * fx);
    return;
  }
  float fy = (sh - sw / dw * dh) / (2 * sh);
  if (fy > kFitTolerance) {
    // The bars are equal above and below, so the same offset serves whether y is counted from the
    // top or the bottom.
    G.screen_viewport_y = static_cast<int>(sh * fy);
    G.screen_viewport_height = G.screen_height - 2 * G.screen_viewport_y;
  }
}

// To be called after the window, design or world size changes; none of those setters calls it.
void krAdjustViewportAspectRatio() {
  float sw = static_cast<float>(G.screen_width), sh = static_cast<float>(G.screen_height);
  if (kr_letterbox) {
    letterbox_screen_viewport(sw, sh, G.design_width, G.design_height);
  } else {
    widen_world_viewport(sw, sh, G.design_width, G.design_height);
  }
}


float krGetPixelWidth() { return G.pixel_width; }
float krGetPixelHeight() { return G.pixel_height; }

float krGetViewPortX(float x) {
  // From window pixels to world units. With 160-pixel bars around a 960-wide viewport and a world
  // from -1 to 1, pixel 160 gives -1 and 640 gives 0. A point on a bar falls outside the world's
  // edges.
  return (x - G.screen_viewport_x) / G.screen_viewport_width * G.viewport.width + G.viewport.left;
}

float krGetViewPortY(float y) {
  // Window y grows downwards and world y upwards, hence the subtraction from the top.
  return G.viewport.top - (y - G.screen_viewport_y) / G.screen_viewport_height * G.viewport.height;
}

float krGetViewPortLeftEdge() { return G.viewport.left; }
float krGetViewPortRightEdge() { return G.viewport.right; }
float krGetViewPortBottomEdge() { return G.viewport.bottom; }
float krGetViewPortTopEdge() { return G.viewport.top; }

// --- frames and passes ---

static void reset_switches() {
  krDisableDither();
  krDisableAlphaTest();
  krDisableStencilTest();
  krDisableFog();
  krFogMode(KR_FOG_LINEAR);
  krDisableTexturing();
  krDisableTextureCoordArrays();
  krDisableDepthTest();
  // glClear obeys the depth mask, so the callers reset the switches before they clear.
  krEnableDepthMask();
  krDepthFunc(KR_DEPTH_LEQUAL);
}

// The stacks are emptied and the device set to the values that the pops fall back to on an empty
// stack; the two sets of defaults must agree.
static void reset_stacks_and_modes() {
  krColor(kWhite.r, kWhite.g, kWhite.b, kWhite.a);
  G.tint_stack.clear();
  G.blend_mode_stack.clear();
  G.texture_mode_stack.clear();
  G.program_stack.clear();
  krUseProgram(0);
  krEnableVertexArrays();
  krBlendMode(KR_BLEND_NORMAL);
  krTextureMode(KR_TEXTURE_MODULATE);
}

static void reset_matrices(int x, int y, int width, int height) {
  krMatrixMode(KR_MATRIX_PROJECTION);
  // krOrtho is recognised as a plain orthographic projection only on top of an identity, and
  // batched quads depend on that.
  krLoadIdentity();
  krViewport(x, y, width, height);
  krOrtho(G.viewport.left, G.viewport.right, G.viewport.bottom, G.viewport.top, -1, 1);
  krMatrixMode(KR_MATRIX_TEXTURE);
  krLoadIdentity();
  krScale(kTexCoordScale, kTexCoordScale, 1);
  // Modelview goes last because drawing code such as krDrawEllipse pushes and scales whichever
  // matrix is current.
  krMatrixMode(KR_MATRIX_MODELVIEW);
  krLoadIdentity();
}

void krInitGraphics() {
  krSetScreenFramebufferSize(G.screen_width, G.screen_height);
  krBindFramebuffer(0);
  G.orig_viewport = G.viewport;
  reset_switches();
  krClearColor(0, 0, 0, 0);
  // Colour only; depth is left to krClearDepthBeforeTest.
  krClear(true, false);
  krClearDepthBeforeTest();
  reset_stacks_and_modes();
  reset_matrices(G.screen_viewport_x, G.screen_viewport_y, G.screen_viewport_width, G.screen_viewport_height);
}

// Starts a pass into the framebuffer the caller has bound; none is bound here. A null clear keeps
// the colour that is there, and depth can still be cleared alone.
void krPrepareForRendering(int x, int y, int width, int height, const KRColor* clear, bool clear_depth,
                           float left, float bottom, float right, float top) {
  // Saved before it is replaced, so that the pass's end restores the frame's.
  G.orig_viewport = G.viewport;
  // Only one rectangle is saved, so passes do not nest: a second one begun before
  // krFinishRendering would lose the frame's.
  G.viewport = make_rect(left, bottom, right, top);
  reset_switches();
  if (clear) {
    krClearColor(clear->r, clear->g, clear->b, clear->a);
    krClear(true, clear_depth);
  } else if (clear_depth) {
    krClear(false, true);
  }
  reset_stacks_and_modes();
  reset_matrices(x, y, width, height);
}

// Restores the rectangle only. Call it before krResumeFrame, which builds the projection from it.
void krFinishRendering() { G.viewport = G.orig_viewport; }

// Goes back to the window without clearing, so what the frame has drawn stays. Tints, modes and
// programs pushed before the pass are gone.
void krResumeFrame() {
  krBindFramebuffer(0);
  reset_switches();
  reset_stacks_and_modes();
  reset_matrices(G.screen_viewport_x, G.screen_viewport_y, G.screen_viewport_width, G.screen_viewport_height);
}

void krPushPerspective(float near, float origin, float far, float vanish_x, float vanish_y) {
  float w = G.viewport.width, h = G.viewport.height;
  krMatrixMode(KR_MATRIX_PROJECTION);
  krPushMatrix();
  krLoadIdentity();
  // This equals near / origin, the scale from the z = 0 plane to the near plane, so origin must
  // not be 0. With near 1, origin 4 and a world 2 wide, k is 0.25 and hw 0.25, which grows back to
  // 1 at distance 4. Things at z = 0 thus keep their orthographic size.
  float k = 1 - (origin - near) / origin;
  float hw = (w - (1 - k) * w) * 0.5f;
  float hh = (h - (1 - k) * h) * 0.5f;
  // Sliding the frustum moves the vanishing point: a vanish_x of 0.5 puts it 0.5 world units right
  // of the centre, and the z = 0 plane moves along with it.
  krFrustum(-hw - k * vanish_x, hw - k * vanish_x, -hh - k * vanish_y, hh - k * vanish_y, near, far);
  krMatrixMode(KR_MATRIX_MODELVIEW);
  krPushMatrix();
  // Puts the middle of the world on the line of sight, at distance origin from the eye.
  krTranslate(-(w * 0.5f + G.viewport.left), -(h * 0.5f + G.viewport.bottom), -origin);
}

// Each pop needs the mode its push was made in. Modelview comes last so that it stays current for
// the drawing that follows.
void krPopPerspective() {
  krMatrixMode(KR_MATRIX_PROJECTION);
  krPopMatrix();
  krMatrixMode(KR_MATRIX_MODELVIEW);
  krPopMatrix();
}

// --- state stacks ---

static const KRColor& current_tint() { return G.tint_stack.empty() ? kWhite : G.tint_stack.back(); }

// Also brings the tint back after something has called krColor directly.
void krRestoreTint() {
  const KRColor& tint = current_tint();
  krColor(tint.r, tint.g, tint.b, tint.a);
}

void krPushTint(float r, float g, float b, float a) {
  const KRColor& below = current_tint();
  // Tints multiply: alpha 0.5 pushed on 0.5 draws at 0.25. The push may move the storage that
  // below refers to, so below must not be read after it.
  G.tint_stack.push_back({r * below.r, g * below.g, b * below.b, a * below.a});
  krRestoreTint();
}

void krPopTint() {
  // A pop too many is ignored.
  if (G.tint_stack.empty()) return;
  G.tint_stack.pop_back();
  krRestoreTint();
}

void krPeekTint(KRColor* color) { *color = current_tint(); }

void krPushBlendMode(KRBlendMode mode) {
  G.blend_mode_stack.push_back(mode);
  // Unlike a tint, a blend mode replaces the one beneath instead of combining with it.
  krBlendMode(mode);
}

void krPopBlendMode() {
  if (G.blend_mode_stack.empty()) return;
  G.blend_mode_stack.pop_back();
  // The mode beneath has to be set again, as the device knows nothing of the stack.
  krBlendMode(G.blend_mode_stack.empty() ? KR_BLEND_NORMAL : G.blend_mode_stack.back());
}

void krPushTextureMode(KRTextureMode mode) {
  G.texture_mode_stack.push_back(mode);
  krTextureMode(mode);
}

void krPopTextureMode() {
  if (G.texture_mode_stack.empty()) return;
  G.texture_mode_stack.pop_back();
  krTextureMode(G.texture_mode_stack.empty() ? KR_TEXTURE_MODULATE : G.texture_mode_stack.back());
}

// --- the program stack ---

static void use_top_program() {
  if (G.program_stack.empty()) {
    krUseProgram(0);
  } else {
    G.program_stack.back()->bind();
  }
}

void krPushProgram(KRProgramBinding* binding) {
  G.program_stack.push_back(binding);
  binding->bind();
}

void krPopProgram() {
  if (G.program_stack.empty()) return;
  G.program_stack.pop_back();
  use_top_program();
}

void krForgetProgram(KRProgramBinding* binding) {
  auto& stack = G.program_stack;
  // Noted before the erase, after which the old top can no longer be told.
  const bool was_on_top = !stack.empty() && stack.back() == binding;
  // Takes out every occurrence: forgetting A in A, B, A leaves B, which is then bound. If the
  // binding was only further down, the program in use does not change.
  stack.erase(std::remove(stack.begin(), stack.end(), binding), stack.end());
  if (was_on_top) use_top_program();
}

bool krProgramOnTop(const KRProgramBinding* binding) {
  return !G.program_stack.empty() && G.program_stack.back() == binding;
}

// --- primitives ---

static void draw_client_points(KRDrawMode mode, const float* points, int n) {
  krDisableTexturing();
  krDisableTextureCoordArrays();
  // Only fans are offered to the batch; when it takes one, nothing is left to draw here.
  if (mode == KR_DRAW_TRIANGLE_FAN && krBatchFan(points, n, nullptr)) return;
  // With a buffer bound, OpenGL would read the pointer below as an offset into it rather than as
  // an address.
  krBindVertBuffer(0);
  krVertexPointer(2, KR_VERT_FLOAT, 0, points);
  krDrawArrays(mode, 0, n);
}

// The caller provides room for 2 * KR_UNIT_CIRCLE_VERTICES floats. The first point is (1, 0) and
// is not repeated at the end, since a fan's last triangle closes the shape.
void krUnitCirclePoints(float* points) {
  for (int k = 0; k < KR_UNIT_CIRCLE_VERTICES; ++k) {
    double angle = 2 * M_PI * k / KR_UNIT_CIRCLE_VERTICES;
    points[2 * k] = static_cast<float>(std::cos(angle));
    points[2 * k + 1] = static_cast<float>(std::sin(angle));
  }
}

void krDrawUnitSquare() {
  // Centred on the origin with sides of 1, so a scale by width and height gives the final size.
  static const float square[] = {-0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f};
  draw_client_points(KR_DRAW_TRIANGLE_FAN, square, 4);
}

void krDrawUnitCircle() {
  // Computed once: every circle, ellipse and physics outline draws them.
  static const std::array<float, 2 * KR_UNIT_CIRCLE_VERTICES> points = [] {
    std::array<float, 2 * KR_UNIT_CIRCLE_VERTICES> unit;
    krUnitCirclePoints(unit.data());
    return unit;
  }();
  draw_client_points(KR_DRAW_TRIANGLE_FAN, points.data(), KR_UNIT_CIRCLE_VERTICES);
}

void krDrawRect(float x1, float y1, float x2, float y2) {
  const float rect[] = {x1, y1, x2, y1, x2, y2, x1, y2};
  draw_client_points(KR_DRAW_TRIANGLE_FAN, rect, 4);
}

void krDrawEllipse(float x, float y, float rx, float ry) {
  krPushMatrix();
  krTranslate(x, y, 0);
  // The circle has radius 1, so the scale factors are the radii themselves.
  krScale(rx, ry, 1);
  krDrawUnitCircle();
  krPopMatrix();
}

// A fan from the first point fills convex outlines correctly; points holds 2 * n floats.
void krDrawPoly(const float* points, int n) { draw_client_points(KR_DRAW_TRIANGLE_FAN, points, n); }

// Unbatched, the quads go as one draw of two triangles each.
void krDrawQuads(const float* points, int count) {
  krDisableTexturing();
  krDisableTextureCoordArrays();
  int batched = 0;
  while (batched < count && krBatchFan(points + 8 * batched, 4, nullptr)) ++batched;
  // Batching stops at the first quad refused; that one and all after it are drawn together below,
  // which keeps their order.
  if (batched == count) return;
  // Per process: kept, so drawing allocates nothing once warm.
  static std::vector<float> triangles;
  triangles.clear();
  for (int i = batched; i < count; ++i) {
    const float* q = points + 8 * i;
    // Corners 0, 1, 2 and then 0, 2, 3, so the corners must be given in order around the quad.
    triangles.insert(triangles.end(), {q[0], q[1], q[2], q[3], q[4], q[5], q[0], q[1], q[4], q[5], q[6], q[7]});
  }
  krBindVertBuffer(0);
  krVertexPointer(2, KR_VERT_FLOAT, 0, triangles.data());
  // Six vertices for each quad left: with 4 of 10 batched, 36.
  krDrawArrays(KR_DRAW_TRIANGLES, 0, (count - batched) * 6);
}
void krDrawLineStrip(const float* points, int n) { draw_client_points(KR_DRAW_LINE_STRIP, points, n); }

// The next game starts with the default design and world, no letterbox and
// empty stacks; the window keeps its size.
void krResetGraphicsRunState() {
  // Taken out first, because the assignment below resets every field.
  const int width = G.screen_width, height = G.screen_height;
  // The device is not told: its tint, modes and program stay until the next reset of a frame or
  // pass.
  G = decltype(G){};
  krSetScreenSize(width, height);
  kr_letterbox = false;
}
