// The graphics device layer over fixed-function OpenGL 1.5 plus the EXT
// framebuffer objects (entry points above 1.1 come from GLEW). Depends only
// on the log. Every GL call is written as KR_GL(...), the one place where
// calls are counted and traced.
#include "gfx/kropengl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <GL/glew.h>

#include "base/krutil.h"
#include "gfx/krbatch.h"
#include "gfx/krmatrix.h"

// The engine's names for GL values, written out in gfx/krtypes.h.
static_assert(KR_TEXTURE_MODULATE == GL_MODULATE);
static_assert(KR_TEXTURE_ADD == GL_ADD);
static_assert(KR_TEXTURE_DECAL == GL_DECAL);
static_assert(KR_TEXTURE_BLEND == GL_BLEND);
static_assert(KR_TEXTURE_REPLACE == GL_REPLACE);
static_assert(KR_FILTER_LINEAR == GL_LINEAR);
static_assert(KR_FILTER_NEAREST == GL_NEAREST);
static_assert(KR_DRAW_POINTS == GL_POINTS);
static_assert(KR_DRAW_LINES == GL_LINES);
static_assert(KR_DRAW_LINE_STRIP == GL_LINE_STRIP);
static_assert(KR_DRAW_TRIANGLES == GL_TRIANGLES);
static_assert(KR_DRAW_TRIANGLE_STRIP == GL_TRIANGLE_STRIP);
static_assert(KR_DRAW_TRIANGLE_FAN == GL_TRIANGLE_FAN);
static_assert(KR_VERT_BYTE == GL_BYTE);
static_assert(KR_VERT_UNSIGNED_BYTE == GL_UNSIGNED_BYTE);
static_assert(KR_VERT_SHORT == GL_SHORT);
static_assert(KR_VERT_FLOAT == GL_FLOAT);
static_assert(KR_MATRIX_MODELVIEW == GL_MODELVIEW);
static_assert(KR_MATRIX_PROJECTION == GL_PROJECTION);
static_assert(KR_MATRIX_TEXTURE == GL_TEXTURE);
static_assert(KR_DEPTH_LEQUAL == GL_LEQUAL);
static_assert(KR_FOG_LINEAR == GL_LINEAR);

