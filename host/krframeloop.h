// The frame loop, independent of the window toolkit so its timing can be
// driven by a scripted clock.
#pragma once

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
};

// A frame that took longer than this counts as this long: the game slows
// down instead of trying to catch up.
constexpr double kMaxFrameTime = 1.0 / 15.0;
// Time below the clock's resolution: rounding in the frame-time subtraction
// must not buy a steady 60 Hz frame a second step.
constexpr double kClockRounding = 1e-9;
// With variable steps, shorter spans are saved up for the next frame.
constexpr double kMinVariableStep = 0.0025;

class KRFrameLoop {
 public:
  explicit KRFrameLoop(KRFramePlatform& platform) : platform_(platform) {}

  // Runs frames until kr_quit is seen between two frames.
  void run();
  void run_frame();
  // Spends elapsed time on simulation steps, in fixed or variable size.
  void consume(double elapsed);

  double accumulator() const { return accumulator_; }
  void start_clock() { t0_ = platform_.now(); }

 private:
  KRFramePlatform& platform_;
  double t0_ = 0;
  double accumulator_ = 0;
};
