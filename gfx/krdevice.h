// The device layer's shared state and its one way of calling OpenGL, for
// the files of gfx/ that make the layer up: kropengl.cpp (the state cache,
// textures, arrays and draws), krglmatrices.cpp (matrix tracking),
// krglbatch.cpp (the batch and its flush), krglscreen.cpp (the screen and
// framebuffers), krgllights.cpp (lights and materials) and krglprogram.cpp
// (GLSL programs and the texture units above 0). Nothing outside
// gfx/ includes it.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <GL/glew.h>

#include "gfx/krbatch.h"
#include "gfx/krmatrix.h"
#include "gfx/kropengl.h"

namespace krdevice {

// An array pointer as OpenGL holds it: it captures the buffer bound when set.
struct ArrayPointer {
  bool known = false;
  unsigned buffer = 0;
  int components = 0;
  int type = 0;
  int stride = 0;
  const void* pointer = nullptr;

  bool same(unsigned b, int c, int t, int s, const void* p) const {
    return known && buffer == b && components == c && type == t && stride == s && pointer == p;
  }
};

// What OpenGL is known to be set to; meaningless before krInitGLState.
struct Cache {
  bool texturing = false;
  bool texture_coord_arrays = false;
  KRBlendMode blend_mode = KR_BLEND_NORMAL;
  KRTextureMode texture_mode = KRTextureMode(0);
  bool depth_test = false;
  bool depth_mask = false;
  bool dither = false;
  bool alpha_test = false;
  bool stencil_test = false;
  bool vertex_arrays = false;
  bool index_arrays = false;
  bool color_arrays = false;
  bool normal_arrays = false;
  bool fog = false;
  bool lighting = false;
  bool cull_face = false;
  GLenum cull_side = 0;  // unknown until the first culled draw
  unsigned bound_texture = 0;
  unsigned bound_framebuffer = 0;
  unsigned bound_vertbuffer = 0;
  ArrayPointer vertex_pointer, color_pointer, texcoord_pointer, normal_pointer;
};

// Framebuffer 0, the screen: the window itself, or, from the first depth
// test of a frame on a window that has no depth buffer, an offscreen
// framebuffer that has one, copied to the window at the end of that frame.
// The window is opened without depth because software rasterizers fill
// upright rectangles on a fast path only into a framebuffer without depth;
// frames that test no depth draw straight into it.
struct Screen {
  bool window_lacks_depth = false;  // and the offscreen framebuffer has not failed
  bool offscreen = false;           // this frame is drawn offscreen
  // Nothing but a clear has reached the window this frame, the last to this
  // colour: moving offscreen then clears instead of copying.
  bool window_only_cleared = false;
  KRColor window_clear_color = {0, 0, 0, 0};
  unsigned framebuffer = 0;         // the offscreen framebuffer, once made
  unsigned color = 0, depth = 0;    // its renderbuffers
  int width = 0, height = 0;        // the window's size in pixels
  int allocated_width = 0, allocated_height = 0;
};

// What the projection matrix is known to be: the identity, an orthographic
// projection made from it, or something else.
struct Projection {
  enum Kind { kIdentity, kOrtho, kOther } kind = kIdentity;
  float left = 0, right = 0, bottom = 0, top = 0, near = 0, far = 0;
};

struct CallSite {
  const char* file;
  int line;
  const char* operation;
};

// The modelview stack lives here, not in OpenGL; the matrix OpenGL holds is
// brought up to date only before something draws with it.
struct Modelview {
  // As deep as OpenGL's own modelview stack is guaranteed to be.
  static constexpr size_t kMaxDepth = 32;
  std::vector<KRMatrix> stack{KRMatrix::identity()};  // top at the back
  KRMatrix loaded = KRMatrix::identity();             // what OpenGL holds
  bool loaded_known = false;
};

struct State {
  Cache cache;
  KRMatrixMode matrix_mode = KR_MATRIX_MODELVIEW;
  Modelview modelview;
  std::vector<Projection> projection{Projection{}};  // OpenGL's stack, top at the back
  size_t max_projection_depth = 2;
  int viewport_width = 1, viewport_height = 1;
  KRColor color = {1, 1, 1, 1};  // the last krColor, which batched vertices carry
  KRColor clear_color = {0, 0, 0, 0};
  bool batching = krBatchingFromEnvironment();
  KRBatch batch;
  bool ready = false;  // krInitGLState has run
  // The framebuffer whose depth buffer krClearDepthBeforeTest left to clear.
  bool depth_clear_pending = false;
  unsigned depth_clear_framebuffer = 0;
  Screen screen;
  int max_lights = 0;
  unsigned long calls = 0;
  KRDrawCounts counts;
  KRGLObjectCounts objects;
  KRGLTrace trace = nullptr;
  // The call sites whose OpenGL error has been logged since krInitGLState:
  // one that fails every frame is told once.
  std::set<std::pair<std::string, int>> reported;
};

extern State DL;


// Counts and traces a call about to be issued.
void record(const char* call);
// Logs a GL error raised at the site, if any.
void check(CallSite site);
void report(CallSite site);

// Draws what the batch holds, in the state it was collected in. The test
// is inline: most calls find the batch empty.
void draw_batch();
inline void flush_batch() {
  if (!DL.batch.empty() && !DL.batch.flushing) draw_batch();
}

inline KRMatrix& modelview_top() { return DL.modelview.stack.back(); }
inline Projection& projection_top() { return DL.projection.back(); }
// Loads the CPU modelview into OpenGL for a draw that uses it.
void load_modelview(const KRMatrix& matrix);
void load_current_modelview();

// What OpenGL binds for the framebuffer the cache names.
unsigned gl_framebuffer(unsigned framebuffer);
// The screen moves to an offscreen framebuffer with depth at a frame's first
// depth test.
void move_screen_offscreen();
// Called before each draw: the window then holds more than a clear.
void note_draw();

// GLSL programs (krglprogram.cpp): the program in use follows texturing,
// a new context has none, and a deleted texture leaves every unit.
void program_sees_texturing(bool on);
void reset_programs();
void forget_texture_on_units(unsigned texture);

}  // namespace krdevice