namespace {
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

// Framebuffer 0, the screen: the window itself, or, once depth is tested on
// a window that has no depth buffer, an offscreen framebuffer that has one,
// copied to the window at the end of each frame. The window is opened
// without depth because software rasterizers fill upright rectangles on a
// fast path only into a framebuffer without depth; 2D frames never need it.
struct Screen {
  bool offscreen_on_depth_test = false;  // the window has no depth buffer
  unsigned framebuffer = 0;       // 0 while the screen is the window
  unsigned color = 0, depth = 0;  // the offscreen framebuffer's renderbuffers
  int width = 0, height = 0;      // the window's size in pixels
  int allocated_width = 0, allocated_height = 0;
};

// What the projection matrix is known to be: the identity, an orthographic
// projection made from it, or something else.
struct Projection {
  enum Kind { kIdentity, kOrtho, kOther } kind = kIdentity;
  float left = 0, right = 0, bottom = 0, top = 0, near = 0, far = 0;
};

struct CallSite {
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
}  // namespace

static struct {
  Cache cache;
  KRMatrixMode matrix_mode = KR_MATRIX_MODELVIEW;
  Modelview modelview;
  std::vector<Projection> projection{Projection{}};  // OpenGL's stack, top at the back
  size_t max_projection_depth = 2;
  int viewport_width = 1, viewport_height = 1;
  KRColor color = {1, 1, 1, 1};  // the last krColor, which batched vertices carry
  bool batching = krBatchingFromEnvironment();
  KRBatch batch;
  bool ready = false;  // krInitGLState has run
  // The framebuffer whose depth buffer krClearDepthBeforeTest left to clear.
  bool depth_clear_pending = false;
  unsigned depth_clear_framebuffer = 0;
  Screen screen;
  int max_lights = 0;
  unsigned long calls = 0;
  KRGLTrace trace = nullptr;
} DL;

static void record(const char* call) {
  ++DL.calls;
  if (DL.trace) DL.trace(call);
}

void krSetGLTrace(KRGLTrace trace) { DL.trace = trace; }
bool krGLReady() { return DL.ready; }
unsigned long krGLCallCount() { return DL.calls; }

#define KR_GL_TEXT(text, call) (record(text), call)
#define KR_GL(call) KR_GL_TEXT(#call, call)
#define HERE (CallSite{__LINE__, __func__})

static const char* file_name() {
  const char* slash = strrchr(__FILE__, '/');
  return slash ? slash + 1 : __FILE__;
}

static void report(CallSite site) { krLog("OpenGL error at %s:%d %s", file_name(), site.line, site.operation); }

static void check(CallSite site) {
  if (KR_GL(glGetError()) != GL_NO_ERROR) report(site);
}

static void flush_batch();

// Every call that reaches OpenGL, the colour and the batch's own calls
// aside, first draws what the batch holds, in the state it was collected in.

// Issues the call and checks it.
#define KR_GL_CHECKED(call)  \
  do {                       \
    flush_batch();           \
    KR_GL_TEXT(#call, call); \
    check(HERE);             \
  } while (0)

// Skips the call when the cache entry already holds the value; otherwise
// calls, stores (even if the call failed) and checks.
#define KR_CACHED(entry, value, call) \
  do {                                \
    if (DL.cache.entry != (value)) {  \
      flush_batch();                  \
      KR_GL_TEXT(#call, call);        \
      DL.cache.entry = (value);       \
      check(HERE);                    \
    }                                 \
  } while (0)

// --- start state ---

void krInitGLState() {
  KR_GL(glDisable(GL_TEXTURE_2D));
  KR_GL(glDisableClientState(GL_TEXTURE_COORD_ARRAY));
  KR_GL(glDisable(GL_BLEND));
  KR_GL(glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE));
  KR_GL(glDisable(GL_DEPTH_TEST));
  KR_GL(glDepthMask(GL_TRUE));
  KR_GL(glDisable(GL_DITHER));
  KR_GL(glDisable(GL_ALPHA_TEST));
  KR_GL(glDisable(GL_STENCIL_TEST));
  KR_GL(glDisableClientState(GL_VERTEX_ARRAY));
  KR_GL(glDisableClientState(GL_INDEX_ARRAY));
  KR_GL(glDisableClientState(GL_COLOR_ARRAY));
  KR_GL(glDisableClientState(GL_NORMAL_ARRAY));
  KR_GL(glDisable(GL_FOG));
  KR_GL(glDisable(GL_LIGHTING));
  KR_GL(glDisable(GL_CULL_FACE));
  KR_GL(glFrontFace(GL_CCW));
  KR_GL(glEnable(GL_NORMALIZE));
  KR_GL(glBindTexture(GL_TEXTURE_2D, 0));
  KR_GL(glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0));
  KR_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));

  DL.batch.clear();
  DL.matrix_mode = KR_MATRIX_MODELVIEW;
  DL.modelview = Modelview{};
  DL.projection.assign(1, Projection{});
  DL.color = {1, 1, 1, 1};
  DL.depth_clear_pending = false;
  DL.ready = true;

  // Whatever the old context had went with it.
  const int width = DL.screen.width, height = DL.screen.height;
  DL.screen = Screen{};
  DL.screen.width = width;
  DL.screen.height = height;
  GLint depth_bits = 0;
  KR_GL(glGetIntegerv(GL_DEPTH_BITS, &depth_bits));
  DL.screen.offscreen_on_depth_test = depth_bits == 0;

  Cache start;
  start.blend_mode = KR_BLEND_OFF;
  start.texture_mode = KR_TEXTURE_MODULATE;
  start.depth_mask = true;
  DL.cache = start;

  GLint max_lights = 0, max_projection_depth = 0;
  KR_GL(glGetIntegerv(GL_MAX_LIGHTS, &max_lights));
  KR_GL(glGetIntegerv(GL_MAX_PROJECTION_STACK_DEPTH, &max_projection_depth));
  DL.max_lights = max_lights;
  DL.max_projection_depth = static_cast<size_t>(max_projection_depth);
  check(HERE);
}

// --- cached switches ---

