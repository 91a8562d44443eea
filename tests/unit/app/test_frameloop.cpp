/*
 * Runs the frame loop against a platform whose clock moves only by scripted amounts, so timing can
 * be checked without real waiting. In each frame the loop renders, swaps, possibly waits, and then
 * pays the elapsed time with calls to advance; the platform records these for the tests to
 * compare. Step length, vsync and the quit flag are globals shared by the tests, so the fixture
 * sets them before and after each one. Tests that step by hand call start_clock before the first
 * frame. The frame rate counter is tested with plain time stamps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/krframeloop.h"
#include "base/krhost.h"

// A platform whose clock advances by a scripted duration each frame.
class ScriptedPlatform : public KRFramePlatform {
 public:
  std::vector<double> frame_times;  // seconds each frame takes
  std::vector<double> steps;        // dt of every advance call
  std::vector<int> steps_per_frame;
  bool open = true;
  int renders = 0;
  double clock = 0;
  size_t frame = 0;
  // Called after the step has been recorded, so steps.size() already includes the step in
  // progress.
  void (*during_advance)(ScriptedPlatform&) = nullptr;

  bool window_open() override { return open; }
  bool mode_switch_pending() override { return false; }
  void switch_mode() override {}
  void render() override {
    ++renders;
    // Opens the count for this frame, which advance then raises. A render must come before any
    // advance, since back() on an empty vector is undefined.
    steps_per_frame.push_back(0);
  }
  // Frames past the end of the script take 1/60 s.
  void swap_and_poll() override { clock += frame < frame_times.size() ? frame_times[frame++] : 1.0 / 60; }
  double now() override { return clock; }
  void advance(double dt) override {
    steps.push_back(dt);
    ++steps_per_frame.back();
    if (during_advance) during_advance(*this);
  }
  double interval = 1.0 / 60;
  std::vector<double> waits;
  double refresh_interval() override { return interval; }
  void wait(double seconds) override {
    waits.push_back(seconds);
    // Waiting moves the clock too, so a paced frame is measured at its full length.
    clock += seconds;
  }
};

class FrameLoopTest : public testing::Test {
 protected:
  // The scripted frames take the time they are given: unpaced unless a
  // test asks for vsync.
  void SetUp() override {
    kr_quit = false;
    kr_fixed_update_time = 1.0 / 60;
    kr_vsync = false;
  }
  void TearDown() override {
    kr_quit = false;
    kr_fixed_update_time = 1.0 / 60;
    // Vsync is left on here, although SetUp turns it off for each test.
    kr_vsync = true;
  }
  void run_frames(KRFrameLoop& loop, int n) {
    for (int i = 0; i < n; ++i) loop.run_frame();
  }
  ScriptedPlatform platform;
  // Declared after platform because members are built in that order and the loop is constructed
  // from it.
  KRFrameLoop loop{platform};
};

TEST_F(FrameLoopTest, SteadySixtyFramesPerSecondRunsOneStepEachFrame) {
  loop.start_clock();
  run_frames(loop, 120);
  for (int count : platform.steps_per_frame) EXPECT_EQ(count, 1);
  for (double dt : platform.steps) EXPECT_DOUBLE_EQ(dt, 1.0 / 60);
}

TEST_F(FrameLoopTest, StallCountsAsOneFifteenthOfASecond) {
  platform.frame_times = {1.0 / 60, 0.5, 1.0 / 60};
  loop.start_clock();
  run_frames(loop, 2);
  int stalled = platform.steps_per_frame[1];
  // The half second counts as 1/15 s, which is four steps of 1/60; rounding in the sum may tip it
  // to a fifth.
  EXPECT_TRUE(stalled == 4 || stalled == 5) << stalled;
  EXPECT_LE(loop.accumulator(), kClockRounding);
  // The remainder may be negative, by up to one step, because a step may run before its whole
  // length has elapsed.
  EXPECT_GT(loop.accumulator(), -1.0 / 60 - 1e-9);
}

TEST_F(FrameLoopTest, StepChangedDuringAStepIsUsedForTheSubtraction) {
  // The script doubles the step inside the first call: 1/15 s of time is
  // then paid by one 1/60 step and then 1/30 steps.
  platform.frame_times = {1.0 / 15};
  platform.during_advance = [](ScriptedPlatform&) { kr_fixed_update_time = 1.0 / 30; };
  loop.start_clock();
  loop.run_frame();
  // The subtraction uses the step length as it stands after the call: 1/15 - 1/30 - 1/30 leaves
  // nothing after two steps. Subtracting the old 1/60 first would leave 1/60 over and cause a
  // third.
  ASSERT_EQ(platform.steps.size(), 2u);
  EXPECT_DOUBLE_EQ(platform.steps[0], 1.0 / 60);
  EXPECT_DOUBLE_EQ(platform.steps[1], 1.0 / 30);
}

TEST_F(FrameLoopTest, SwitchToVariableStepsInsideAStepDoesNotSpin) {
  platform.frame_times = {1.0 / 60, 0.001, 0.002};
  platform.during_advance = [](ScriptedPlatform&) { kr_fixed_update_time = 0; };
  loop.start_clock();
  run_frames(loop, 3);
  ASSERT_EQ(platform.steps.size(), 2u);
  // Once the length is 0, subtracting it would never use up the time, so the first frame has to
  // end after its one step. The next frames add 0.001 and 0.002, which are paid together.
  EXPECT_NEAR(platform.steps[1], 0.003, 1e-12);
}

TEST_F(FrameLoopTest, VariableStepsAccumulateBelowThreshold) {
  kr_fixed_update_time = 0;
  platform.frame_times = {0.001, 0.001, 0.001, 0.004, 0.01};
  loop.start_clock();
  run_frames(loop, 5);
  // Two frames of 0.001 s are held back and the third brings the sum to 0.003, so the threshold
  // lies above 0.002 and no higher than 0.003.
  EXPECT_EQ(platform.steps_per_frame, (std::vector<int>{0, 0, 1, 1, 1}));
  ASSERT_EQ(platform.steps.size(), 3u);
  EXPECT_NEAR(platform.steps[0], 0.003, 1e-12);
  EXPECT_NEAR(platform.steps[1], 0.004, 1e-12);
  EXPECT_NEAR(platform.steps[2], 0.01, 1e-12);
}

TEST_F(FrameLoopTest, ClosedWindowFinishesTheFrameThenStops) {
  platform.open = false;
  loop.run();
  // The window is closed from the start, yet one frame is drawn and stepped: the check ends the
  // loop after a frame, not before it.
  EXPECT_EQ(platform.renders, 1);
  EXPECT_EQ(platform.steps.size(), 1u);
}

TEST_F(FrameLoopTest, QuitDuringAFrameCompletesItsSteps) {
  platform.frame_times = {1.0 / 60, 1.0 / 20};
  platform.during_advance = [](ScriptedPlatform& p) {
    // The second step is the first of the three that the 1/20 s frame owes. The other two must
    // still run, which makes four in total.
    if (p.steps.size() == 2) kr_quit = true;
  };
  loop.run();
  EXPECT_EQ(platform.renders, 2);
  EXPECT_GE(platform.steps.size(), 4u);
}

// --- pacing ---

TEST_F(FrameLoopTest, VsyncRequestedButNotHeldWaitsOutTheRefresh) {
  kr_vsync = true;
  platform.frame_times = std::vector<double>(10, 0.001);
  loop.start_clock();
  run_frames(loop, 10);
  ASSERT_EQ(platform.waits.size(), 10u);
  for (double wait : platform.waits) EXPECT_NEAR(wait, 1.0 / 60 - 0.001, 1e-12);
  for (int count : platform.steps_per_frame) EXPECT_EQ(count, 1);
  EXPECT_NEAR(platform.clock, 10.0 / 60, 1e-9);
}

TEST_F(FrameLoopTest, PacingFollowsTheDisplaysRate) {
  kr_vsync = true;
  platform.interval = 1.0 / 144;
  platform.frame_times = {0.001, 0.001};
  loop.start_clock();
  run_frames(loop, 2);
  ASSERT_EQ(platform.waits.size(), 2u);
  EXPECT_NEAR(platform.waits[1], 1.0 / 144 - 0.001, 1e-12);
}

TEST_F(FrameLoopTest, NothingWaitsWhenTheDisplayHoldsFramesOrVsyncIsOff) {
  struct Case {
    bool vsync;
    double frame_time;
  } cases[] = {
      {true, 1.0 / 60},   // held by the display
      {true, 0.012},      // a slow frame, past half the refresh
      {false, 0.001},     // unpaced on request
  };
  // Each row gets its own platform and loop, so no waits carry over. At 0.012 s a frame is past
  // half of 1/60 s, about 0.0083, and is left unpaced.
  for (const Case& c : cases) {
    ScriptedPlatform unpaced;
    KRFrameLoop unpaced_loop{unpaced};
    kr_vsync = c.vsync;
    unpaced.frame_times = std::vector<double>(5, c.frame_time);
    unpaced_loop.start_clock();
    run_frames(unpaced_loop, 5);
    EXPECT_TRUE(unpaced.waits.empty()) << c.vsync << " " << c.frame_time;
  }
}

// --- frame rate ---

TEST(FrameRate, CountsTheFramesOfTheLastSecond) {
  KRFrameRate rate;
  EXPECT_EQ(rate.per_second(), 0);
  // Steps that binary fractions hold exactly, so no frame sits on the edge.
  double t = 0;
  // After 128 frames the time is 2. The frame at 1 is a full second old and no longer counts,
  // which leaves the 64 from 1 + 1/64 to 2.
  for (int i = 0; i < 128; ++i) rate.frame_shown(t += 1.0 / 64);
  EXPECT_EQ(rate.per_second(), 64);
  for (int i = 0; i < 32; ++i) rate.frame_shown(t += 1.0 / 32);
  EXPECT_EQ(rate.per_second(), 32);
  rate.frame_shown(t += 2.5);
  EXPECT_EQ(rate.per_second(), 1) << "a stall leaves only the frame after it";
}

TEST_F(FrameLoopTest, TheLoopCountsEveryFrameItShows) {
  kr_vsync = true;
  platform.frame_times = std::vector<double>(200, 0.002);
  loop.start_clock();
  run_frames(loop, 200);
  // Paced, the 200 frames span over three seconds, so the last second is full. Without waits they
  // would all fall within 0.4 s.
  EXPECT_NEAR(kr_frame_rate.per_second(), 60, 1) << "paced to the refresh";
}
