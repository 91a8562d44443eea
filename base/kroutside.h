// What a game reads from outside the engine besides its input events: the
// clock, key and pad state, the frame rate, audio progress, HTTP replies and
// the saved state. Each read passes through here, so a recording can write
// it down and a replay can hand back what was written instead.
#pragma once

#include <string>

// Set by a recording or a replay for the length of the run.
class KROutsideTape {
 public:
  virtual ~KROutsideTape() = default;
  // Recording: writes the value down. Replay: replaces it with the recorded
  // one; a replay whose game reads something else here stops.
  virtual void pass(const char* source, std::string* value) = 0;
  virtual bool replaying() const = 0;
};

// Null ends the recording or replay; the tape stays the caller's.
void krSetOutsideTape(KROutsideTape* tape);

// True while a replay runs: a read whose live value has effects (an HTTP
// transfer) skips it and takes the recorded value only.
bool krOutsideReplaying();

// The live value, or during a replay the recorded one.
double krOutsideNumber(const char* source, double live);
bool krOutsideBool(const char* source, bool live);
std::string krOutsideText(const char* source, const std::string& live);