void krEnableTexturing() { KR_CACHED(texturing, true, glEnable(GL_TEXTURE_2D)); }
void krDisableTexturing() { KR_CACHED(texturing, false, glDisable(GL_TEXTURE_2D)); }
void krEnableTextureCoordArrays() {
  KR_CACHED(texture_coord_arrays, true, glEnableClientState(GL_TEXTURE_COORD_ARRAY));
}
void krDisableTextureCoordArrays() {
  KR_CACHED(texture_coord_arrays, false, glDisableClientState(GL_TEXTURE_COORD_ARRAY));
}
static void move_screen_offscreen();

void krEnableDepthTest() {
  if (DL.cache.bound_framebuffer == 0 && DL.screen.offscreen_on_depth_test) move_screen_offscreen();
  if (DL.depth_clear_pending && DL.depth_clear_framebuffer == DL.cache.bound_framebuffer) {
    // A clear writes depth only through an open mask.
    bool mask = DL.cache.depth_mask;
    krEnableDepthMask();
    krClear(false, true);
    if (!mask) krDisableDepthMask();
  }
  KR_CACHED(depth_test, true, glEnable(GL_DEPTH_TEST));
}
void krDisableDepthTest() { KR_CACHED(depth_test, false, glDisable(GL_DEPTH_TEST)); }
void krEnableDepthMask() { KR_CACHED(depth_mask, true, glDepthMask(GL_TRUE)); }
void krDisableDepthMask() { KR_CACHED(depth_mask, false, glDepthMask(GL_FALSE)); }
void krEnableDither() { KR_CACHED(dither, true, glEnable(GL_DITHER)); }
void krDisableDither() { KR_CACHED(dither, false, glDisable(GL_DITHER)); }
void krEnableAlphaTest() { KR_CACHED(alpha_test, true, glEnable(GL_ALPHA_TEST)); }
void krDisableAlphaTest() { KR_CACHED(alpha_test, false, glDisable(GL_ALPHA_TEST)); }
void krEnableStencilTest() { KR_CACHED(stencil_test, true, glEnable(GL_STENCIL_TEST)); }
void krDisableStencilTest() { KR_CACHED(stencil_test, false, glDisable(GL_STENCIL_TEST)); }
void krEnableVertexArrays() { KR_CACHED(vertex_arrays, true, glEnableClientState(GL_VERTEX_ARRAY)); }
void krDisableVertexArrays() { KR_CACHED(vertex_arrays, false, glDisableClientState(GL_VERTEX_ARRAY)); }
void krEnableIndexArrays() { KR_CACHED(index_arrays, true, glEnableClientState(GL_INDEX_ARRAY)); }
void krDisableIndexArrays() { KR_CACHED(index_arrays, false, glDisableClientState(GL_INDEX_ARRAY)); }
void krEnableColorArrays() { KR_CACHED(color_arrays, true, glEnableClientState(GL_COLOR_ARRAY)); }
void krDisableColorArrays() { KR_CACHED(color_arrays, false, glDisableClientState(GL_COLOR_ARRAY)); }
void krEnableNormalArrays() { KR_CACHED(normal_arrays, true, glEnableClientState(GL_NORMAL_ARRAY)); }
void krDisableNormalArrays() { KR_CACHED(normal_arrays, false, glDisableClientState(GL_NORMAL_ARRAY)); }
void krEnableFog() { KR_CACHED(fog, true, glEnable(GL_FOG)); }
void krDisableFog() { KR_CACHED(fog, false, glDisable(GL_FOG)); }
void krEnableLighting() { KR_CACHED(lighting, true, glEnable(GL_LIGHTING)); }
void krDisableLighting() { KR_CACHED(lighting, false, glDisable(GL_LIGHTING)); }

// --- cached modes and bindings ---

void krTextureMode(KRTextureMode mode) {
  KR_CACHED(texture_mode, mode, glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode));
}

void krBindTexture(unsigned texture) { KR_CACHED(bound_texture, texture, glBindTexture(GL_TEXTURE_2D, texture)); }
void krBindVertBuffer(unsigned buffer) { KR_CACHED(bound_vertbuffer, buffer, glBindBuffer(GL_ARRAY_BUFFER, buffer)); }
// What OpenGL binds for the framebuffer the cache names.
static unsigned gl_framebuffer(unsigned framebuffer) { return framebuffer == 0 ? DL.screen.framebuffer : framebuffer; }

