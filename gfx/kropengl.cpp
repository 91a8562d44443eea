// The graphics device layer over fixed-function OpenGL 1.5 plus the EXT
// framebuffer objects (entry points above 1.1 come from GLEW): the state
// cache, textures, client arrays and draws. The rest of the layer is in
// krglmatrices.cpp, krglbatch.cpp, krglscreen.cpp and krgllights.cpp, around
// the shared state of gfx/krdevice.h. Depends only on the log. Every GL call
// is written as KR_GL(...), the one place where calls are counted and traced.
#include "gfx/kropengl.h"

#include <cstring>

#include "base/krutil.h"
#include "gfx/krdevice.h"

// The engine's names for GL values, written out in gfx/krtypes.h.
static_assert(KR_TEXTURE_MODULATE == GL_MODULATE);
// These enum values go to GL as they are, with no translation table, so one that drifted from its
// GL constant would silently select something else. The asserts stop the build instead.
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

using namespace krdevice;

// Per process: what the context holds; krReleaseScreen, a run-state reset,
// gives back the offscreen screen a run's depth tests made.
State krdevice::DL;

// The count goes up before the hook runs, so a hook that reads krGLCallCount finds the current
// call included.
void krdevice::record(const char* call) {
  ++DL.calls;
  if (DL.trace) DL.trace(call);
}

// A null hook switches tracing off; the counting goes on.
void krSetGLTrace(KRGLTrace trace) { DL.trace = trace; }
bool krGLReady() { return DL.ready; }
unsigned long krGLCallCount() { return DL.calls; }
// A reference to the running totals, not a snapshot: whoever wants the figures of one frame has to
// copy them at its start and subtract.
const KRDrawCounts& krDrawCounts() { return DL.counts; }
const KRGLObjectCounts& krGLObjectCounts() { return DL.objects; }

// Cuts the directories off the path, then uses file and line as the key, so that a fault repeated
// in every frame fills one log line and not thousands. krInitGLState empties the set, after which
// each place may be logged once more.
void krdevice::report(CallSite site) {
  const char* slash = strrchr(site.file, '/');
  const char* file = slash ? slash + 1 : site.file;
  if (!DL.reported.emplace(file, site.line).second) return;
  krLog("OpenGL error at %s:%d %s (logged once)", file, site.line, site.operation);
}

// GL keeps an error flag until it is read, so the site named is the first check after the faulty
// call and not necessarily the call itself. The single check at the end of krInitGLState, for one,
// answers for everything issued there.
void krdevice::check(CallSite site) {
  if (KR_GL(glGetError()) != GL_NO_ERROR) report(site);
}

// --- start state ---

