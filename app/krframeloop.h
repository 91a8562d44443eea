// The frame loop, independent of the window toolkit so its timing can be
// driven by a scripted clock.
#pragma once

#include <deque>

// What one frame of the loop needs from the outside world.
class KRFramePlatform {
 public:
  virtual ~KRFramePlatform() = default;
  virtual bool window_open() = 0;
  virtual bool mode_switch_pending() = 0;
  virtual void switch_mode() = 0;
  virtual void render() = 0;
  // Shows the frame and delivers the input that arrived meanwhile.
  virtual void swap_and_poll() = 0;
  virtual double now() = 0;
  virtual void advance(double dt) = 0;
  // The display's refresh interval in seconds, 1/60 when it is not known.
  virtual double refresh_interval() = 0;
  virtual void wait(double seconds) = 0;
};

// A frame that took longer than this counts as this long: the game slows
// down instead of trying to catch up.
constexpr double kMaxFrameTime = 1.0 / 15.0;
// Time below the clock's resolution: rounding in the frame-time subtraction
// must not buy a steady 60 Hz frame a second step.
constexpr double kClockRounding = 1e-9;
// With variable steps, shorter spans are saved up for the next frame.
constexpr double kMinVariableStep = 0.0025;
// With vsync requested, a frame shown within this part of the refresh
// interval after the one before was not held back by the display (the
// driver ignores the request): the loop waits out the rest of the interval
// itself. A display that does hold frames never comes near this.
constexpr double kUnheldFramePart = 0.5;

// Counts the frames shown over the last second.
class KRFrameRate {
 public:
  void frame_shown(double time);
  int per_second() const { return static_cast<int>(shown_.size()); }

 private:
  std::deque<double> shown_;  // times within a second of the newest
};

// The frames per second of the program's frame loop, as kr.GetFPS reports.
extern KRFrameRate kr_frame_rate;

class KRFrameLoop {
 public:
  explicit KRFrameLoop(KRFramePlatform& platform) : platform_(platform) {}

  // Runs frames until kr_quit is seen between two frames.
  void run();
  void run_frame();
  // Spends elapsed time on simulation steps, in fixed or variable size;
  // returns how many it took.
  int consume(double elapsed);

  double accumulator() const { return accumulator_; }
  void start_clock() { t0_ = platform_.now(); }

 private:
  // With vsync requested, waits out the refresh interval when the display
  // did not.
  void pace();

  KRFramePlatform& platform_;
  double t0_ = 0;  // when the previous frame was shown
  double accumulator_ = 0;
};
