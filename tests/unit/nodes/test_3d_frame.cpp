/*
 * Records and checks OpenGL state for the tests of the 3D nodes. A probe placed in a scene reads
 * the state directly from OpenGL at its turn and appends it to a shared list, which the tests read
 * after drawing. The check for the resting state compares OpenGL with the device layer's cache,
 * since either can be wrong alone.
 */
#include "test_3d_frame.h"

#include "gfx/kropengl.h"
#include "support/gl_trace.h"
#include "support/test_classes.h"

// The list is created on first use and keeps growing until a caller clears it.
std::vector<GLSnapshot>& probe_snapshots() {
  static std::vector<GLSnapshot> snapshots;
  return snapshots;
}

static GLint max_lights() {
  GLint n = 0;
  glGetIntegerv(GL_MAX_LIGHTS, &n);
  return n;
}

void TestGLProbe::draw() {
  GLSnapshot s;
  for (GLint n = 0; n < max_lights(); ++n) {
    if (glIsEnabled(GL_LIGHT0 + n)) s.lights |= 1u << n;
  }
  s.lighting = glIsEnabled(GL_LIGHTING);
  s.cull = glIsEnabled(GL_CULL_FACE);
  s.depth_test = glIsEnabled(GL_DEPTH_TEST);
  s.fog = glIsEnabled(GL_FOG);
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  s.depth_mask = mask;
  glGetIntegerv(GL_CULL_FACE_MODE, &s.cull_mode);
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, s.diffuse);
  glGetLightfv(GL_LIGHT0, GL_POSITION, s.light0_position);
  probe_snapshots().push_back(s);
}

KR_CLASS(TestGLProbe, "test.GLProbe", "kr.SceneNode");
KR_TEST_CLASS(TestGLProbe);

namespace {
struct CachedSwitch {
  const char* name;
  GLenum capability;
  void (*request)();  // asks for the resting value
};
}  // namespace

// Requesting the resting value has to issue no call. If the cache held the switch on, the request
// would reach OpenGL and appear in the trace, even where glIsEnabled already reports it off.
void expect_device_at_rest() {
  const CachedSwitch switches[] = {
      {"depth test", GL_DEPTH_TEST, krDisableDepthTest},
      {"lighting", GL_LIGHTING, krDisableLighting},
      {"fog", GL_FOG, krDisableFog},
  };
  for (const CachedSwitch& s : switches) {
    EXPECT_FALSE(glIsEnabled(s.capability)) << s.name;
    GLTrace trace;
    s.request();
    EXPECT_TRUE(trace.calls().empty()) << "the cache holds " << s.name << " on";
  }
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_TRUE(mask);
  {
    GLTrace trace;
    krEnableDepthMask();
    EXPECT_TRUE(trace.calls().empty()) << "the cache holds depth writes off";
  }
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  for (GLint n = 0; n < max_lights(); ++n) EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + n)) << "light " << n;
  GLint depth = 0, mode = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  // OpenGL keeps an error until it is asked for, so this also catches one raised by earlier
  // drawing.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