void krBindFramebuffer(unsigned framebuffer) {
  KR_CACHED(bound_framebuffer, framebuffer, glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gl_framebuffer(framebuffer)));
}

unsigned krBoundFramebuffer() { return DL.cache.bound_framebuffer; }

namespace {
struct BlendSetup {
  GLenum equation, source, destination;
};
}  // namespace

// Indexed by KRBlendMode; KR_BLEND_OFF and above only switch blending off.
static const BlendSetup blend_setups[] = {
    {GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},   // normal
    {GL_FUNC_SUBTRACT, GL_ONE, GL_ONE},                    // invert
    {GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE},                   // add
    {GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE},      // subtract
    {GL_FUNC_ADD, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},   // color
    {GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO},                  // multiply
};
static_assert(sizeof blend_setups / sizeof blend_setups[0] == KR_BLEND_OFF, "one row per blended mode");

void krBlendMode(KRBlendMode mode) {
  if (DL.cache.blend_mode == mode) return;
  flush_batch();
  int row = mode;
  if (row >= 0 && row < KR_BLEND_OFF) {
    const BlendSetup& setup = blend_setups[row];
    KR_GL(glEnable(GL_BLEND));
    KR_GL(glBlendEquation(setup.equation));
    KR_GL(glBlendFunc(setup.source, setup.destination));
  } else if (mode == KR_BLEND_OFF) {
    KR_GL(glDisable(GL_BLEND));
  }
  DL.cache.blend_mode = mode;
  check(HERE);
}

// --- textures ---

void krTextureMagFilter(KRTextureFilter filter) {
  KR_GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter));
}

void krTextureMinFilter(KRTextureFilter filter) {
  KR_GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter));
}

void krTextureClampToEdge() {
  KR_GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
  KR_GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
}

unsigned krGenTexture() {
  GLuint texture = 0;
  KR_GL(glGenTextures(1, &texture));
  krBindTexture(texture);
  KR_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0));
  KR_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
  KR_GL(glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE));
  check(HERE);
  return texture;
}

void krDeleteTexture(unsigned texture) {
  if (texture != 0 && texture == DL.cache.bound_texture) krBindTexture(0);
  KR_GL_CHECKED(glDeleteTextures(1, &texture));
}

void krTexImage(int width, int height, const void* pixels) {
  KR_GL_CHECKED(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA,
                             GL_UNSIGNED_INT_8_8_8_8_REV, pixels));
}

void krTexSubImage(int x, int y, int width, int height, const void* pixels) {
  KR_GL_CHECKED(glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels));
}

int krMaxTextureSize() {
  GLint size = 0;
  KR_GL_CHECKED(glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size));
  return size;
}

// --- depth, fog, clearing, colour ---

void krDepthFunc(KRDepthFunc func) { KR_GL_CHECKED(glDepthFunc(func)); }

void krFogColor(float r, float g, float b) {
  const GLfloat color[] = {r, g, b, 1};
  KR_GL_CHECKED(glFogfv(GL_FOG_COLOR, color));
}

void krFogStart(float distance) { KR_GL_CHECKED(glFogf(GL_FOG_START, distance)); }
void krFogEnd(float distance) { KR_GL_CHECKED(glFogf(GL_FOG_END, distance)); }
void krFogMode(KRFogMode mode) { KR_GL_CHECKED(glFogf(GL_FOG_MODE, static_cast<GLfloat>(mode))); }
void krClearColor(float r, float g, float b, float a) { KR_GL_CHECKED(glClearColor(r, g, b, a)); }

void krClear(bool color, bool depth) {
  GLbitfield mask = (color ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0);
  if (depth && DL.depth_clear_framebuffer == DL.cache.bound_framebuffer) DL.depth_clear_pending = false;
  KR_GL_CHECKED(glClear(mask));
}

void krClearDepthBeforeTest() {
  DL.depth_clear_pending = true;
  DL.depth_clear_framebuffer = DL.cache.bound_framebuffer;
}

// The colour changes nothing the batch holds: each vertex carries its own.
void krColor(float r, float g, float b, float a) {
  DL.color = {r, g, b, a};
  KR_GL(glColor4f(r, g, b, a));
  check(HERE);
}

// --- lights and materials ---

static void load_current_modelview();

static bool valid_light(int index) { return index >= 0 && index < DL.max_lights; }

