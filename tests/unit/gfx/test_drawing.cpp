/*
 * Draws through the C++ calls and reads pixels and OpenGL state back, to check where shapes land,
 * how tints and blend modes combine and what a new frame resets. A test first starts a frame with
 * a window size and, where it matters, a letterbox flag and a world rectangle; the mapping from
 * world units to pixels follows from these. Tints, modes and matrices are pushed state that
 * affects later drawing, so pushes are paired with pops unless the test is about leaving them
 * unbalanced. Pixels are counted from the bottom left corner.
 */
#include <gtest/gtest.h>

#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "support/gl_frame.h"

namespace {

using DrawingTest = GLFrameTest;

void expect_color(const KRColor& actual, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(actual.r, r);
  EXPECT_FLOAT_EQ(actual.g, g);
  EXPECT_FLOAT_EQ(actual.b, b);
  EXPECT_FLOAT_EQ(actual.a, a);
}
}  // namespace

// A 480 x 320 window shows x -1.5..1.5 and y -1..1: 160 pixels per unit,
// the world origin at pixel (240, 160).

TEST_F(DrawingTest, RectInWorldCoordinatesLandsOnTheWindowPixels) {
  ASSERT_TRUE(start(480, 320));
  krDrawRect(0, 0, 1.5f, 1);
  // The checks stay a pixel or two to either side of an edge, so they pin the edge down without
  // depending on how the pixel exactly on it is rounded.
  EXPECT_TRUE(window->pixel_is(241, 161, kWhite));
  EXPECT_TRUE(window->pixel_is(479, 319, kWhite));
  EXPECT_TRUE(window->pixel_is(238, 200, kBlack));
  EXPECT_TRUE(window->pixel_is(300, 158, kBlack));
  // Window input at the same place maps back into the rectangle.
  EXPECT_GT(krGetViewPortX(241), 0);
  // Window input counts y from the top while pixel_is counts from the bottom: row 161 from the
  // bottom of 320 rows is row 319 - 161 = 158 from the top.
  EXPECT_GT(krGetViewPortY(319 - 161), 0);
}

TEST_F(DrawingTest, UnitSquareHasSideOneAroundTheOrigin) {
  ASSERT_TRUE(start(480, 320));
  krDrawUnitSquare();
  // Half a unit is 80 pixels, so the square covers x 160..320 and y 80..240.
  EXPECT_TRUE(window->pixel_is(161, 81, kWhite));
  EXPECT_TRUE(window->pixel_is(318, 238, kWhite));
  EXPECT_TRUE(window->pixel_is(158, 160, kBlack));
  EXPECT_TRUE(window->pixel_is(321, 160, kBlack));
  EXPECT_TRUE(window->pixel_is(240, 78, kBlack));
  EXPECT_TRUE(window->pixel_is(240, 242, kBlack));
}

TEST_F(DrawingTest, EllipseIsTheUnitCircleMovedAndScaled) {
  ASSERT_TRUE(start(480, 320));
  // Centre (0.5, 0), radii 0.5 and 0.25: pixels x 240..400, y 120..200.
  krDrawEllipse(0.5f, 0, 0.5f, 0.25f);
  EXPECT_TRUE(window->pixel_is(320, 160, kWhite));
  EXPECT_TRUE(window->pixel_is(398, 160, kWhite));
  EXPECT_TRUE(window->pixel_is(402, 160, kBlack));
  EXPECT_TRUE(window->pixel_is(320, 198, kWhite));
  EXPECT_TRUE(window->pixel_is(320, 202, kBlack));
  // From the centre (320, 160) this is 70/80 of one radius and 35/40 of the other; 0.875 squared
  // twice sums to 1.53, more than 1, so the point is outside the ellipse.
  EXPECT_TRUE(window->pixel_is(390, 195, kBlack)) << "a corner of the bounding box";
  EXPECT_TRUE(window->pixel_is(100, 160, kBlack));
  // The modelview matrix is restored afterwards.
  krDrawUnitCircle();
  // The full circle has a radius of 160 pixels and its top at row 320. Had the ellipse's matrix
  // stayed, the top would be at row 200 and (82, 160) would be black.
  EXPECT_TRUE(window->pixel_is(240, 318, kWhite) || window->pixel_is(240, 317, kWhite));
  EXPECT_TRUE(window->pixel_is(82, 160, kWhite));
}

