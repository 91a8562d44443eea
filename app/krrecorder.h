// karvel --record: plays the game as usual and writes down everything that
// feeds it from outside (host/krrecordfile.h), with a digest of what the
// game can observe after every step.
#pragma once

#include <string>

#include "app/krframeloop.h"
#include "base/kroutside.h"
#include "app/krrecordfile.h"
#include "runtime/krsnapshot.h"

struct KRCommandLine;
class KRClient;

// Stands between the frame loop and the window: frames, steps and mode
// switches pass through it on their way to the window's platform.
class KRRecorder : public KRFramePlatform, public KROutsideTape {
 public:
  KRRecorder(KRFramePlatform& inner, int digest_every) : inner_(inner), digest_every_(digest_every) {}
  ~KRRecorder() override;

  // Creates the file and starts taking input, before the game's set-up.
  bool open(const char* path, const std::string& game, std::string* error);
  // Writes the end record.
  void finish();

  bool window_open() override { return inner_.window_open(); }
  bool mode_switch_pending() override { return inner_.mode_switch_pending(); }
  void switch_mode() override;
  void render() override;
  void swap_and_poll() override { inner_.swap_and_poll(); }
  double now() override { return inner_.now(); }
  void advance(double dt) override;
  double refresh_interval() override { return inner_.refresh_interval(); }
  void wait(double seconds) override { inner_.wait(seconds); }

  void pass(const char* source, std::string* value) override { writer_.value(source, *value); }
  bool replaying() const override { return false; }

 private:
  void digest();

  KRFramePlatform& inner_;
  KRRecordWriter writer_;
  int digest_every_;
  int steps_ = 0;
  double last_frame_ = -1;
  KRSnapshot snapshot_;  // at the last digest
};

// The whole run of karvel --record FILE GAME.
int krRecordMain(KRClient& client, const KRCommandLine& command_line);

// What a recording's header says of this engine.
KRRecording krRecordingHeader(const std::string& game);

// The changes that turn one snapshot into the next.
void krSnapshotChanges(const KRSnapshot& before, const KRSnapshot& after,
                       std::vector<std::pair<std::string, std::string>>* changed, std::vector<std::string>* removed);
