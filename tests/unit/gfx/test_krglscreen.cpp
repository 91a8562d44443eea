// The screen on a window without a depth buffer, as the game's window is:
// a frame that tests depth moves offscreen at its first test and is copied
// to the window at its end; a frame that tests none draws into the window.
#include <gtest/gtest.h>

#include "gfx/kropengl.h"
#include "support/gl_trace.h"
#include "support/gl_window.h"

namespace {
constexpr int kSize = 64;

class ScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    krInitGLState();
    krEnableVertexArrays();
  }

  // The window's back buffer, whatever the device layer has bound.
  Pixel window_pixel(int x, int y) const {
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &read);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
    glReadBuffer(GL_BACK);
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, static_cast<GLuint>(read));
    return {rgba[0], rgba[1], rgba[2]};
  }

  static void begin_frame(float r, float g, float b) {
    krSetScreenFramebufferSize(kSize, kSize);
    krClearColor(r, g, b, 1);
    krClear(true, false);
    krClearDepthBeforeTest();
  }

  // A rectangle in device coordinates at depth z.
  static void fill(float left, float right, float z, const Pixel& colour) {
    const float points[] = {left, -1, z, right, -1, z, right, 1, z, left, 1, z};
    krColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1);
    krVertexPointer(3, KR_VERT_FLOAT, 0, points);
    krDrawArrays(KR_DRAW_TRIANGLE_FAN, 0, 4);
  }

  static GLint bound_framebuffer() {
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    return framebuffer;
  }

  GLWindow window{kSize, kSize, 0};
  GLTrace trace;
};
}  // namespace

TEST_F(ScreenTest, OnlyAFrameThatTestsDepthIsDrawnOffscreen) {
  // Drawn in 2D, then depth tested: the left half stays, the near right
  // quarter hides the far one drawn after it.
  begin_frame(1, 0, 0);
  fill(-1, 0, 0, kGreen);
  EXPECT_EQ(bound_framebuffer(), 0);
  krEnableDepthTest();
  const GLint offscreen = bound_framebuffer();
  EXPECT_NE(offscreen, 0) << "the first depth test moves the screen offscreen";
  fill(0.5f, 1, -0.5f, kBlue);
  fill(0.5f, 1, 0.5f, kWhite);
  krDisableDepthTest();
  krPresentScreen();
  EXPECT_EQ(bound_framebuffer(), 0);
  EXPECT_TRUE(near(window_pixel(10, 30), kGreen));
  EXPECT_TRUE(near(window_pixel(40, 30), kRed));
  EXPECT_TRUE(near(window_pixel(60, 30), kBlue)) << "depth was tested";

  trace.clear();
  begin_frame(0, 0, 1);
  fill(-1, 0, 0, kWhite);
  EXPECT_EQ(bound_framebuffer(), 0) << "the next 2D frame draws into the window";
  krPresentScreen();
  EXPECT_EQ(trace.count("glBindFramebufferEXT("), 0);
  EXPECT_EQ(trace.count("glBlitFramebufferEXT("), 0) << "nothing is copied";
  EXPECT_TRUE(near(window_pixel(10, 30), kWhite));
  EXPECT_TRUE(near(window_pixel(60, 30), kBlue));

  // The framebuffer is kept, and its depth is cleared for the new frame:
  // the far quad is not hidden by the last 3D frame's near one. The window
  // was only cleared, so the move clears instead of copying, to the colour
  // of that clear, not the one set after it.
  trace.clear();
  begin_frame(0, 0, 0);
  krClearColor(1, 1, 1, 1);
  krEnableDepthTest();
  EXPECT_EQ(bound_framebuffer(), offscreen);
  EXPECT_EQ(trace.count("glGenFramebuffersEXT("), 0);
  EXPECT_EQ(trace.count("glBlitFramebufferEXT("), 0);
  fill(0.5f, 1, 0.5f, kWhite);
  krDisableDepthTest();
  krPresentScreen();
  EXPECT_TRUE(near(window_pixel(60, 30), kWhite));
  EXPECT_TRUE(near(window_pixel(10, 30), kBlack)) << "the frame's own clear";
  krClear(true, false);
  EXPECT_TRUE(near(window_pixel(10, 30), kWhite)) << "the clear colour set last is in effect";
}

TEST_F(ScreenTest, AFrameNotClearedCarriesTheWindowOffscreen) {
  begin_frame(0, 1, 0);
  krPresentScreen();
  // The next frame is not cleared: the window's picture is carried over.
  krSetScreenFramebufferSize(kSize, kSize);
  trace.clear();
  krEnableDepthTest();
  EXPECT_EQ(trace.count("glBlitFramebufferEXT("), 1);
  krDisableDepthTest();
  krPresentScreen();
  EXPECT_TRUE(near(window_pixel(30, 30), kGreen));
}

TEST_F(ScreenTest, ADepthTestInAnotherFramebufferLeavesTheScreenOnTheWindow) {
  begin_frame(1, 0, 0);
  unsigned framebuffer = krGenFramebuffer();
  krBindFramebuffer(framebuffer);
  krEnableDepthTest();
  krDisableDepthTest();
  krBindFramebuffer(0);
  EXPECT_EQ(bound_framebuffer(), 0);
  fill(-1, 1, 0, kGreen);
  trace.clear();
  krPresentScreen();
  EXPECT_EQ(trace.count("glBlitFramebufferEXT("), 0);
  EXPECT_TRUE(near(window_pixel(30, 30), kGreen));
  krDeleteFramebuffer(framebuffer);
}