void krEnableLight(int index) {
  if (index >= DL.max_lights) krLog("Warning: too many lights (max %d)", DL.max_lights);
  if (!valid_light(index)) return;
  KR_GL(glEnable(GL_LIGHT0 + index));
}

void krDisableLight(int index) {
  if (valid_light(index)) KR_GL(glDisable(GL_LIGHT0 + index));
}

static void light_color(int index, GLenum which, float r, float g, float b) {
  const GLfloat color[] = {r, g, b, 1};
  if (valid_light(index)) KR_GL(glLightfv(GL_LIGHT0 + index, which, color));
}

void krLightAmbient(int index, float r, float g, float b) { light_color(index, GL_AMBIENT, r, g, b); }
void krLightDiffuse(int index, float r, float g, float b) { light_color(index, GL_DIFFUSE, r, g, b); }
void krLightSpecular(int index, float r, float g, float b) { light_color(index, GL_SPECULAR, r, g, b); }

// OpenGL takes the position through the modelview matrix in effect.
void krLightPosition(int index, float x, float y, float z, float w) {
  const GLfloat position[] = {x, y, z, w};
  if (!valid_light(index)) return;
  load_current_modelview();
  KR_GL(glLightfv(GL_LIGHT0 + index, GL_POSITION, position));
}

void krLightAttenuation(int index, float quadratic, float linear, float constant) {
  if (!valid_light(index)) return;
  GLenum light = GL_LIGHT0 + index;
  KR_GL(glLightf(light, GL_CONSTANT_ATTENUATION, constant));
  KR_GL(glLightf(light, GL_LINEAR_ATTENUATION, linear));
  KR_GL(glLightf(light, GL_QUADRATIC_ATTENUATION, quadratic));
}

void krMaterialShininess(float shininess) { KR_GL(glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess)); }

static void material_color(GLenum which, float r, float g, float b, float a) {
  const GLfloat color[] = {r, g, b, a};
  KR_GL(glMaterialfv(GL_FRONT_AND_BACK, which, color));
}

void krMaterialAmbient(float r, float g, float b) { material_color(GL_AMBIENT, r, g, b, 1); }
void krMaterialSpecular(float r, float g, float b) { material_color(GL_SPECULAR, r, g, b, 1); }
void krMaterialEmission(float r, float g, float b) { material_color(GL_EMISSION, r, g, b, 1); }
void krMaterialDiffuse(float r, float g, float b, float a) { material_color(GL_DIFFUSE, r, g, b, a); }

void krCullFace(KRCullMode mode) {
  switch (mode) {
    case KR_CULL_BACK:
    case KR_CULL_FRONT: {
      const GLenum side = mode == KR_CULL_BACK ? GL_BACK : GL_FRONT;
      KR_CACHED(cull_face, true, glEnable(GL_CULL_FACE));
      KR_CACHED(cull_side, side, glCullFace(side));
      break;
    }
    case KR_CULL_OFF:
      KR_CACHED(cull_face, false, glDisable(GL_CULL_FACE));
      break;
  }
}

// --- matrices and viewport ---

static bool on_modelview() { return DL.matrix_mode == KR_MATRIX_MODELVIEW; }
static KRMatrix& modelview_top() { return DL.modelview.stack.back(); }

// Loads the CPU modelview into OpenGL for a draw that uses it.
static void load_modelview(const KRMatrix& matrix) {
  Modelview& modelview = DL.modelview;
  if (modelview.loaded_known && modelview.loaded == matrix) return;
  if (!on_modelview()) KR_GL(glMatrixMode(GL_MODELVIEW));
  KR_GL(glLoadMatrixf(matrix.m));
  if (!on_modelview()) KR_GL(glMatrixMode(DL.matrix_mode));
  modelview.loaded = matrix;
  modelview.loaded_known = true;
  check(HERE);
}

static void load_current_modelview() { load_modelview(modelview_top()); }

void krMatrixMode(KRMatrixMode mode) {
  DL.matrix_mode = mode;
  KR_GL_CHECKED(glMatrixMode(mode));
}

// The projection is followed only as far as batched quads need it: whether
// it is an orthographic projection and of what.
static bool on_projection() { return DL.matrix_mode == KR_MATRIX_PROJECTION; }
static Projection& projection_top() { return DL.projection.back(); }
static void projection_becomes_other() {
  if (on_projection()) projection_top().kind = Projection::kOther;
}