TEST_F(DrawingTest, PolygonAndLineStrip) {
  ASSERT_TRUE(start(480, 320));
  const float triangle[] = {0, 0, 1, 0, 0, 1};
  // The count is in points, not floats: six floats make three points. The corners land on pixels
  // (240, 160), (400, 160) and (240, 320), and (390, 300) lies beyond the slanted side.
  krDrawPoly(triangle, 3);
  EXPECT_TRUE(window->pixel_is(250, 170, kWhite));
  EXPECT_TRUE(window->pixel_is(390, 300, kBlack));
  const float line[] = {-1.5f, -0.5f, -0.1f, -0.5f};
  krDrawLineStrip(line, 2);
  // World y -0.5 is exactly the boundary between pixel rows 79 and 80, so the line may light
  // either.
  EXPECT_TRUE(window->pixel_is(100, 80, kWhite) || window->pixel_is(100, 79, kWhite));
  EXPECT_TRUE(window->pixel_is(100, 90, kBlack));
}

TEST_F(DrawingTest, LetterboxBarsStayBlackWhileThePictureIsCentred) {
  // 1000 x 500 with letterbox: the picture is 750 x 500 from x = 125.
  ASSERT_TRUE(start(1000, 500, true, -1, -1, 1, 1));
  // Far larger than the world, so only the limits of the picture can keep the bars black.
  krDrawRect(-10, -10, 10, 10);
  EXPECT_TRUE(window->pixel_is(124, 250, kBlack));
  EXPECT_TRUE(window->pixel_is(0, 0, kBlack));
  EXPECT_TRUE(window->pixel_is(875, 250, kBlack));
  EXPECT_TRUE(window->pixel_is(999, 499, kBlack));
  EXPECT_TRUE(window->pixel_is(126, 250, kWhite));
  EXPECT_TRUE(window->pixel_is(873, 250, kWhite));
  EXPECT_TRUE(window->pixel_is(500, 0, kWhite));
  EXPECT_TRUE(window->pixel_is(500, 499, kWhite));

  // The next frame clears the bars too.
  krClearColor(1, 1, 1, 1);
  // The bars are black already, so a clear in white comes first; otherwise black at (10, 250)
  // would say nothing about the new frame's own clear.
  krClear(true, false);
  krInitGraphics();
  EXPECT_TRUE(window->pixel_is(10, 250, kBlack));
  // A small square at the world origin sits at the window's centre.
  krDrawRect(-0.01f, -0.01f, 0.01f, 0.01f);
  EXPECT_TRUE(window->pixel_is(500, 250, kWhite));
  // One unit of x is 375 pixels here, so the square reaches less than 4 pixels from column 500 and
  // column 510 is clear of it.
  EXPECT_TRUE(window->pixel_is(510, 250, kBlack));
}

TEST_F(DrawingTest, WidenedViewportShowsMoreWorld) {
  // 1000 x 500 without letterbox: x runs -4/3..4/3 over the whole window.
  ASSERT_TRUE(start(1000, 500, false, -1, -1, 1, 1));
  // 1000 pixels over 8/3 units is 375 pixels per unit, so the rectangle's sides fall at 500 - 375
  // = 125 and 500 + 375 = 875.
  krDrawRect(-1, -1, 1, 1);
  EXPECT_TRUE(window->pixel_is(124, 250, kBlack));
  EXPECT_TRUE(window->pixel_is(126, 250, kWhite));
  EXPECT_TRUE(window->pixel_is(873, 250, kWhite));
  EXPECT_TRUE(window->pixel_is(876, 250, kBlack));
}

TEST_F(DrawingTest, TintsMultiplyAndPopsRestore) {
  ASSERT_TRUE(start(480, 320));
  krPushTint(0.5f, 1, 1, 1);
  expect_color(current_color(), 0.5f, 1, 1, 1);
  krPushTint(0.5f, 0.5f, 1, 0.5f);
  // A push stores the product with the tint below it: red 0.5 * 0.5 = 0.25, green 1 * 0.5 = 0.5.
  expect_color(current_color(), 0.25f, 0.5f, 1, 0.5f);
  KRColor peeked;
  krPeekTint(&peeked);
  expect_color(peeked, 0.25f, 0.5f, 1, 0.5f);
  // Normal blending over black: colour times alpha.
  krDrawRect(-1, -1, 1, 1);
  EXPECT_TRUE(window->pixel_is(240, 160, to_pixel(0.125f, 0.25f, 0.5f)));

  krPopTint();
  expect_color(current_color(), 0.5f, 1, 1, 1);
  krPopTint();
  expect_color(current_color(), 1, 1, 1, 1);
  // The stack is empty by now; a further pop must leave white, and a peek must report white too.
  krPopTint();
  expect_color(current_color(), 1, 1, 1, 1);
  krPeekTint(&peeked);
  expect_color(peeked, 1, 1, 1, 1);
}

TEST_F(DrawingTest, RestoreTintReissuesTheTop) {
  ASSERT_TRUE(start(480, 320));
  krPushTint(0.5f, 0.25f, 1, 1);
  // Changes the current colour behind the stack's back, so the restore has something to undo.
  krColor(0, 0, 0, 0);
  krRestoreTint();
  expect_color(current_color(), 0.5f, 0.25f, 1, 1);
}

