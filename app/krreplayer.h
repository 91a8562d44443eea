// karvel --replay: runs the game on a recording instead of the window's
// input and the clock, checking each digest, and stops at the first step
// whose digest differs, naming the step and what differs.
#pragma once

#include <cstddef>
#include <string>

#include "app/krframeloop.h"
#include "base/kroutside.h"
#include "app/krrecordfile.h"
#include "runtime/krsnapshot.h"

struct KRCommandLine;
class KRClient;

class KRReplayer : public KROutsideTape {
 public:
  ~KRReplayer() override;

  // Reads the whole recording; false with the reason when it cannot be used.
  bool load(const char* path, std::string* error);
  // Takes the outside values and mutes the window's input, before set-up.
  void begin();
  // Runs the recording's frames on the platform. Returns the exit status
  // after logging how the replay went.
  int run(KRFramePlatform& platform, bool real_time);

  void pass(const char* source, std::string* value) override;
  bool replaying() const override { return true; }

 private:
  // Logs where and how the replay parted from the recording and ends the
  // process: the game cannot go on from a state the recording does not have.
  [[noreturn]] void part(const std::string& what);
  std::string where() const;
  void check_digest(const KRRecord& record);
  void deliver(const KREvent& event);
  void frame_begins(KRFramePlatform& platform);

  KRRecording recording_;
  std::string path_;
  size_t next_ = 0;  // the record to replay next
  int steps_ = 0, frames_ = 0;
  bool in_step_ = false;
  bool resizing_ = false;  // a recorded resize is passing the tap
  // The frame being replayed, for the profiler.
  struct {
    double began = -1;  // when the frame before began
    double step_seconds = 0;
    int steps = 0;
  } frame_;
  KRSnapshot expected_;
};

// The whole run of karvel --replay FILE GAME.
int krReplayMain(KRClient& client, const KRCommandLine& command_line);