// A push beyond the depth, or a pop of the last matrix, is refused and
// reported as OpenGL reports it for its own stacks.
void krPushMatrix() {
  // As OpenGL, which refuses a push beyond its depth.
  if (on_projection() && DL.projection.size() < DL.max_projection_depth) DL.projection.push_back(projection_top());
  if (!on_modelview()) {
    KR_GL_CHECKED(glPushMatrix());
  } else if (DL.modelview.stack.size() < Modelview::kMaxDepth) {
    DL.modelview.stack.push_back(modelview_top());
  } else {
    report(HERE);
  }
}

void krPopMatrix() {
  if (on_projection() && DL.projection.size() > 1) DL.projection.pop_back();
  if (!on_modelview()) {
    KR_GL_CHECKED(glPopMatrix());
  } else if (DL.modelview.stack.size() > 1) {
    DL.modelview.stack.pop_back();
  } else {
    report(HERE);
  }
}

void krLoadIdentity() {
  if (on_modelview()) {
    modelview_top() = KRMatrix::identity();
  } else {
    if (on_projection()) projection_top() = Projection{};
    KR_GL_CHECKED(glLoadIdentity());
  }
}

void krMultMatrix(const float* matrix) {
  if (on_modelview()) {
    modelview_top().multiply(matrix);
  } else {
    projection_becomes_other();
    KR_GL_CHECKED(glMultMatrixf(matrix));
  }
}

void krOrtho(float left, float right, float bottom, float top, float near, float far) {
  if (on_modelview()) {
    modelview_top().ortho(left, right, bottom, top, near, far);
  } else if (on_projection() && projection_top().kind == Projection::kIdentity) {
    projection_top() = Projection{Projection::kOrtho, left, right, bottom, top, near, far};
    KR_GL_CHECKED(glOrtho(left, right, bottom, top, near, far));
  } else {
    projection_becomes_other();
    KR_GL_CHECKED(glOrtho(left, right, bottom, top, near, far));
  }
}

void krFrustum(float left, float right, float bottom, float top, float near, float far) {
  if (on_modelview()) {
    modelview_top().frustum(left, right, bottom, top, near, far);
  } else {
    projection_becomes_other();
    KR_GL_CHECKED(glFrustum(left, right, bottom, top, near, far));
  }
}

void krTranslate(float x, float y, float z) {
  if (on_modelview()) {
    modelview_top().translate(x, y, z);
  } else {
    projection_becomes_other();
    KR_GL_CHECKED(glTranslatef(x, y, z));
  }
}

void krScale(float x, float y, float z) {
  if (on_modelview()) {
    modelview_top().scale(x, y, z);
  } else {
    projection_becomes_other();
    KR_GL_CHECKED(glScalef(x, y, z));
  }
}

void krRotate(float degrees, float x, float y, float z) {
  if (on_modelview()) {
    modelview_top().rotate(degrees, x, y, z);
  } else {
    projection_becomes_other();
    KR_GL_CHECKED(glRotatef(degrees, x, y, z));
  }
}

void krGetModelview(float* matrix) { memcpy(matrix, modelview_top().m, sizeof modelview_top().m); }
int krModelviewDepth() { return static_cast<int>(DL.modelview.stack.size()); }

void krViewport(int x, int y, int width, int height) {
  DL.viewport_width = width;
  DL.viewport_height = height;
  KR_GL_CHECKED(glViewport(x, y, width, height));
}

// --- vertex buffers and arrays ---

unsigned krGenVertBuffer() {
  GLuint buffer = 0;
  KR_GL_CHECKED(glGenBuffers(1, &buffer));
  return buffer;
}

void krDeleteVertBuffer(unsigned buffer) {
  if (buffer != 0 && buffer == DL.cache.bound_vertbuffer) krBindVertBuffer(0);
  // The name may come back from the next glGenBuffers for other data.
  for (ArrayPointer* entry : {&DL.cache.vertex_pointer, &DL.cache.color_pointer,
                              &DL.cache.texcoord_pointer, &DL.cache.normal_pointer}) {
    if (entry->buffer == buffer) entry->known = false;
  }
  KR_GL_CHECKED(glDeleteBuffers(1, &buffer));
}

