/*
 * Compares the profiler's figures with an independent trace of the OpenGL calls, and checks that
 * its history is bounded. A frame is reported in a fixed order: drawing_begins, the drawing,
 * drawing_ends, then frame_ends with the times in seconds, after which last() and history() can be
 * read. The fixture needs a working window.
 */
#include <gtest/gtest.h>

#include "app/krstats.h"
#include "gfx/kropengl.h"
#include "support/gl_trace.h"
#include "support/gl_window.h"

namespace {
class ProfilerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The window supplies the context that the state setup below relies on, so a failure here ends
    // SetUp and the test body is skipped.
    ASSERT_TRUE(window.ok());
    krInitGLState();
    krSetBatching(true);
  }
  GLWindow window{64, 64};
};

const float kSquare[] = {0, 0, 1, 0, 1, 1, 0, 1};
const int16_t kCorners[] = {0, 0, 8192, 0, 8192, 8192, 0, 8192};
}  // namespace

// A frame of two textures, batched quads and a draw of its own: the
// profiler's figures are the calls the device layer issued.
TEST_F(ProfilerTest, AFramesFiguresAreTheCallsTheDeviceLayerIssued) {
  unsigned first = krGenTexture(), second = krGenTexture();
  krEnableTexturing();
  krEnableVertexArrays();
  krEnableTextureCoordArrays();
  KRProfiler profiler;
  // Tracing starts after the textures and arrays are set up, so those calls stay out of the
  // counts.
  GLTrace trace;
  profiler.drawing_begins();
  krBindTexture(first);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(krBatchFan(kSquare, 4, kCorners));
  krBindTexture(second);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(krBatchFan(kSquare, 4, kCorners));
  // This texture is already bound, so the call must reach neither the trace nor the switch count.
  krBindTexture(second);
  krDisableTextureCoordArrays();
  krVertexPointer(2, KR_VERT_FLOAT, 0, kSquare);
  krDrawArrays(KR_DRAW_TRIANGLE_FAN, 0, 4);
  profiler.drawing_ends();
  profiler.frame_ends(0.02, 0.005, 1);

  const KRFrameFigures& figures = profiler.last();
  EXPECT_EQ(figures.draw_calls, static_cast<unsigned long>(trace.count("glDrawArrays(") +
                                                           trace.count("glDrawElements(")));
  EXPECT_EQ(figures.texture_switches, static_cast<unsigned long>(trace.count("glBindTexture(")));
  // Three quads go out in one batch and two in another, and the direct draw makes three calls. The
  // quads figure counts the batched ones, 3 + 2.
  EXPECT_EQ(figures.draw_calls, 3u) << "a flush before each switch and the draw of its own";
  EXPECT_EQ(figures.texture_switches, 2u) << "binding the bound texture again is no switch";
  EXPECT_EQ(figures.quads, 5u);
  EXPECT_DOUBLE_EQ(figures.frame_ms, 20);
  EXPECT_DOUBLE_EQ(figures.step_ms, 5);
  EXPECT_EQ(figures.steps, 1);
  krDeleteTexture(first);
  krDeleteTexture(second);
}

TEST_F(ProfilerTest, TheHistoryKeepsTheLastThreeSeconds) {
  KRProfiler profiler;
  for (size_t i = 0; i < KRProfiler::kHistory + 20; ++i) {
    profiler.drawing_begins();
    profiler.drawing_ends();
    profiler.frame_ends(i / 1000.0, 0, 0);
  }
  ASSERT_EQ(profiler.history().size(), KRProfiler::kHistory);
  // The first 20 of the kHistory + 20 frames have dropped out. The oldest left is number 20, at
  // 0.020 s or 20 ms.
  EXPECT_DOUBLE_EQ(profiler.history().front().frame_ms, 20);
  EXPECT_DOUBLE_EQ(profiler.history().back().frame_ms, KRProfiler::kHistory + 19);
}
