// The development link's restart resets the runtime in the same window: a
// game that tests depth on a window without a depth buffer draws into an
// offscreen framebuffer, and each reset must delete it; a game's textures,
// buffers, framebuffers and programs go with its state.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/kropengl.h"
#include "runtime/krlua.h"
#include "support/gl_trace.h"
#include "support/game_window.h"
#include "support/log_capture.h"

namespace {
constexpr int kWidth = 640, kHeight = 480;
constexpr int kResets = 100;
// Mesa keeps a renderbuffer's storage in the C heap: a leaked reset holds
// two window-sized buffers, 2.4 MB; the GL trace itself grows by kilobytes.
constexpr size_t kMaxHeapGrowth = 16 << 20;
// The first few resets warm caches (Mesa's, the allocator's); after them a
// reset that keeps anything shows: one window title set per reset keeps
// 134 KiB of Xlib's memory over 100. Under load the heap in use at any one
// moment varies by tens of KiB (Mesa's rasterizer threads), so the least of
// a few readings at each end is compared.
constexpr int kWarmUpResets = 10;
constexpr int kReadings = 10;
constexpr size_t kMaxSteadyHeapGrowth = 64 << 10;
// Resident memory also holds what the rasterizer threads' arenas keep, which
// grows under load (4 MiB seen) though nothing leaks; a screen's buffers kept
// per reset would be 120 MiB here.
constexpr long kMaxSteadyResidentGrowth = 32 << 20;
// AddressSanitizer holds freed memory back in its quarantine: resident memory
// then grows with what was freed, and only the GL objects tell.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryTells = false;
#else
constexpr bool kResidentMemoryTells = true;
#endif

long resident_bytes() {
  long pages = 0, resident = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm) return -1;
  if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
  fclose(statm);
  return resident * sysconf(_SC_PAGESIZE);
}

std::string fixture(const std::string& path) {
  std::string here = __FILE__;
  std::ifstream in(here.substr(0, here.rfind('/')) + "/../../" + path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Everything that makes GL objects: a depth test (the offscreen screen), an
// image, a FreeType font and the default font (textures), a render target
// (a framebuffer and its texture), a shader (a program).
const char kRichGame[] = R"(
local images = kr.LoadImages({"white16"}, "nearest", "nearest")
local font = kr.LoadFont("DejaVuSans.ttf", 24)
local target = kr.RenderTarget(kr.Layer(images.white16, kr.Text("Reset 123", font)), 64, 64)
local red = kr.Shader[[void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }]]
local shaded = kr.ShaderNode(kr.Text("abc", kr.DefaultFont()), red)
kr.root.child = kr.Layer(kr.DepthTest(kr.Rect(-0.5, -0.5, 0.5, 0.5), true), target, shaded)
)";

class ScreenResetTest : public testing::Test, protected GameWindow {
 protected:
  void SetUp() override {
    game.write("white16.png", fixture("script/targets/white16.png"));
    game.write("DejaVuSans.ttf", fixture("script/fonts/DejaVuSans.ttf"));
    ASSERT_TRUE(open("kr.config.short_name = 'screenresettest'\n",
                     "kr.root.child = kr.DepthTest(kr.Rect(-0.5, -0.5, 0.5, 0.5), true)\n", kWidth, kHeight, 0));
  }
  // Render targets draw into their texture in the step.
  void reset_and_draw() {
    krLuaReset();
    krLuaResizeWindow(kWidth, kHeight);
    krLuaRender();  // runs the start script
    krLuaAdvance(1.0 / 60);
    krLuaRender();
  }
};
}  // namespace

// Found by the checks' lookup in the counts' own (the global) namespace.
static bool operator==(const KRGLObjectCounts& a, const KRGLObjectCounts& b) {
  return a.textures == b.textures && a.buffers == b.buffers && a.framebuffers == b.framebuffers &&
         a.renderbuffers == b.renderbuffers && a.programs == b.programs;
}

static std::ostream& operator<<(std::ostream& out, const KRGLObjectCounts& c) {
  return out << c.textures << " textures, " << c.buffers << " buffers, " << c.framebuffers << " framebuffers, "
             << c.renderbuffers << " renderbuffers, " << c.programs << " programs";
}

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

TEST_F(ScreenResetTest, ResetsOfAGameWithTargetsFontsImagesAndShadersLeaveEveryGLObjectCountFlat) {
  const KRGLObjectCounts before_any_game = krGLObjectCounts();
  game.write("main.lua", kRichGame);
  reset_and_draw();
  const KRGLObjectCounts one_game = krGLObjectCounts();
  for (int i = 0; i < kWarmUpResets; ++i) reset_and_draw();
  long before = resident_bytes();
  std::vector<size_t> heap;
  for (int i = 0; i < kResets; ++i) {
    reset_and_draw();
    ASSERT_EQ(krGLObjectCounts(), one_game) << "after reset " << i + 1;
    glFinish();
    heap.push_back(mallinfo2().uordblks);
  }
  const size_t heap_before = *std::min_element(heap.begin(), heap.begin() + kReadings);
  const size_t heap_after = *std::min_element(heap.end() - kReadings, heap.end());
  long after = resident_bytes();
  krLuaTeardown();
  const KRGLObjectCounts after_teardown = krGLObjectCounts();
  printf("live GL objects: %s before the game; %s while each of %d games runs; %s after the last teardown; "
         "over %d resets after %d to warm up: heap in use %zu -> %zu KiB, RSS %ld -> %ld KiB\n",
         testing::PrintToString(before_any_game).c_str(), testing::PrintToString(one_game).c_str(),
         kResets + kWarmUpResets + 1, testing::PrintToString(after_teardown).c_str(), kResets, kWarmUpResets,
         heap_before >> 10, heap_after >> 10, before >> 10, after >> 10);
  EXPECT_GE(one_game.textures, before_any_game.textures + 4) << "image, font pages, default font, target";
  EXPECT_GE(one_game.framebuffers, before_any_game.framebuffers + 2) << "the offscreen screen and the target";
  EXPECT_GE(one_game.programs, before_any_game.programs + 1);
  EXPECT_EQ(after_teardown, before_any_game) << "the game's objects go with its state";
  EXPECT_LT(heap_after, heap_before + kMaxSteadyHeapGrowth);
  if (kResidentMemoryTells) {
    EXPECT_LT(after, before + kMaxSteadyResidentGrowth);
  }
}

// The start script runs in the first frame before the frame is set up: a
// depth test it draws must find the screen's size already.
TEST_F(ScreenResetTest, ADepthTestInTheStartScriptDrawsOffscreen) {
  game.write("main.lua", "kr.DrawSceneNode(kr.DepthTest(kr.Rect(-0.5, -0.5, 0.5, 0.5), true))\n");
  LogCapture log;
  reset_and_draw();
  EXPECT_EQ(log.captured(), std::vector<std::string>{});
  EXPECT_EQ(krGLObjectCounts().framebuffers, 1) << "the offscreen screen";
}
