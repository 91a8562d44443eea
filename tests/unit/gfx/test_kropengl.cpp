/*
 * Exercises the engine's OpenGL state layer on a real 64x64 window, judging it from two sides: the
 * recorded trace of GL calls, which shows what the caches let through, and values read back from
 * GL, which show what took effect. A test starts from krInitGLState with an emptied trace, so
 * cached and real state agree before its first call. Tables drive the tests that repeat one
 * sequence over several switches, blend modes or object kinds. The tests clear the trace between
 * steps, because its counts add up from the last clear.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "gfx/kropengl.h"
#include "support/gl_trace.h"
#include "support/gl_window.h"
#include "support/log_capture.h"

using Calls = std::vector<std::string>;

namespace {
class DeviceLayerTest : public testing::Test {
 protected:
  // Runs after the members are built. A failed window check returns from here and gtest then skips
  // the test body, so no GL call is made without a context. The clear drops the calls of
  // krInitGLState, which lets tests compare the whole trace with an empty list.
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    krInitGLState();
    trace.clear();
  }
  // Declared before the trace so that it is constructed first and destroyed last.
  GLWindow window{64, 64};
  GLTrace trace;
};

GLint get_integer(GLenum what) {
  GLint value = 0;
  glGetIntegerv(what, &value);
  return value;
}
}  // namespace

// SetUp has already run krInitGLState, so the layer's caches hold the initial state. The changes
// below go straight to GL and leave those caches stale. A second init that trusted them would skip
// its calls and fail here, so it has to issue its state unconditionally.
TEST_F(DeviceLayerTest, InitPutsOpenGLIntoTheKnownState) {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_FOG);
  glEnable(GL_CULL_FACE);
  // Disabled rather than enabled, because normalizing is the one capability checked here that init
  // must leave on.
  glDisable(GL_NORMALIZE);
  glFrontFace(GL_CW);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);

  krInitGLState();

  for (GLenum off : {GL_TEXTURE_2D, GL_BLEND, GL_DEPTH_TEST, GL_DITHER, GL_ALPHA_TEST, GL_STENCIL_TEST, GL_FOG,
                     GL_LIGHTING, GL_CULL_FACE, GL_TEXTURE_COORD_ARRAY, GL_VERTEX_ARRAY, GL_INDEX_ARRAY,
                     GL_COLOR_ARRAY, GL_NORMAL_ARRAY}) {
    EXPECT_FALSE(glIsEnabled(off)) << std::hex << off;
  }
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
  EXPECT_EQ(get_integer(GL_DEPTH_WRITEMASK), GL_TRUE);
  EXPECT_EQ(get_integer(GL_FRONT_FACE), GL_CCW);
  GLint mode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_MODULATE);
  EXPECT_EQ(get_integer(GL_TEXTURE_BINDING_2D), 0);
  EXPECT_EQ(get_integer(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(get_integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
  // One error check, at the end.
  EXPECT_EQ(trace.count("glGetError"), 1);
  // The glIsEnabled and glGet reads made by the test itself do not enter the trace, so the last
  // entry is still the error check that ends krInitGLState.
  EXPECT_EQ(trace.calls().back(), "glGetError()");
  glDeleteTextures(1, &texture);
}

namespace {
// One on/off pair of the layer. The two call strings must match the trace text exactly, and they
// differ between server capabilities (glEnable) and vertex arrays (glEnableClientState).
struct Switch {
  const char* name;
  void (*enable)();
  void (*disable)();
  // Serves both groups, since glIsEnabled answers for client arrays as well as for server
  // capabilities.
  GLenum capability;
  const char* enable_call;
  const char* disable_call;
};

// A row belongs here only if init leaves its switch off. The depth mask starts open and so has its
// own test.
const Switch switches[] = {
    {"texturing", krEnableTexturing, krDisableTexturing, GL_TEXTURE_2D, "glEnable(GL_TEXTURE_2D)",
     "glDisable(GL_TEXTURE_2D)"},
    {"texture_coord_arrays", krEnableTextureCoordArrays, krDisableTextureCoordArrays, GL_TEXTURE_COORD_ARRAY,
     "glEnableClientState(GL_TEXTURE_COORD_ARRAY)", "glDisableClientState(GL_TEXTURE_COORD_ARRAY)"},
    {"depth_test", krEnableDepthTest, krDisableDepthTest, GL_DEPTH_TEST, "glEnable(GL_DEPTH_TEST)",
     "glDisable(GL_DEPTH_TEST)"},
    {"dither", krEnableDither, krDisableDither, GL_DITHER, "glEnable(GL_DITHER)", "glDisable(GL_DITHER)"},
    {"alpha_test", krEnableAlphaTest, krDisableAlphaTest, GL_ALPHA_TEST, "glEnable(GL_ALPHA_TEST)",
     "glDisable(GL_ALPHA_TEST)"},
    {"stencil_test", krEnableStencilTest, krDisableStencilTest, GL_STENCIL_TEST, "glEnable(GL_STENCIL_TEST)",
     "glDisable(GL_STENCIL_TEST)"},
    {"vertex_arrays", krEnableVertexArrays, krDisableVertexArrays, GL_VERTEX_ARRAY,
     "glEnableClientState(GL_VERTEX_ARRAY)", "glDisableClientState(GL_VERTEX_ARRAY)"},
    {"index_arrays", krEnableIndexArrays, krDisableIndexArrays, GL_INDEX_ARRAY,
     "glEnableClientState(GL_INDEX_ARRAY)", "glDisableClientState(GL_INDEX_ARRAY)"},
    {"color_arrays", krEnableColorArrays, krDisableColorArrays, GL_COLOR_ARRAY,
     "glEnableClientState(GL_COLOR_ARRAY)", "glDisableClientState(GL_COLOR_ARRAY)"},
    {"normal_arrays", krEnableNormalArrays, krDisableNormalArrays, GL_NORMAL_ARRAY,
     "glEnableClientState(GL_NORMAL_ARRAY)", "glDisableClientState(GL_NORMAL_ARRAY)"},
    {"fog", krEnableFog, krDisableFog, GL_FOG, "glEnable(GL_FOG)", "glDisable(GL_FOG)"},
    {"lighting", krEnableLighting, krDisableLighting, GL_LIGHTING, "glEnable(GL_LIGHTING)",
     "glDisable(GL_LIGHTING)"},
};
}  // namespace

// Takes each switch through off, on, on, off, off. Of these five calls two change the state, and
// those two alone may reach GL.
TEST_F(DeviceLayerTest, SwitchesIssueACallOnlyWhenTheStateChanges) {
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.name);
    trace.clear();
    s.disable();
    EXPECT_EQ(trace.calls(), Calls{}) << "already off after init";
    s.enable();
    s.enable();
    // state_calls leaves out glGetError, so the list is the single enabling call although calls()
    // would also show its error check.
    EXPECT_EQ(trace.state_calls(), Calls{s.enable_call});
    EXPECT_TRUE(glIsEnabled(s.capability));
    trace.clear();
    s.disable();
    s.disable();
    EXPECT_EQ(trace.state_calls(), Calls{s.disable_call});
    EXPECT_FALSE(glIsEnabled(s.capability));
    // Two disables since the clear give one error check: a call the cache stops skips the check
    // too.
    EXPECT_EQ(trace.count("glGetError"), 1);
  }
}

// Init leaves the mask open, so here enabling is the call that costs nothing at first.
TEST_F(DeviceLayerTest, DepthMaskIsCached) {
  krEnableDepthMask();
  EXPECT_EQ(trace.calls(), Calls{});
  krDisableDepthMask();
  krDisableDepthMask();
  EXPECT_EQ(trace.state_calls(), Calls{"glDepthMask(GL_FALSE)"});
  EXPECT_EQ(get_integer(GL_DEPTH_WRITEMASK), GL_FALSE);
  krEnableDepthMask();
  EXPECT_EQ(get_integer(GL_DEPTH_WRITEMASK), GL_TRUE);
}

// Init sets GL_MODULATE, so asking for modulate first matches the cache and issues nothing.
TEST_F(DeviceLayerTest, TextureModeIsCached) {
  krTextureMode(KR_TEXTURE_MODULATE);
  EXPECT_EQ(trace.calls(), Calls{});
  krTextureMode(KR_TEXTURE_REPLACE);
  krTextureMode(KR_TEXTURE_REPLACE);
  EXPECT_EQ(trace.count("glTexEnvi"), 1);
  GLint mode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_REPLACE);
}

namespace {
// The factors are GLint, like the result of get_integer they are compared with.
struct BlendRow {
  KRBlendMode mode;
  GLint equation, source, destination;
};
const BlendRow blend_rows[] = {
    {KR_BLEND_NORMAL, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {KR_BLEND_INVERT, GL_FUNC_SUBTRACT, GL_ONE, GL_ONE},
    {KR_BLEND_ADD, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE},
    {KR_BLEND_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE},
    {KR_BLEND_COLOR, GL_FUNC_ADD, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
    {KR_BLEND_MULTIPLY, GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO},
};
}  // namespace

TEST_F(DeviceLayerTest, BlendModesSetEquationAndFactors) {
  for (const BlendRow& row : blend_rows) {
    SCOPED_TRACE(row.mode);
    trace.clear();
    krBlendMode(row.mode);
    // The trace keeps the arguments as they are spelled in the layer's source, not their values,
    // so this list is the same for every row and the values are read back from GL below. glEnable
    // is expected even when the previous row left blending on.
    EXPECT_EQ(trace.calls(), (Calls{"glEnable(GL_BLEND)", "glBlendEquation(setup.equation)",
                                    "glBlendFunc(setup.source, setup.destination)", "glGetError()"}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(get_integer(GL_BLEND_EQUATION_RGB), row.equation);
    EXPECT_EQ(get_integer(GL_BLEND_SRC_RGB), row.source);
    EXPECT_EQ(get_integer(GL_BLEND_DST_RGB), row.destination);
    // Asking for the mode already in effect must not even cost an error check.
    trace.clear();
    krBlendMode(row.mode);
    EXPECT_EQ(trace.calls(), Calls{});
  }
  krBlendMode(KR_BLEND_OFF);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(DeviceLayerTest, BlendModeOffRightAfterInitIssuesNothing) {
  krBlendMode(KR_BLEND_OFF);
  EXPECT_EQ(trace.calls(), Calls{});
}

// The value 7 has no GL setup. It passes the cache test, changes no GL state, still runs the error
// check and is stored as the current mode.
TEST_F(DeviceLayerTest, UnknownBlendModeIssuesNothingButIsRemembered) {
  krBlendMode(KR_BLEND_NORMAL);
  trace.clear();
  krBlendMode(KRBlendMode(7));
  EXPECT_EQ(trace.calls(), Calls{"glGetError()"});
  EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "left as it was";
  // Normal is still what GL has, but the cache now holds 7, so the mode is issued again. The trace
  // was not cleared since the unknown mode, which added no glEnable, so the count of 1 belongs to
  // this call.
  krBlendMode(KR_BLEND_NORMAL);
  EXPECT_EQ(trace.count("glEnable(GL_BLEND)"), 1) << "the cache no longer holds normal";
}

namespace {
// Lets textures, buffers and framebuffers share the same bind and delete tests. The layer's
// functions for them have the same signatures, which allows plain function pointers.
struct ObjectKind {
  const char* name;
  unsigned (*gen)();
  void (*bind)(unsigned);
  void (*remove)(unsigned);
  // Call names without arguments, so a count takes in binds of 0 as well as binds of the name.
  const char* bind_prefix;
  const char* delete_prefix;
  GLenum binding;
};

const ObjectKind object_kinds[] = {
    {"texture", krGenTexture, krBindTexture, krDeleteTexture, "glBindTexture", "glDeleteTextures",
     GL_TEXTURE_BINDING_2D},
    {"vertex buffer", krGenVertBuffer, krBindVertBuffer, krDeleteVertBuffer, "glBindBuffer", "glDeleteBuffers",
     GL_ARRAY_BUFFER_BINDING},
    {"framebuffer", krGenFramebuffer, krBindFramebuffer, krDeleteFramebuffer, "glBindFramebufferEXT",
     "glDeleteFramebuffersEXT", GL_FRAMEBUFFER_BINDING_EXT},
};
}  // namespace

TEST_F(DeviceLayerTest, DeletingABoundObjectUnbindsItFirst) {
  for (const ObjectKind& kind : object_kinds) {
    SCOPED_TRACE(kind.name);
    unsigned name = kind.gen();
    // Generating can leave the new object bound, as krGenTexture does. Binding 0 first makes the
    // next bind a real change, so that the count of 1 holds for each kind.
    kind.bind(0);
    trace.clear();
    kind.bind(name);
    kind.bind(name);
    EXPECT_EQ(trace.count(kind.bind_prefix), 1);
    EXPECT_EQ(get_integer(kind.binding), static_cast<GLint>(name));

    trace.clear();
    // The name is bound at this point, so removal takes two GL calls: a bind of 0 that goes
    // through the cache, then the delete.
    kind.remove(name);
    EXPECT_EQ(trace.count(kind.bind_prefix), 1) << "binds 0 before deleting";
    EXPECT_EQ(trace.count(kind.delete_prefix), 1);
    EXPECT_EQ(get_integer(kind.binding), 0);

    // The cache was reset to 0, so binding the same name again issues a bind.
    trace.clear();
    kind.bind(name);
    EXPECT_EQ(trace.count(kind.bind_prefix), 1);
    kind.bind(0);
  }
}

TEST_F(DeviceLayerTest, DeletingAnUnboundNameIssuesOnlyTheDelete) {
  for (const ObjectKind& kind : object_kinds) {
    SCOPED_TRACE(kind.name);
    trace.clear();
    // Nothing is bound after init, so no unbind is needed for name 0, and the delete alone is
    // issued. GL itself silently ignores a delete of 0.
    kind.remove(0);
    EXPECT_EQ(trace.state_calls().size(), 1u);
    EXPECT_EQ(trace.count(kind.delete_prefix), 1);
  }
  // krGenTexture binds what it makes, so the second call displaces the first texture. When `bound`
  // is deleted, `other` is the current one and must stay so.
  unsigned bound = krGenTexture();
  unsigned other = krGenTexture();
  trace.clear();
  krDeleteTexture(bound);
  EXPECT_EQ(trace.count("glBindTexture"), 0) << "another texture was bound";
  EXPECT_EQ(get_integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(other));
  krDeleteTexture(other);
}

TEST_F(DeviceLayerTest, GeneratedTexturesAreBoundWithoutMipmaps) {
  unsigned texture = krGenTexture();
  EXPECT_NE(texture, 0u);
  EXPECT_EQ(get_integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
  // Starting at -1 keeps a read that wrote nothing from passing as the expected 0. A maximum level
  // of 0 has to be set explicitly, since GL starts it at 1000, and it makes a texture with a
  // single image complete.
  GLint base = -1, max = -1, generate = -1;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &base);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &generate);
  EXPECT_EQ(base, 0);
  EXPECT_EQ(max, 0);
  EXPECT_EQ(generate, GL_FALSE);
  // The filter calls take no texture name: they act on the one krGenTexture left bound.
  krTextureMagFilter(KR_FILTER_NEAREST);
  krTextureMinFilter(KR_FILTER_LINEAR);
  GLint mag = 0, min = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  EXPECT_EQ(mag, GL_NEAREST);
  EXPECT_EQ(min, GL_LINEAR);
  krDeleteTexture(texture);
}

TEST_F(DeviceLayerTest, FramebufferWithATextureIsComplete) {
  unsigned framebuffer = krGenFramebuffer();
  krBindFramebuffer(framebuffer);
  EXPECT_FALSE(krFramebufferComplete()) << "nothing attached yet";
  unsigned texture = krGenTexture();
  // Gives storage to the texture krGenTexture has just bound. It has to come before the
  // completeness check, because an attached image without a size does not make a framebuffer
  // complete.
  krTexImage(16, 16, nullptr);
  krFramebufferTexture(texture);
  EXPECT_TRUE(krFramebufferComplete());

  // Pixels drawn into it land in the texture, which is read back in 0xAARRGGBB.
  krViewport(0, 0, 16, 16);
  // The half green tells the channels apart. 0.5 * 255 is 127.5, which may round either way, so
  // the pixel is about 0xffff8000: green is checked within 1, and the mask 0xffff00ff checks the
  // other three channels exactly.
  krClearColor(1, 0.5f, 0, 1);
  krClear(true, false);
  // The texture stays bound to GL_TEXTURE_2D through this, so glGetTexImage below reads the image
  // just drawn into.
  krBindFramebuffer(0);
  uint32_t pixels[16 * 16] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  EXPECT_NEAR(static_cast<int>((pixels[0] >> 8) & 0xff), 128, 1);
  EXPECT_EQ(pixels[0] & 0xffff00ffu, 0xffff0000u);
  krDeleteFramebuffer(framebuffer);
  krDeleteTexture(texture);
}

TEST_F(DeviceLayerTest, ClearWithNeitherBufferStillCallsClear) {
  krClearColor(1, 1, 1, 1);
  krClear(true, false);
  // Black differs from the white already in the window, so a clear that wrongly touched the color
  // buffer would show in the pixel. The later krClear with the same color proves the setting was
  // in force.
  krClearColor(0, 0, 0, 0);
  trace.clear();
  krClear(false, false);
  EXPECT_EQ(trace.calls(), (Calls{"glClear(mask)", "glGetError()"}));
  EXPECT_TRUE(near(window.pixel(10, 10), {255, 255, 255})) << "nothing was cleared";
  krClear(true, false);
  EXPECT_TRUE(near(window.pixel(10, 10), {0, 0, 0}));
}

// Reads from the framebuffer bound at the time. The starting -1 lies outside the 0 to 1 depth
// range, so a failed read cannot match an expected depth.
static float depth_at(int x, int y) {
  float depth = -1;
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  return depth;
}

// krClearDepthBeforeTest only records a request for the framebuffer bound at that moment. The
// clear itself is left to krEnableDepthTest, and the test follows one request through another
// framebuffer, a closed depth mask, a second depth test and an explicit clear.
TEST_F(DeviceLayerTest, ADeferredDepthClearHappensAtTheFirstDepthTestOfItsFramebuffer) {
  // Fills the buffer with 0.25 and then sets the clear value to 1, so the depth read back tells
  // whether the deferred clear has run.
  glClearDepth(0.25);
  krClear(false, true);
  glClearDepth(1.0);
  ASSERT_NEAR(depth_at(5, 5), 0.25f, 1e-3);

  krClearDepthBeforeTest();
  EXPECT_NEAR(depth_at(5, 5), 0.25f, 1e-3) << "nothing cleared yet";
  // Another framebuffer's depth test leaves this one's clear waiting.
  unsigned framebuffer = krGenFramebuffer();
  krBindFramebuffer(framebuffer);
  trace.clear();
  krEnableDepthTest();
  krDisableDepthTest();
  // The parenthesis in the search text keeps glClearColor and glClearDepth out of the count.
  EXPECT_EQ(trace.count("glClear("), 0);
  krBindFramebuffer(0);

  // Through a closed mask too, which is closed again afterwards.
  krDisableDepthMask();
  trace.clear();
  krEnableDepthTest();
  // The order matters: glClear leaves the depth buffer untouched while the mask is closed, so the
  // mask opens around the clear and then returns to what the caller had set. Depth testing goes on
  // last, over a buffer already cleared.
  EXPECT_EQ(trace.state_calls(), (Calls{"glDepthMask(GL_TRUE)", "glClear(mask)", "glDepthMask(GL_FALSE)",
                                        "glEnable(GL_DEPTH_TEST)"}));
  EXPECT_NEAR(depth_at(5, 5), 1.0f, 1e-3);
  krDisableDepthTest();
  trace.clear();
  krEnableDepthTest();
  EXPECT_EQ(trace.count("glClear("), 0) << "once per request";
  krDisableDepthTest();

  // A clear of the depth buffer in between takes the waiting one's place.
  krClearDepthBeforeTest();
  krClear(true, true);
  trace.clear();
  krEnableDepthTest();
  EXPECT_EQ(trace.count("glClear("), 0);
  krDisableDepthTest();
  krEnableDepthMask();
  krDeleteFramebuffer(framebuffer);
}

TEST_F(DeviceLayerTest, CullFaceMapsTheEngineModes) {
  krCullFace(KR_CULL_FRONT);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(get_integer(GL_CULL_FACE_MODE), GL_FRONT);
  krCullFace(KR_CULL_BACK);
  EXPECT_EQ(get_integer(GL_CULL_FACE_MODE), GL_BACK);
  // Front gives the first four entries and back the last two, as the enable has its own cache and
  // is not repeated. Both sides read glCullFace(side) in the trace, so the reads above tell them
  // apart.
  EXPECT_EQ(trace.calls(), (Calls{"glEnable(GL_CULL_FACE)", "glGetError()", "glCullFace(side)", "glGetError()",
                                  "glCullFace(side)", "glGetError()"}))
      << "culling is switched on once, then only the side changes";

  trace.clear();
  krCullFace(KR_CULL_BACK);
  EXPECT_EQ(trace.calls(), Calls{}) << "the mode in effect costs no call";

  trace.clear();
  // Unlike an unknown blend mode, an unknown cull mode does not reach the error check either.
  krCullFace(KRCullMode(3));
  EXPECT_EQ(trace.calls(), Calls{});
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << "unchanged";
  krCullFace(KR_CULL_OFF);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

// Lights count from 0, so with a limit of 8 the valid ones are 0 to 7 and max_lights itself is the
// first refused.
TEST_F(DeviceLayerTest, LightsBeyondTheImplementationLimitAreRefused) {
  GLint max_lights = get_integer(GL_MAX_LIGHTS);
  ASSERT_GE(max_lights, 8);
  LogCapture log;
  trace.clear();
  krEnableLight(max_lights);
  EXPECT_EQ(log.captured(), std::vector<std::string>{"Warning: too many lights (max " +
                                                     std::to_string(max_lights) + ")"});
  EXPECT_EQ(trace.calls(), Calls{});
  // These calls drop the bad index silently: no GL call and no further warning.
  krDisableLight(max_lights);
  krLightAmbient(max_lights, 1, 1, 1);
  krLightPosition(max_lights, 0, 0, 1, 0);
  krLightAttenuation(max_lights, 1, 1, 1);
  EXPECT_EQ(trace.calls(), Calls{});
  EXPECT_EQ(log.captured().size(), 1u) << "only enabling warns";

  // The last valid light guards against a check that is off by one. GL numbers its lights
  // consecutively from GL_LIGHT0, so with a limit of 8 this is GL_LIGHT7.
  krEnableLight(max_lights - 1);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + max_lights - 1));
  krDisableLight(max_lights - 1);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + max_lights - 1));
}

TEST_F(DeviceLayerTest, LightValuesReachTheLight) {
  krLightDiffuse(1, 0.25f, 0.5f, 0.75f);
  // The coefficients come in the order quadratic, linear, constant. Three different values make a
  // swapped pair visible in the reads below.
  krLightAttenuation(1, 3, 2, 1);
  GLfloat diffuse[4] = {};
  glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
  EXPECT_FLOAT_EQ(diffuse[0], 0.25f);
  EXPECT_FLOAT_EQ(diffuse[2], 0.75f);
  EXPECT_FLOAT_EQ(diffuse[3], 1);
  GLfloat quadratic = 0, linear = 0, constant = 0;
  glGetLightfv(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, &quadratic);
  glGetLightfv(GL_LIGHT1, GL_LINEAR_ATTENUATION, &linear);
  glGetLightfv(GL_LIGHT1, GL_CONSTANT_ATTENUATION, &constant);
  EXPECT_EQ(quadratic, 3);
  EXPECT_EQ(linear, 2);
  EXPECT_EQ(constant, 1);
  EXPECT_EQ(trace.count("glGetError"), 0) << "light calls are not checked";
}

TEST_F(DeviceLayerTest, OpenGLErrorsAreLoggedAndExecutionGoesOn) {
  LogCapture log;
  krTextureMinFilter(KRTextureFilter(0x1234));
  // Asserted, not just expected, because the next line indexes the entry. The pattern accepts any
  // line number, so edits to kropengl.cpp do not break it.
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_TRUE(std::regex_match(log.captured()[0], std::regex("OpenGL error at kropengl\\.cpp:[0-9]+ krTextureMinFilter \\(logged once\\)")))
      << log.captured()[0];

  // A failed cached call still updates the cache.
  krTextureMode(KRTextureMode(0x1234));
  ASSERT_EQ(log.captured().size(), 2u);
  EXPECT_TRUE(std::regex_match(log.captured()[1], std::regex("OpenGL error at kropengl\\.cpp:[0-9]+ krTextureMode \\(logged once\\)")))
      << log.captured()[1];
  // GL rejected the mode, yet the cache holds it: repeating it issues no call and so raises no
  // second error.
  trace.clear();
  krTextureMode(KRTextureMode(0x1234));
  EXPECT_EQ(trace.calls(), Calls{});
  EXPECT_EQ(log.captured().size(), 2u);

  // A site that fails again is not logged again.
  krTextureMinFilter(KRTextureFilter(0x1234));
  EXPECT_EQ(log.captured().size(), 2u);
}

TEST_F(DeviceLayerTest, EveryTracedCallIsCounted) {
  // The counter also holds the calls made before the test, such as those of init, so the
  // difference is compared with the trace, which SetUp emptied.
  unsigned long before = krGLCallCount();
  krEnableTexturing();
  krEnableTexturing();
  krColor(1, 1, 1, 1);
  EXPECT_EQ(krGLCallCount() - before, trace.calls().size());
  // The second enable is stopped by the cache and adds nothing, so the four calls come from the
  // first enable and krColor.
  EXPECT_EQ(trace.calls().size(), 4u);
  krDisableTexturing();
}

TEST_F(DeviceLayerTest, ArrayPointersAreSetOnlyWhenTheyChange) {
  unsigned first = krGenVertBuffer();
  unsigned second = krGenVertBuffer();
  krBindVertBuffer(first);
  trace.clear();
  // With a buffer bound, the pointer argument is a byte offset into it: null means its start, and
  // the 32 below means 32 bytes in.
  krVertexPointer(2, KR_VERT_FLOAT, 0, nullptr);
  krVertexPointer(2, KR_VERT_FLOAT, 0, nullptr);
  krTexCoordPointer(2, KR_VERT_SHORT, 0, reinterpret_cast<const void*>(32));
  krTexCoordPointer(2, KR_VERT_SHORT, 0, reinterpret_cast<const void*>(32));
  EXPECT_EQ(trace.count("glVertexPointer"), 1);
  EXPECT_EQ(trace.count("glTexCoordPointer"), 1);

  // The same offset into another buffer is another pointer.
  krBindVertBuffer(second);
  trace.clear();
  // Both calls count: the first because the bound buffer differs from the one remembered, the
  // second because the size goes from 2 to 3.
  krVertexPointer(2, KR_VERT_FLOAT, 0, nullptr);
  krVertexPointer(3, KR_VERT_FLOAT, 0, nullptr);
  EXPECT_EQ(trace.count("glVertexPointer"), 2);
  EXPECT_EQ(get_integer(GL_VERTEX_ARRAY_SIZE), 3);
  EXPECT_EQ(get_integer(GL_VERTEX_ARRAY_BUFFER_BINDING), static_cast<GLint>(second));

  // A deleted buffer's name can come back for other data: set it again.
  krVertexPointer(2, KR_VERT_FLOAT, 0, nullptr);
  // Must also forget pointers into the buffer. If GL hands the same name out again, size, type,
  // stride, offset and buffer would all match the old entry and the needed call would be skipped.
  krDeleteVertBuffer(second);
  unsigned reused = krGenVertBuffer();
  krBindVertBuffer(reused);
  trace.clear();
  krVertexPointer(2, KR_VERT_FLOAT, 0, nullptr);
  EXPECT_EQ(trace.count("glVertexPointer"), 1);
  EXPECT_EQ(get_integer(GL_VERTEX_ARRAY_BUFFER_BINDING), static_cast<GLint>(reused));

  krInitGLState();
  trace.clear();
  // Init has bound buffer 0, so the buffer is bound again first: the pointer call takes the buffer
  // bound at that moment.
  krBindVertBuffer(reused);
  krVertexPointer(2, KR_VERT_FLOAT, 0, nullptr);
  EXPECT_EQ(trace.count("glVertexPointer"), 1) << "a new frame state forgets the pointers";
  krBindVertBuffer(0);
  krDeleteVertBuffer(first);
  krDeleteVertBuffer(reused);
}