void krInitGLState() {
  // These calls go out directly and not through the cached setters below: the cache may still
  // describe an earlier context, and a setter that trusted it would skip a call the new context
  // needs.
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

  // Whatever the batch still held belonged to the state before, so it is dropped and not drawn.
  DL.batch.clear();
  reset_programs();
  DL.matrix_mode = KR_MATRIX_MODELVIEW;
  DL.modelview = Modelview{};
  DL.reported.clear();
  DL.projection.assign(1, Projection{});
  DL.color = {1, 1, 1, 1};
  DL.clear_color = {0, 0, 0, 0};
  DL.depth_clear_pending = false;
  DL.ready = true;

  // Whatever the old context had went with it.
  const int width = DL.screen.width, height = DL.screen.height;
  // Resetting the struct forgets the offscreen framebuffer without deleting it, since its name
  // means nothing in a new context. The size is a setting of the caller and not a GL object, so it
  // is carried across.
  DL.screen = Screen{};
  DL.screen.width = width;
  DL.screen.height = height;
  GLint depth_bits = 0;
  KR_GL(glGetIntegerv(GL_DEPTH_BITS, &depth_bits));
  // The depth bits are those of the bound framebuffer. The query therefore has to come after
  // framebuffer 0 was bound above, or it would not describe the window.
  DL.screen.window_lacks_depth = depth_bits == 0;

  // The cache must say exactly what the calls at the top have set. If a start value changes in one
  // place only, the first setter that asks for the cached value does nothing and GL stays in the
  // other state.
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

void krEnableTexturing() {
  KR_CACHED(texturing, true, glEnable(GL_TEXTURE_2D));
  // A GLSL fragment shader takes no notice of GL_TEXTURE_2D being enabled, so the program side is
  // told of the switch separately.
  program_sees_texturing(true);
}
void krDisableTexturing() {
  KR_CACHED(texturing, false, glDisable(GL_TEXTURE_2D));
  program_sees_texturing(false);
}
bool krTexturingOn() { return DL.cache.texturing; }
void krEnableTextureCoordArrays() {
  KR_CACHED(texture_coord_arrays, true, glEnableClientState(GL_TEXTURE_COORD_ARRAY));
}
void krDisableTextureCoordArrays() {
  KR_CACHED(texture_coord_arrays, false, glDisableClientState(GL_TEXTURE_COORD_ARRAY));
}
void krEnableDepthTest() {
  // Only the screen itself moves, and only while it is still on a window without depth bits. The
  // move precedes the pending clear so that the clear lands in the depth buffer the test is going
  // to read.
  if (DL.cache.bound_framebuffer == 0 && DL.screen.window_lacks_depth && !DL.screen.offscreen) {
    move_screen_offscreen();
  }
  // The postponed clear is carried out only on the framebuffer it was asked for: one requested on
  // 0 keeps waiting while depth testing is switched on in a render target. krClear takes the
  // request back, so enabling the test again clears nothing.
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

void krBindTexture(unsigned texture) {
  // Compared before KR_CACHED stores the new name; afterwards the two would always be equal.
  // Binding 0 over a texture counts as a switch too.
  if (DL.cache.bound_texture != texture) ++DL.counts.texture_switches;
  KR_CACHED(bound_texture, texture, glBindTexture(GL_TEXTURE_2D, texture));
}
void krBindVertBuffer(unsigned buffer) { KR_CACHED(bound_vertbuffer, buffer, glBindBuffer(GL_ARRAY_BUFFER, buffer)); }
// What OpenGL binds for the framebuffer the cache names.
unsigned krdevice::gl_framebuffer(unsigned framebuffer) {
  // The cache says 0 for the screen even while the frame is offscreen, so callers need not know
  // where it lives. If the offscreen framebuffer is 5, then 0 gives 5, while a render target 7
  // stays 7.
  if (framebuffer != 0) return framebuffer;
  return DL.screen.offscreen ? DL.screen.framebuffer : 0;
}

void krBindFramebuffer(unsigned framebuffer) {
  KR_CACHED(bound_framebuffer, framebuffer, glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gl_framebuffer(framebuffer)));
}

unsigned krBoundFramebuffer() { return DL.cache.bound_framebuffer; }

namespace {
// What glBlendEquation and glBlendFunc need for one mode.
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
// A mode added before KR_BLEND_OFF without its row would make krBlendMode read past the table.
static_assert(sizeof blend_setups / sizeof blend_setups[0] == KR_BLEND_OFF, "one row per blended mode");

void krBlendMode(KRBlendMode mode) {
  if (DL.cache.blend_mode == mode) return;
  // The fans collected so far were meant for the old mode, so they are drawn before GL changes.
  flush_batch();
  int row = mode;
  if (row >= 0 && row < KR_BLEND_OFF) {
    // The subtract row yields destination minus source times alpha: 0.5 at alpha 0.4 drawn over
    // 0.8 leaves 0.6. The invert row yields source minus destination, so white over 0.3 leaves
    // 0.7.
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
  // Filters and wrapping are stored in the texture that is bound at the time, so krBindTexture has
  // to come first. They have no field in the cache, which could not describe them for more than
  // one texture anyway.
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
  // When GL hands out no name, texture stays 0: nothing is counted, 0 ends up bound, and the
  // caller gets 0 back.
  if (texture != 0) ++DL.objects.textures;
  krBindTexture(texture);
  // With both levels at 0 the texture is complete with its single image. GL's default minifying
  // filter expects mipmaps, and without this limit a texture still using it would be incomplete
  // and draw as if untextured.
  KR_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0));
  KR_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
  KR_GL(glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE));
  check(HERE);
  return texture;
}

void krDeleteTexture(unsigned texture) {
  // GL drops the binding of a deleted texture by itself, so the cache has to follow. If it kept
  // the name and glGenTextures handed that name out again, binding the new texture would be
  // skipped as already done.
  if (texture != 0 && texture == DL.cache.bound_texture) krBindTexture(0);
  forget_texture_on_units(texture);
  KR_GL_CHECKED(glDeleteTextures(1, &texture));
  // glDeleteTextures ignores 0, so the count does too.
  if (texture != 0) --DL.objects.textures;
}

void krTexImage(int width, int height, const void* pixels) {
  // The packed type reads each pixel as one 32-bit word with alpha in the top byte, whatever the
  // machine's byte order: 0xFF336699 is alpha FF, red 33, green 66, blue 99.
  KR_GL_CHECKED(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA,
                             GL_UNSIGNED_INT_8_8_8_8_REV, pixels));
}

void krTexSubImage(int x, int y, int width, int height, const void* pixels) {
  // The rectangle must lie inside the image krTexImage allocated; GL refuses one that sticks out
  // and leaves the texture unchanged.
  KR_GL_CHECKED(glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels));
}