void krStaticVertBufferData(int size, const void* data) {
  KR_GL_CHECKED(glBufferData(GL_ARRAY_BUFFER, size, data, GL_STATIC_DRAW));
}

// Drawing the same buffer again (the common case for sprites) sets nothing.
// Whoever sets a pointer draws next: the batch goes first, so that its own
// pointers cannot replace the caller's.
#define KR_ARRAY_POINTER(entry, components, type, stride, pointer, call)                 \
  do {                                                                                  \
    flush_batch();                                                                      \
    unsigned buffer = DL.cache.bound_vertbuffer;                                        \
    if (DL.cache.entry.same(buffer, components, type, stride, pointer)) return;          \
    DL.cache.entry = ArrayPointer{true, buffer, components, type, stride, pointer};     \
    KR_GL_CHECKED(call);                                                                \
  } while (0)

void krVertexPointer(int components, KRVertDataType type, int stride, const void* pointer) {
  KR_ARRAY_POINTER(vertex_pointer, components, type, stride, pointer,
                   glVertexPointer(components, type, stride, pointer));
}

void krColorPointer(int components, KRVertDataType type, int stride, const void* pointer) {
  KR_ARRAY_POINTER(color_pointer, components, type, stride, pointer,
                   glColorPointer(components, type, stride, pointer));
}

void krTexCoordPointer(int components, KRVertDataType type, int stride, const void* pointer) {
  KR_ARRAY_POINTER(texcoord_pointer, components, type, stride, pointer,
                   glTexCoordPointer(components, type, stride, pointer));
}

void krNormalPointer(KRVertDataType type, int stride, const void* pointer) {
  KR_ARRAY_POINTER(normal_pointer, 3, type, stride, pointer, glNormalPointer(type, stride, pointer));
}

void krDrawArrays(KRDrawMode mode, int first, int count) {
  flush_batch();
  load_current_modelview();
  KR_GL_CHECKED(glDrawArrays(mode, first, count));
}

void krDrawElements(KRDrawMode mode, int count, const uint16_t* indices) {
  flush_batch();
  load_current_modelview();
  KR_GL_CHECKED(glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices));
}

// --- the batch ---

void krSetBatching(bool on) {
  flush_batch();
  DL.batching = on;
}

bool krBatching() { return DL.batching; }

// Lighting and fog would need the eye-space vertices and normals of each
// draw, a projective modelview a w per vertex, and the other client arrays
// would be read past the batch's own.
static bool batch_accepts() {
  const Cache& cache = DL.cache;
  return DL.batching && !DL.batch.flushing && cache.vertex_arrays && !cache.color_arrays && !cache.normal_arrays &&
         !cache.index_arrays && !cache.lighting && !cache.fog && modelview_top().affine();
}

// A quarter pixel in from the view's sides: every pixel centre inside the
// view stays inside, and no cut vertex lands on the view's very edge, where
// rounding could put it outside.
static bool batch_clip(KRBatchClip* clip) {
  const Projection& view = projection_top();
  if (view.kind != Projection::kOrtho || DL.viewport_width <= 0 || DL.viewport_height <= 0) return false;
  const float in_x = 0.25f * (view.right - view.left) / DL.viewport_width;
  const float in_y = 0.25f * (view.top - view.bottom) / DL.viewport_height;
  *clip = {std::min(view.left, view.right) + std::abs(in_x), std::max(view.left, view.right) - std::abs(in_x),
           std::min(view.bottom, view.top) + std::abs(in_y), std::max(view.bottom, view.top) - std::abs(in_y),
           std::min(-view.far, -view.near), std::max(-view.far, -view.near)};
  return true;
}

bool krBatchFan(const float* points, int n, const int16_t* tex_coords) {
  if (n < 3 || !batch_accepts()) return false;
  KRBatchClip clip;
  DL.batch.append_fan(modelview_top(), DL.color, points, n, tex_coords, batch_clip(&clip) ? &clip : nullptr);
  return true;
}

static void issue_color(const KRColor& color) {
  KR_GL(glColor4f(color.r, color.g, color.b, color.a));
  check(HERE);
}

