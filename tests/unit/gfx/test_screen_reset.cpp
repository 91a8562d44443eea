// The development link's restart resets the runtime in the same window: a
// game that tests depth on a window without a depth buffer draws into an
// offscreen framebuffer, and each reset must delete it.
#include <gtest/gtest.h>

#include <malloc.h>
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
// Mesa keeps a renderbuffer's storage in the C heap: a leaked reset holds
// two window-sized buffers, 2.4 MB; the GL trace itself grows by kilobytes.
constexpr size_t kMaxHeapGrowth = 16 << 20;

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

TEST_F(ScreenResetTest, ResetsOfADepthTestedGameLeaveGLObjectsAndHeapFlat) {
  reset_and_draw();
  GLTrace trace;
  reset_and_draw();
  size_t heap_before = mallinfo2().uordblks;
  long before = resident_bytes();
  for (int i = 0; i < kResets; ++i) reset_and_draw();
  size_t heap_after = mallinfo2().uordblks;
  long after = resident_bytes();
  // Freed storage stays in the process until the heap is trimmed.
  malloc_trim(0);
  long trimmed = resident_bytes();
  int framebuffers = trace.count("glGenFramebuffersEXT(") - trace.count("glDeleteFramebuffersEXT(");
  int renderbuffers = trace.count("glGenRenderbuffersEXT(") - trace.count("glDeleteRenderbuffersEXT(");
  printf("%d resets: %d framebuffers and %d renderbuffers made, %d and %d still live; heap in use %zu -> %zu KiB; "
         "RSS %ld -> %ld KiB, %ld KiB after malloc_trim\n",
         kResets + 1, trace.count("glGenFramebuffersEXT("), trace.count("glGenRenderbuffersEXT("), framebuffers,
         renderbuffers, heap_before >> 10, heap_after >> 10, before >> 10, after >> 10, trimmed >> 10);
  EXPECT_EQ(trace.count("glGenFramebuffersEXT("), kResets + 1) << "each game's depth test moves the screen offscreen";
  // Each reset deletes the screen the one before made.
  EXPECT_EQ(framebuffers, 0);
  EXPECT_EQ(renderbuffers, 0);
  EXPECT_LT(heap_after, heap_before + kMaxHeapGrowth);
}
