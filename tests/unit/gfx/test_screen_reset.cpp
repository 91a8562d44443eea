// The development link's restart resets the runtime in the same window: a
// game that tests depth on a window without a depth buffer draws into an
// offscreen framebuffer, and each reset must delete it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <optional>

#include "base/krresource.h"
#include "runtime/krlua.h"
#include "support/gl_trace.h"
#include "support/gl_window.h"
#include "support/temp_dir.h"

namespace {
constexpr int kWidth = 640, kHeight = 480;
constexpr int kResets = 100;

long resident_bytes() {
  long pages = 0, resident = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm) return -1;
  if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
  fclose(statm);
  return resident * sysconf(_SC_PAGESIZE);
}

class ScreenResetTest : public testing::Test {
 protected:
  void SetUp() override {
    game.write("config.lua", "kr.config.short_name = 'screenresettest'\n");
    game.write("main.lua", "kr.root.child = kr.DepthTest(kr.Rect(-0.5, -0.5, 0.5, 0.5), true)\n");
    krSetResourcePrefix(game.path().c_str());
    window.emplace(kWidth, kHeight, 0);
    ASSERT_TRUE(window->ok());
  }
  void TearDown() override {
    krLuaTeardown();
    krSetResourcePrefix("data");
  }
  void reset_and_draw() {
    krLuaReset();
    krLuaResizeWindow(kWidth, kHeight);
    krLuaRender();  // runs the start script
    krLuaRender();
  }

  TempDir game;
  std::optional<GLWindow> window;
};
}  // namespace

TEST_F(ScreenResetTest, ResetsOfADepthTestedGameDeleteTheScreensFramebuffer) {
  reset_and_draw();
  GLTrace trace;
  reset_and_draw();
  // Printed, not asserted: on Mesa's llvmpipe the process still grows with
  // each depth-tested reset after the screen's objects are deleted.
  long before = resident_bytes();
  for (int i = 0; i < kResets; ++i) reset_and_draw();
  long after = resident_bytes();
  int framebuffers = trace.count("glGenFramebuffersEXT(") - trace.count("glDeleteFramebuffersEXT(");
  int renderbuffers = trace.count("glGenRenderbuffersEXT(") - trace.count("glDeleteRenderbuffersEXT(");
  printf("%d resets: %d framebuffers and %d renderbuffers made, %d and %d still live; RSS %ld -> %ld KiB\n",
         kResets + 1, trace.count("glGenFramebuffersEXT("), trace.count("glGenRenderbuffersEXT("), framebuffers,
         renderbuffers, before >> 10, after >> 10);
  EXPECT_EQ(trace.count("glGenFramebuffersEXT("), kResets + 1) << "each game's depth test moves the screen offscreen";
  // Each reset deletes the screen the one before made.
  EXPECT_EQ(framebuffers, 0);
  EXPECT_EQ(renderbuffers, 0);
}