// Draws the contents through client arrays with an identity modelview, the
// colours as a colour array unless they are all one, then gives back the
// buffer binding and the colour: a flush can come between a caller's bind
// and its pointers, and it may come after the tint changed.
static void flush_batch() {
  KRBatch& batch = DL.batch;
  if (batch.empty() || batch.flushing) return;
  batch.flushing = true;
  const unsigned buffer = DL.cache.bound_vertbuffer;
  const KRBatchVertex* first = batch.vertices.data();
  const int stride = sizeof(KRBatchVertex);
  const bool own_color = batch.one_color && !krSameColor(batch.color, DL.color);
  krBindVertBuffer(0);
  krVertexPointer(3, KR_VERT_FLOAT, stride, &first->x);
  if (DL.cache.texture_coord_arrays) krTexCoordPointer(2, KR_VERT_FLOAT, stride, &first->s);
  if (!batch.one_color) {
    krEnableColorArrays();
    krColorPointer(4, KR_VERT_FLOAT, stride, &first->r);
  } else if (own_color) {
    issue_color(batch.color);
  }
  load_modelview(KRMatrix::identity());
  KR_GL(glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(batch.vertex_count)));
  check(HERE);
  if (!batch.one_color) {
    krDisableColorArrays();
    // As every other colour-array draw leaves it, so a frame's calls do not
    // depend on what drew before it.
    krColorPointer(4, KR_VERT_FLOAT, 0, nullptr);
  }
  if (!batch.one_color || own_color) issue_color(DL.color);
  krBindVertBuffer(buffer);
  batch.clear();
  batch.flushing = false;
}

void krReadPixels(int x, int y, int width, int height, unsigned char* rgba) {
  KR_GL_CHECKED(glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba));
}

// --- framebuffers ---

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

// The window's colour drawn so far this frame is carried over; its depth
// need not be: depth is written only while it is tested, and this is the
// first test.
static void move_screen_offscreen() {
  flush_batch();
  Screen& screen = DL.screen;
  screen.offscreen_on_depth_test = false;  // one try
  KR_GL(glGenFramebuffersEXT(1, &screen.framebuffer));
  KR_GL(glGenRenderbuffersEXT(1, &screen.color));
  KR_GL(glGenRenderbuffersEXT(1, &screen.depth));
  KR_GL(glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, screen.framebuffer));
  KR_GL(glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, screen.color));
  KR_GL(glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, screen.color));
  KR_GL(glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, screen.depth));
  KR_GL(glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, screen.depth));
  check(HERE);
  krSetScreenFramebufferSize(screen.width, screen.height);
  if (!krFramebufferComplete()) {
    krLog("Error: no framebuffer with a depth buffer could be made; depth is not tested on the screen");
    KR_GL(glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0));
    KR_GL(glDeleteFramebuffersEXT(1, &screen.framebuffer));
    KR_GL(glDeleteRenderbuffersEXT(1, &screen.color));
    KR_GL(glDeleteRenderbuffersEXT(1, &screen.depth));
    check(HERE);
    screen.framebuffer = screen.color = screen.depth = 0;
    screen.allocated_width = screen.allocated_height = 0;
    return;
  }
  copy_screen_colour(0, screen.framebuffer);
  krClearDepthBeforeTest();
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
  const Screen& screen = DL.screen;
  if (screen.framebuffer == 0) return;
  copy_screen_colour(screen.framebuffer, 0);
  KR_GL(glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gl_framebuffer(DL.cache.bound_framebuffer)));
  check(HERE);
}

bool krFramebuffersAvailable() { return GLEW_EXT_framebuffer_object != GL_FALSE; }

unsigned krGenFramebuffer() {
  GLuint framebuffer = 0;
  KR_GL_CHECKED(glGenFramebuffersEXT(1, &framebuffer));
  return framebuffer;
}

void krDeleteFramebuffer(unsigned framebuffer) {
  if (framebuffer != 0 && framebuffer == DL.cache.bound_framebuffer) krBindFramebuffer(0);
  KR_GL_CHECKED(glDeleteFramebuffersEXT(1, &framebuffer));
}

void krFramebufferTexture(unsigned texture) {
  KR_GL_CHECKED(glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0));
}

bool krFramebufferComplete() {
  return KR_GL(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT)) == GL_FRAMEBUFFER_COMPLETE_EXT;
}