namespace {
// One blend mode and the colour it must give; results are clamped to 0..1.
struct BlendCase {
  KRBlendMode mode;
  float r, g, b;  // over background (0.2, 0.4, 0.6) with colour (0.5, 0.25, 1, 0.5)
};
// For example, normal red is 0.5 * 0.5 + 0.2 * 0.5 = 0.35; invert green is 0.25 - 0.4, clamped to
// 0; add blue is 1 * 0.5 + 0.6 = 1.1, clamped to 1.
const BlendCase blend_cases[] = {
    {KR_BLEND_NORMAL, 0.35f, 0.325f, 0.8f},   // src * a + dst * (1 - a)
    {KR_BLEND_INVERT, 0.3f, 0, 0.4f},         // src - dst
    {KR_BLEND_ADD, 0.45f, 0.525f, 1},         // src * a + dst
    {KR_BLEND_SUBTRACT, 0, 0.275f, 0.1f},     // dst - src * a
    {KR_BLEND_COLOR, 0.35f, 0.3625f, 1},      // src * src + dst * (1 - src)
    {KR_BLEND_MULTIPLY, 0.1f, 0.1f, 0.6f},    // dst * src
    {KR_BLEND_OFF, 0.5f, 0.25f, 1},           // src
};
}  // namespace

TEST_F(DrawingTest, EachBlendModeOnAKnownBackground) {
  ASSERT_TRUE(start(480, 320));
  for (const BlendCase& c : blend_cases) {
    SCOPED_TRACE(c.mode);
    // The background is repainted with blending off, so that the previous case's result does not
    // mix into this one.
    krBlendMode(KR_BLEND_OFF);
    krColor(0.2f, 0.4f, 0.6f, 1);
    krDrawRect(-1.5f, -1, 1.5f, 1);
    krPushBlendMode(c.mode);
    // The tint multiplies the stack's top, not the colour set by krColor, so over an empty stack
    // the drawing colour is exactly the one given here.
    krPushTint(0.5f, 0.25f, 1, 0.5f);
    krDrawRect(-1, -1, 1, 1);
    EXPECT_TRUE(window->pixel_is(240, 160, to_pixel(c.r, c.g, c.b)));
    EXPECT_TRUE(window->pixel_is(20, 160, to_pixel(0.2f, 0.4f, 0.6f))) << "outside the rectangle";
    // Without these pops the next case's tint would be multiplied by this one's.
    krPopTint();
    krPopBlendMode();
  }
}

TEST_F(DrawingTest, PoppingTheLastModesRestoresTheDefaults) {
  ASSERT_TRUE(start(480, 320));
  krPushBlendMode(KR_BLEND_ADD);
  krPushBlendMode(KR_BLEND_OFF);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  krPopBlendMode();
  GLint destination = 0;
  // The destination factor tells the modes apart: GL_ONE for add, GL_ONE_MINUS_SRC_ALPHA for
  // normal.
  glGetIntegerv(GL_BLEND_DST_RGB, &destination);
  EXPECT_EQ(destination, GL_ONE) << "back to add";
  krPopBlendMode();
  glGetIntegerv(GL_BLEND_DST_RGB, &destination);
  EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA) << "normal once empty";
  // A pop from the empty stack keeps the default, with blending enabled.
  krPopBlendMode();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));

  GLint mode = 0;
  krPushTextureMode(KR_TEXTURE_REPLACE);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_REPLACE);
  krPushTextureMode(KR_TEXTURE_DECAL);
  // Goes back to the mode below, replace, and not straight to the default; the next pop empties
  // the stack and gives modulate.
  krPopTextureMode();
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_REPLACE);
  krPopTextureMode();
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_MODULATE);
}

TEST_F(DrawingTest, UnbalancedPushesDoNotLeakIntoTheNextFrame) {
  ASSERT_TRUE(start(480, 320));
  krPushTint(1, 0, 0, 1);
  krPushBlendMode(KR_BLEND_MULTIPLY);
  krPushTextureMode(KR_TEXTURE_REPLACE);
  krEnableTexturing();
  krDrawUnitSquare();

  krInitGraphics();
  expect_color(current_color(), 1, 1, 1, 1);
  krPopTint();
  expect_color(current_color(), 1, 1, 1, 1);  // the stack was emptied
  GLint mode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_MODULATE);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(window->pixel_is(240, 160, kBlack)) << "the frame starts cleared";
  // A multiply mode left over would turn this white square black on the cleared window, and a
  // leftover tint would turn it red.
  krDrawUnitSquare();
  EXPECT_TRUE(window->pixel_is(240, 160, kWhite)) << "white, normal blending";
}

