/*
 * Plays a recording back and stops at the first place where the game does something else. run()
 * walks the records with next_ and drives the platform from them; while the game runs inside a
 * frame or a step, its outside reads come back through pass(), which takes value records from the
 * same next_. The order of the records is therefore itself checked. load() comes first, then
 * begin(), which must precede the client's start so that set-up reads recorded values too.
 */
#include "app/krreplayer.h"

#include <cstdlib>

#include <GLFW/glfw3.h>

#include "app/krclient.h"
#include "app/krrecorder.h"
#include "app/krstats.h"
#include "base/krhost.h"
#include "base/krutil.h"
#include "runtime/krlua.h"
#include "runtime/krlualibs.h"

KRReplayer::~KRReplayer() {
  krSetOutsideTape(nullptr);
  krLuaSetEventTap(nullptr);
}

bool KRReplayer::load(const char* path, std::string* error) {
  path_ = path;
  return krReadRecording(path, &recording_, error);
}

void KRReplayer::begin() {
  // Only the Lua name of this header is compared, and a difference is a warning: the digests will
  // show whether it matters.
  KRRecording here = krRecordingHeader("");
  if (!recording_.lua.empty() && recording_.lua != here.lua) {
    krLog("karvel: WARNING: %s was recorded on %s and this karvel runs %s; the replay may part from it",
          path_.c_str(), recording_.lua.c_str(), here.lua.c_str());
  }
  krLuaSetRunSeed(recording_.seed);
  krSetOutsideTape(this);
  // The tap answers true only while deliver() replays a resize, unlike the recorder's, which
  // answers true to every event.
  krLuaSetEventTap([this](const KREvent&) { return resizing_; });
}

// With 12 steps and 5 frames this is "step 12" while a step or its digest is handled, otherwise
// "frame 5 (after step 12)".
std::string KRReplayer::where() const {
  if (in_step_) return "step " + std::to_string(steps_);
  return "frame " + std::to_string(frames_) + " (after step " + std::to_string(steps_) + ")";
}

// Does not return. Callers rely on that: pass() reads the record right after the test that there
// is one.
void KRReplayer::part(const std::string& what) {
  krLog("karvel: the replay differs from %s at %s: %s", path_.c_str(), where().c_str(), what.c_str());
  exit(1);
}

static std::string record_name(const KRRecord& record) {
  // In the order of KRRecord::Kind, which indexes it; a new kind needs its name at the same place.
  static const char* const names[] = {"a frame", "an event", "a step", "a value", "a digest", "a mode switch",
                                      "its end"};
  return names[record.kind];
}

void KRReplayer::pass(const char* source, std::string* value) {
  if (next_ >= recording_.records.size()) part(std::string("the game reads ") + source + " after the recording ends");
  const KRRecord& record = recording_.records[next_];
  if (record.kind != KRRecord::kValue) {
    part(std::string("the game reads ") + source + " where the recording has " + record_name(record) + " (line " +
         std::to_string(record.line) + ")");
  }
  if (record.source != source) {
    part(std::string("the game reads ") + source + " where the recorded game read " + record.source + " (line " +
         std::to_string(record.line) + ")");
  }
  *value = record.text;
  ++next_;
}

void KRReplayer::check_digest(const KRRecord& record) {
  std::vector<std::pair<std::string, std::string>> changed;
  std::vector<std::string> removed;
  // expected_ is carried from digest to digest, as each one holds only what changed since the one
  // before. Skipping a digest would spoil all later ones.
  for (const std::string& path : record.removed) expected_.erase(path);
  for (const auto& entry : record.changed) expected_[entry.first] = entry.second;
  // The rebuilt state is checked against the file's own hash first, so that a damaged file is not
  // reported as a difference in the game.
  if (krSnapshotHash(expected_) != record.hash) {
    krLog("karvel: %s line %d: the digest does not match its changes (the file is damaged)", path_.c_str(),
          record.line);
    exit(1);
  }
  lua_State* L = krLuaState();
  KRSnapshot actual = L ? krLuaSnapshot(L) : KRSnapshot();
  // With the recorded state as the old side, changed holds the game's own values and removed the
  // paths it lacks.
  krSnapshotChanges(expected_, actual, &changed, &removed);
  size_t differences = changed.size() + removed.size();
  if (differences == 0) return;
  // The first difference in path order; the rest are counted.
  std::string first_changed = changed.empty() ? "" : changed[0].first;
  std::string first_removed = removed.empty() ? "" : removed[0];
  std::string what;
  // Both lists are in path order, so the smaller of their first entries is the first difference
  // overall.
  if (!changed.empty() && (removed.empty() || first_changed < first_removed)) {
    auto recorded = expected_.find(first_changed);
    what = first_changed + " is " + changed[0].second +
           (recorded == expected_.end() ? ", which the recorded game did not have"
                                        : ", the recording has " + recorded->second);
  } else {
    what = first_removed + " is missing, the recording has " + expected_[first_removed];
  }
  if (differences > 1) what += " (and " + std::to_string(differences - 1) + " more differences)";
  part(what);
}

