/*
 * Holds the logs and the counter that the probe classes write to, and describes the two node
 * probes to Lua as subclasses of kr.SceneNode.
 */
#include "scene_test.h"
#include "support/test_classes.h"

#include <GL/glew.h>

// Being local to the function, the log is built on first use.
std::vector<int>& probe_draw_log() {
  static std::vector<int> log;
  return log;
}

std::vector<int>& probe_depth_log() {
  static std::vector<int> log;
  return log;
}

int probe_actions_destroyed = 0;

KR_CLASS(TestProbe, "test.Probe", "kr.SceneNode",
         KR_FIELD(id));
KR_TEST_CLASS(TestProbe);

void TestStateProbe::draw() {
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &texture_mode);
  glGetIntegerv(GL_BLEND_SRC, &blend_source);
  glGetIntegerv(GL_BLEND_DST, &blend_destination);
}

KR_CLASS(TestStateProbe, "test.StateProbe", "kr.SceneNode");
KR_TEST_CLASS(TestStateProbe);

