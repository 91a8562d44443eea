// The device layer's screen and framebuffers: framebuffer 0 is the window,
// or, from the first depth test of a frame on a window without a depth
// buffer, an offscreen framebuffer with one, copied to the window at the end
// of that frame.
#include "base/krutil.h"
#include "gfx/krdevice.h"
#include "gfx/kropengl.h"

using namespace krdevice;

// Copies the whole screen's colour between the window (0) and the offscreen
// framebuffer, and leaves both bound to the destination.
static void copy_screen_colour(unsigned from, unsigned to) {
  const Screen& screen = DL.screen;
  KR_GL(glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, to));
  KR_GL(glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, from));
  KR_GL(glBlitFramebufferEXT(0, 0, screen.width, screen.height, 0, 0, screen.width, screen.height,
                             GL_COLOR_BUFFER_BIT, GL_NEAREST));
  KR_GL(glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, to));
  check(HERE);
}

static void delete_offscreen_framebuffer() {
  Screen& screen = DL.screen;
  KR_GL(glDeleteFramebuffersEXT(1, &screen.framebuffer));
  KR_GL(glDeleteRenderbuffersEXT(1, &screen.color));
  KR_GL(glDeleteRenderbuffersEXT(1, &screen.depth));
  check(HERE);
  DL.objects.framebuffers -= 1;
  DL.objects.renderbuffers -= 2;
  screen.framebuffer = screen.color = screen.depth = 0;
  screen.allocated_width = screen.allocated_height = 0;
}

// Made at the first depth test and kept for the frames that test depth
// after it; false, and never tried again, when it cannot be made.
static bool make_offscreen_framebuffer() {
  Screen& screen = DL.screen;
  KR_GL(glGenFramebuffersEXT(1, &screen.framebuffer));
  KR_GL(glGenRenderbuffersEXT(1, &screen.color));
  KR_GL(glGenRenderbuffersEXT(1, &screen.depth));
  DL.objects.framebuffers += 1;
  DL.objects.renderbuffers += 2;
  KR_GL(glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, screen.framebuffer));
  KR_GL(glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, screen.color));
  KR_GL(glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, screen.color));
  KR_GL(glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, screen.depth));
  KR_GL(glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, screen.depth));
  check(HERE);
  krSetScreenFramebufferSize(screen.width, screen.height);
  if (krFramebufferComplete()) return true;
  krLog("Error: no framebuffer with a depth buffer could be made; depth is not tested on the screen");
  KR_GL(glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0));
  delete_offscreen_framebuffer();
  screen.window_lacks_depth = false;
  return false;
}

// A frame that tests depth from its start has only been cleared.
static void repeat_window_clear() {
  const Screen& screen = DL.screen;
  const KRColor& clear = screen.window_clear_color;
  KR_GL(glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, screen.framebuffer));
  KR_GL(glClearColor(clear.r, clear.g, clear.b, clear.a));
  KR_GL(glClear(GL_COLOR_BUFFER_BIT));
  KR_GL(glClearColor(DL.clear_color.r, DL.clear_color.g, DL.clear_color.b, DL.clear_color.a));
  check(HERE);
}

void krdevice::note_draw() {
  if (DL.cache.bound_framebuffer == 0) DL.screen.window_only_cleared = false;
}

// The window's colour drawn so far this frame is carried over; its depth
// need not be: depth is written only while it is tested, and this is the
// frame's first test.
void krdevice::move_screen_offscreen() {
  flush_batch();
  Screen& screen = DL.screen;
  if (screen.framebuffer == 0 && !make_offscreen_framebuffer()) return;
  screen.offscreen = true;
  if (screen.window_only_cleared) {
    repeat_window_clear();
  } else {
    copy_screen_colour(0, screen.framebuffer);
  }
  krClearDepthBeforeTest();
}

// Deleting the bound framebuffer binds the window, which the cache's 0 then names.
void krReleaseScreen() {
  Screen& screen = DL.screen;
  if (screen.framebuffer == 0) return;
  flush_batch();
  delete_offscreen_framebuffer();
  screen.offscreen = false;
}

// New storage has undefined contents; the frame's clear comes next.
void krSetScreenFramebufferSize(int width, int height) {
  Screen& screen = DL.screen;
  screen.width = width;
  screen.height = height;
  if (screen.framebuffer == 0 || (screen.allocated_width == width && screen.allocated_height == height)) return;
  flush_batch();
  KR_GL(glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, screen.color));
  KR_GL(glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGB8, width, height));
  KR_GL(glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, screen.depth));
  KR_GL(glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height));
  KR_GL(glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0));
  check(HERE);
  screen.allocated_width = width;
  screen.allocated_height = height;
}

void krPresentScreen() {
  flush_batch();
  Screen& screen = DL.screen;
  // The next frame starts on the window, with what this one left there.
  screen.window_only_cleared = false;
  if (!screen.offscreen) return;
  screen.offscreen = false;
  copy_screen_colour(screen.framebuffer, 0);
  KR_GL(glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gl_framebuffer(DL.cache.bound_framebuffer)));
  check(HERE);
}

bool krFramebuffersAvailable() { return GLEW_EXT_framebuffer_object != GL_FALSE; }

unsigned krGenFramebuffer() {
  GLuint framebuffer = 0;
  KR_GL_CHECKED(glGenFramebuffersEXT(1, &framebuffer));
  if (framebuffer != 0) ++DL.objects.framebuffers;
  return framebuffer;
}

void krDeleteFramebuffer(unsigned framebuffer) {
  if (framebuffer != 0 && framebuffer == DL.cache.bound_framebuffer) krBindFramebuffer(0);
  KR_GL_CHECKED(glDeleteFramebuffersEXT(1, &framebuffer));
  if (framebuffer != 0) --DL.objects.framebuffers;
}

void krFramebufferTexture(unsigned texture) {
  KR_GL_CHECKED(glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0));
}

bool krFramebufferComplete() {
  return KR_GL(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT)) == GL_FRAMEBUFFER_COMPLETE_EXT;
}
