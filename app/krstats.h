// The profiler: what each frame cost and drew, kept for the last few
// seconds by the frame loop; kr.GetStats, which hands the figures to the
// game; and the overlay (F3, or --stats) that shows them over the frame in
// the default font. Measuring is a few clock readings and counter copies a
// frame, whether or not anything shows them.
#pragma once

#include <deque>

#include "gfx/kropengl.h"

struct lua_State;

struct KRFrameFigures {
  double frame_ms = 0;  // since the frame before was shown
  double step_ms = 0;   // in the frame's simulation steps
  int steps = 0;
  // Drawn by the game in the frame; the overlay's own drawing is left out.
  unsigned long draw_calls = 0, quads = 0, texture_switches = 0;
};

class KRProfiler {
 public:
  static constexpr size_t kHistory = 180;  // frames, three seconds at 60 Hz

  // Around the game's drawing of a frame.
  void drawing_begins() { before_ = krDrawCounts(); }
  void drawing_ends();
  // When the frame has been shown and its steps have run.
  void frame_ends(double frame_seconds, double step_seconds, int steps);

  const KRFrameFigures& last() const { return last_; }
  const std::deque<KRFrameFigures>& history() const { return history_; }

  bool overlay = false;

 private:
  KRDrawCounts before_;
  KRFrameFigures drawing_, last_;
  std::deque<KRFrameFigures> history_;  // oldest first
};

extern KRProfiler kr_profiler;

// Pushes the table kr.GetStats returns (docs/reference/host.md).
void krPushStats(lua_State* L);

// After the game's drawing of a frame: counts it, then draws the overlay
// over it when the overlay is on.
void krStatsAfterRender();
