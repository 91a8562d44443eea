#include "app/krframeloop.h"

#include <algorithm>

#include "app/krstats.h"
#include "base/krhost.h"

// Per process: the frame loop's, which runs on through resets.
KRFrameRate kr_frame_rate;

void KRFrameRate::frame_shown(double time) {
  // A clock that went back belongs to a new loop: its count starts afresh.
  if (!shown_.empty() && time < shown_.back()) shown_.clear();
  shown_.push_back(time);
  while (shown_.front() <= time - 1.0) shown_.pop_front();
}

void KRFrameLoop::run() {
  start_clock();
  while (!kr_quit) run_frame();
}

void KRFrameLoop::run_frame() {
  // A closed window still finishes this frame.
  if (!platform_.window_open()) kr_quit = true;
  if (platform_.mode_switch_pending()) platform_.switch_mode();
  platform_.render();
  platform_.swap_and_poll();
  pace();
  double t1 = platform_.now();
  kr_frame_rate.frame_shown(t1);
  int steps = consume(t1 - t0_);
  kr_profiler.frame_ends(t1 - t0_, platform_.now() - t1, steps);
  t0_ = t1;
}

void KRFrameLoop::pace() {
  if (!kr_vsync) return;
  double interval = platform_.refresh_interval();
  double elapsed = platform_.now() - t0_;
  if (elapsed < interval * kUnheldFramePart) platform_.wait(interval - elapsed);
}

int KRFrameLoop::consume(double elapsed) {
  int steps = 0;
  accumulator_ += std::min(kMaxFrameTime, elapsed);
  if (kr_fixed_update_time > 0) {
    while (accumulator_ > kClockRounding) {
      platform_.advance(kr_fixed_update_time);
      ++steps;
      // The step may have been changed by the script during that call; a
      // switch to variable steps must not spin here forever.
      if (kr_fixed_update_time <= 0) {
        accumulator_ = 0;
        break;
      }
      accumulator_ -= kr_fixed_update_time;
    }
  } else if (accumulator_ > kMinVariableStep) {
    platform_.advance(accumulator_);
    accumulator_ = 0;
    ++steps;
  }
  return steps;
}