TEST_F(DrawingTest, FrameSetsUpMatricesForWorldAndTextureUnits) {
  ASSERT_TRUE(start(480, 320));
  GLfloat texture[16], projection[16];
  glGetFloatv(GL_TEXTURE_MATRIX, texture);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  // Texture coordinates are given in units of 1/8192, so 8192 spans the whole texture. Elements 0,
  // 5 and 10 are the diagonal of the matrix.
  EXPECT_FLOAT_EQ(texture[0], 1.0f / 8192);
  EXPECT_FLOAT_EQ(texture[5], 1.0f / 8192);
  EXPECT_FLOAT_EQ(texture[10], 1);
  // An orthographic scale is 2 divided by the extent: 2 / 3 for x -1.5..1.5 and 2 / 2 = 1 for y
  // -1..1.
  EXPECT_FLOAT_EQ(projection[0], 2 / 3.0f);
  EXPECT_FLOAT_EQ(projection[5], 1);
  GLint matrix_mode = 0, viewport[4] = {};
  glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(matrix_mode, GL_MODELVIEW);
  EXPECT_EQ(viewport[2], 480);
  EXPECT_EQ(viewport[3], 320);
  GLint depth_func = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
  EXPECT_EQ(depth_func, GL_LEQUAL);
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
}

TEST_F(DrawingTest, PerspectiveShowsThePlaneZeroAsTheViewport) {
  ASSERT_TRUE(start(480, 320));
  krPushPerspective(0.5f, 2, 10, 0, 0);
  krDrawRect(0, 0, 1.5f, 1);
  EXPECT_TRUE(window->pixel_is(242, 162, kWhite));
  EXPECT_TRUE(window->pixel_is(477, 317, kWhite));
  EXPECT_TRUE(window->pixel_is(237, 200, kBlack));
  EXPECT_TRUE(window->pixel_is(300, 157, kBlack));
  // Nearer the eye the same rectangle is drawn larger.
  krPushMatrix();
  krTranslate(0, 0, 1);
  // At plane zero this would cover x 160..240 and y 80..160. Moved one unit towards the eye it
  // doubles to x 80..240 and y 0..160, which takes in (120, 60).
  krDrawRect(-0.5f, -0.5f, 0, 0);
  krPopMatrix();
  EXPECT_TRUE(window->pixel_is(240 - 120, 160 - 100, kWhite)) << "beyond the 2D size, inside the doubled one";
  krPopPerspective();

  GLint depth = 0, mode = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  // Popping the perspective has to leave the modelview matrix selected, or later matrix calls
  // would change the projection.
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  GLfloat modelview[16];
  krGetModelview(modelview);
  EXPECT_FLOAT_EQ(modelview[14], 0) << "the translation was popped";
}

TEST_F(DrawingTest, RenderPassDrawsIntoATargetAndRestoresTheViewport) {
  ASSERT_TRUE(start(480, 320));
  unsigned texture = krGenTexture();
  // Allocates storage without contents; the framebuffer cannot be complete with an attachment that
  // has no size.
  krTexImage(32, 32, nullptr);
  unsigned framebuffer = krGenFramebuffer();
  krBindFramebuffer(framebuffer);
  krFramebufferTexture(texture);
  ASSERT_TRUE(krFramebufferComplete());

  const KRColor red = {1, 0, 0, 1};
  krPushTint(0, 1, 0, 1);
  krPrepareForRendering(0, 0, 32, 32, &red, false, 0, 0, 2, 2);
  EXPECT_FLOAT_EQ(krGetViewPortRightEdge(), 2);
  krDrawRect(0, 0, 1, 2);  // left half, in white: the pass emptied the tint stack
  // Read before krFinishRendering, while the target is still bound. Two units over 32 pixels make
  // 16 pixels per unit, so the rectangle fills columns 0..15 and the rest keeps the red clear.
  EXPECT_TRUE(window->pixel_is(4, 16, kWhite));
  EXPECT_TRUE(window->pixel_is(28, 16, {255, 0, 0}));
  krFinishRendering();
  EXPECT_FLOAT_EQ(krGetViewPortLeftEdge(), -1.5f);
  EXPECT_FLOAT_EQ(krGetViewPortRightEdge(), 1.5f);
  EXPECT_FLOAT_EQ(krGetViewPortTopEdge(), 1);

  // Without a clear colour the old contents stay.
  krPrepareForRendering(0, 0, 32, 32, nullptr, false, 0, 0, 2, 2);
  EXPECT_TRUE(window->pixel_is(4, 16, kWhite));
  EXPECT_TRUE(window->pixel_is(28, 16, {255, 0, 0}));
  krFinishRendering();

  // The next frame draws into the window again.
  krInitGraphics();
  GLint bound = -1;
  // Read before the framebuffer is deleted, because deleting a bound framebuffer makes OpenGL bind
  // 0 by itself.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
  EXPECT_EQ(bound, 0);
  krDeleteFramebuffer(framebuffer);
  krDeleteTexture(texture);
}