#define KR_GL_TEXT(text, call) (krdevice::record(text), call)
#define KR_GL(call) KR_GL_TEXT(#call, call)
#define HERE (krdevice::CallSite{__FILE__, __LINE__, __func__})

// Every call that changes drawing state first draws what the batch holds,
// in the state it was collected in: through KR_GL_CHECKED or KR_CACHED, or
// after an explicit flush_batch(). These calls alone may skip the flush,
// each for the reason given, and are written KR_GL_KEEPS_BATCH:
//   glColor4f (krColor)             batched vertices carry their own colour
//   glEnable/glDisable(GL_LIGHTi),  lights and materials reach only lit draws,
//   glLight*, glMaterial*           and the batch takes none (batch_accepts)
//   glMatrixMode, glLoadMatrixf     the flush loads its own modelview before
//   (load_modelview)                it draws
//   glCreateShader, glShaderSource, programs are compiled, linked and deleted
//   glCompileShader, glCreateProgram, apart from drawing: a program in use
//   glAttachShader, glLinkProgram,  is put out of use (krUseProgram, which
//   glDeleteShader, glDeleteProgram flushes) before it is deleted
// Plain KR_GL is left for queries, the start state (which empties the batch)
// and the batch's own calls inside the flush.
#define KR_GL_KEEPS_BATCH(call) KR_GL(call)

// Issues the call and checks it.
#define KR_GL_CHECKED(call)     \
  do {                          \
    krdevice::flush_batch();    \
    KR_GL_TEXT(#call, call);    \
    krdevice::check(HERE);      \
  } while (0)

// Skips the call when the cache entry already holds the value; otherwise
// calls, stores (even if the call failed) and checks.
#define KR_CACHED(entry, value, call)         \
  do {                                        \
    if (krdevice::DL.cache.entry != (value)) { \
      krdevice::flush_batch();                \
      KR_GL_TEXT(#call, call);                \
      krdevice::DL.cache.entry = (value);     \
      krdevice::check(HERE);                  \
    }                                         \
  } while (0)