int krMaxTextureSize() {
  // Starts at 0 because a failing query writes nothing, and the caller then gets 0.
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
void krClearColor(float r, float g, float b, float a) {
  KR_GL_CHECKED(glClearColor(r, g, b, a));
  // Kept so that krClear can note which colour the window received.
  DL.clear_color = {r, g, b, a};
}

void krClear(bool color, bool depth) {
  GLbitfield mask = (color ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0);
  // Clearing depth now settles a postponed clear for the same framebuffer. Left pending, it would
  // wipe the depth of whatever is drawn between here and the next krEnableDepthTest.
  if (depth && DL.depth_clear_framebuffer == DL.cache.bound_framebuffer) DL.depth_clear_pending = false;
  KR_GL_CHECKED(glClear(mask));
  Screen& screen = DL.screen;
  // Notes that the window holds one flat colour at this point, and which. Clearing a render target
  // or the offscreen screen says nothing about the window, so those leave the note alone.
  if (color && DL.cache.bound_framebuffer == 0 && !screen.offscreen) {
    screen.window_only_cleared = true;
    screen.window_clear_color = DL.clear_color;
  }
}

void krClearDepthBeforeTest() {
  // There is room for one request, tied to the framebuffer bound now; a later request replaces it.
  DL.depth_clear_pending = true;
  DL.depth_clear_framebuffer = DL.cache.bound_framebuffer;
}

// The colour changes nothing the batch holds: each vertex carries its own.
void krColor(float r, float g, float b, float a) {
  DL.color = {r, g, b, a};
  KR_GL_KEEPS_BATCH(glColor4f(r, g, b, a));
  check(HERE);
}

// Back and front follow from the counter-clockwise front face set in krInitGLState. The side has a
// cache field of its own that survives KR_CULL_OFF, so going back, off and back again needs no
// second glCullFace.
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

// --- vertex buffers and arrays ---

unsigned krGenVertBuffer() {
  // Unlike krGenTexture, this leaves the new name unbound: krBindVertBuffer has to follow before
  // krStaticVertBufferData can fill it. A failure returns 0 and is not counted.
  GLuint buffer = 0;
  KR_GL_CHECKED(glGenBuffers(1, &buffer));
  if (buffer != 0) ++DL.objects.buffers;
  return buffer;
}

void krDeleteVertBuffer(unsigned buffer) {
  // Puts GL and the cache back to client memory together, for the same reason as in
  // krDeleteTexture.
  if (buffer != 0 && buffer == DL.cache.bound_vertbuffer) krBindVertBuffer(0);
  // The name may come back from the next glGenBuffers for other data.
  for (ArrayPointer* entry : {&DL.cache.vertex_pointer, &DL.cache.color_pointer,
                              &DL.cache.texcoord_pointer, &DL.cache.normal_pointer}) {
    // Otherwise a new buffer under the old name, with the same layout and offset, would pass for
    // the one already set, and the pointer call it needs would be skipped.
    if (entry->buffer == buffer) entry->known = false;
  }
  KR_GL_CHECKED(glDeleteBuffers(1, &buffer));
  if (buffer != 0) --DL.objects.buffers;
}

void krStaticVertBufferData(int size, const void* data) {
  // Fills the buffer bound by krBindVertBuffer, replacing its former contents. GL copies the
  // bytes, so the caller may free data afterwards.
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

// The macro returns from this function when the pointer is already set, so code placed after it
// would not always run. The bound buffer is part of the comparison because GL ties a pointer to
// the buffer bound when it is set: offset 0 in buffer 3 is not offset 0 in buffer 4. For client
// memory, new contents at the same address need no new call, since GL reads them at the draw.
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
  // glNormalPointer takes no component count, normals being three values by definition; the 3 only
  // fills the cache entry.
  KR_ARRAY_POINTER(normal_pointer, 3, type, stride, pointer, glNormalPointer(type, stride, pointer));
}

// The batch goes first so that fans requested earlier end up underneath. The modelview matrix is
// loaded after that, since krTranslate and its like change only the copy kept on the CPU, and
// drawing the batch may itself load a matrix.
void krDrawArrays(KRDrawMode mode, int first, int count) {
  flush_batch();
  load_current_modelview();
  note_draw();
  KR_GL_CHECKED(glDrawArrays(mode, first, count));
  ++DL.counts.draw_calls;
}

// Here count is the number of indices, not of triangles: a quad made of two triangles takes 6.
// With 16-bit indices, one call reaches vertices 0 to 65535 of the current arrays.
void krDrawElements(KRDrawMode mode, int count, const uint16_t* indices) {
  flush_batch();
  load_current_modelview();
  note_draw();
  KR_GL_CHECKED(glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices));
  ++DL.counts.draw_calls;
}

// Reads from the framebuffer bound now, bottom row first. The caller provides width * height * 4
// bytes, 24 for a 3 by 2 rectangle; four-byte pixels keep the rows free of padding under GL's
// default alignment.
void krReadPixels(int x, int y, int width, int height, unsigned char* rgba) {
  KR_GL_CHECKED(glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba));
}