// A resize goes through the runtime's entry point, which also fits the
// viewport and publishes its edges, as the window's resize did.
void KRReplayer::deliver(const KREvent& event) {
  if (event.code != KR_EVENT_RESIZE) {
    krLuaDeliverEvent(event);
    return;
  }
  resizing_ = true;
  krLuaResizeWindow(static_cast<float>(event.width), static_cast<float>(event.height));
  resizing_ = false;
}

// The profiler hears of the frame before, now that its steps have run, as
// the frame loop tells it.
void KRReplayer::frame_begins(KRFramePlatform& platform) {
  double now = platform.now();
  // A negative began means that there is no earlier frame to report.
  if (frame_.began >= 0) {
    kr_frame_rate.frame_shown(now);
    kr_profiler.frame_ends(now - frame_.began, frame_.step_seconds, frame_.steps);
  }
  frame_ = {now, 0, 0};
}

int KRReplayer::run(KRFramePlatform& platform, bool real_time) {
  // Without real time the buffer swap should not wait for the display. GLFW needs a current
  // context for this call, so the client must have started.
  if (!real_time) glfwSwapInterval(0);
  double due = platform.now();
  while (next_ < recording_.records.size()) {
    // next_ moves on before the record is handled, because pass() may be called from inside
    // render() or advance() and must find the record after this one.
    const KRRecord& record = recording_.records[next_++];
    switch (record.kind) {
      case KRRecord::kMode:
        kr_fullscreen = record.number != 0;
        if (platform.mode_switch_pending()) platform.switch_mode();
        break;
      case KRRecord::kFrame:
        if (kr_quit) part("the game quit, the recording goes on");
        if (!platform.window_open()) {
          krLog("karvel: replay stopped at %s: the window was closed", where().c_str());
          return 0;
        }
        ++frames_;
        if (real_time) {
          // Due times add up from the start, so a late frame shortens the next wait instead of
          // delaying the rest. From 100, frames of 0, 0.016 and 0.016 put the third at 100.032; at
          // 100.030 it waits 0.002.
          due += record.number;
          double ahead = due - platform.now();
          if (ahead > 0) platform.wait(ahead);
        }
        frame_begins(platform);
        platform.render();
        platform.swap_and_poll();
        break;
      case KRRecord::kEvent:
        deliver(record.event);
        break;
      case KRRecord::kStep:
        // Counted before the step runs, so that a difference inside it names this step.
        ++steps_;
        in_step_ = true;
        {
          double start = platform.now();
          platform.advance(record.number);
          frame_.step_seconds += platform.now() - start;
          ++frame_.steps;
        }
        in_step_ = false;
        break;
      case KRRecord::kValue:
        // Values the game reads are taken by pass(); one that is still here when run() reaches it
        // was not read. part() exits, so the case needs no break.
        part("the recorded game read " + record.source + " here and the game does not (line " +
             std::to_string(record.line) + ")");
      case KRRecord::kDigest:
        in_step_ = true;
        check_digest(record);
        in_step_ = false;
        break;
      case KRRecord::kEnd:
        krLog("karvel: replay of %s matched: %d steps in %d frames, every digest equal", path_.c_str(), steps_,
              frames_);
        return 0;
    }
  }
  krLog("karvel: replay of %s matched up to step %d, where the recording stops without its end (it was cut short)",
        path_.c_str(), steps_);
  return 0;
}

int krReplayMain(KRClient& client, const KRCommandLine& command_line) {
  KRReplayer replayer;
  std::string error;
  if (!replayer.load(command_line.replay.c_str(), &error)) {
    krLog("%s", error.c_str());
    return 1;
  }
  replayer.begin();
  int status = client.start(command_line);
  if (status != 0) return status;
  status = replayer.run(client, command_line.replay_real_time);
  int shutdown_status = client.shutdown();
  // A failed replay counts before a failed shutdown, but the shutdown runs either way.
  return status != 0 ? status : shutdown_status;
}
