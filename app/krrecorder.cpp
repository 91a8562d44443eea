/*
 * Records a game run by sitting between the frame loop and the client. Each frame, step or mode
 * switch is written before it is passed on, so the outside values and events it causes land after
 * it in the file, the order the replayer needs. open() must come before the client starts, since
 * set-up may already read outside values.
 */
#include "app/krrecorder.h"


#include "app/krclient.h"
#include "app/krversion.h"
#include "base/krhost.h"
#include "base/krutil.h"
#include "runtime/krlua.h"
#include "runtime/krlualibs.h"

KRRecording krRecordingHeader(const std::string& game) {
  KRRecording header;
  header.engine = kKRVersion;
#ifdef LUAJIT_VERSION
  header.lua = LUAJIT_VERSION;
#else
  header.lua = LUA_RELEASE;
#endif
  header.game = game;
  return header;
}

void krSnapshotChanges(const KRSnapshot& before, const KRSnapshot& after,
                       std::vector<std::pair<std::string, std::string>>* changed, std::vector<std::string>* removed) {
  // Both snapshots are walked once, side by side, which relies on their ascending key order. From
  // a=1, b=2, d=4 to a=1, b=3, c=5 the changes are b=3 and c=5, and d is removed by the loop at
  // the end.
  auto old_entry = before.begin();
  for (const auto& entry : after) {
    while (old_entry != before.end() && old_entry->first < entry.first) removed->push_back((old_entry++)->first);
    if (old_entry != before.end() && old_entry->first == entry.first) {
      if (old_entry->second != entry.second) changed->push_back(entry);
      ++old_entry;
    } else {
      changed->push_back(entry);
    }
  }
  for (; old_entry != before.end(); ++old_entry) removed->push_back(old_entry->first);
}

KRRecorder::~KRRecorder() {
  // The tape and the tap both hold this object, so they are taken back before its members go.
  krSetOutsideTape(nullptr);
  krLuaSetEventTap(nullptr);
}

bool KRRecorder::open(const char* path, const std::string& game, std::string* error) {
  KRRecording header = krRecordingHeader(game);
  if (!writer_.open(path, header, error)) return false;
  krLuaSetRunSeed(header.seed);
  krSetOutsideTape(this);
  krLuaSetEventTap([this](const KREvent& event) {
    writer_.event(event);
    return true;
  });
  return true;
}

void KRRecorder::finish() { writer_.finish(steps_); }

void KRRecorder::switch_mode() {
  writer_.mode(kr_fullscreen);
  inner_.switch_mode();
}

void KRRecorder::render() {
  double now = inner_.now();
  // A negative last_frame_ means no frame yet; the first one is written as 0 seconds.
  writer_.frame(last_frame_ < 0 ? 0 : now - last_frame_);
  last_frame_ = now;
  inner_.render();
}

void KRRecorder::advance(double dt) {
  writer_.step(dt);
  inner_.advance(dt);
  ++steps_;
  // digest_every_ is a divisor and must not be 0; with 10, digests follow steps 10, 20 and so on.
  if (steps_ % digest_every_ == 0) digest();
}

void KRRecorder::digest() {
  lua_State* L = krLuaState();
  if (!L) return;
  KRSnapshot now = krLuaSnapshot(L);
  std::vector<std::pair<std::string, std::string>> changed;
  std::vector<std::string> removed;
  krSnapshotChanges(snapshot_, now, &changed, &removed);
  writer_.digest(steps_, krSnapshotHash(now), changed, removed);
  snapshot_ = std::move(now);
}

int krRecordMain(KRClient& client, const KRCommandLine& command_line) {
  KRRecorder recorder(client, command_line.digest_every);
  std::string error;
  if (!recorder.open(command_line.record.c_str(), command_line.dir, &error)) {
    krLog("%s", error.c_str());
    return 1;
  }
  int status = client.start(command_line);
  if (status != 0) return status;
  KRFrameLoop loop(recorder);
  loop.run();
  // The end record comes before shutdown; the writer ignores whatever is still read after it.
  recorder.finish();
  krLog("karvel: recorded %s", command_line.record.c_str());
  return client.shutdown();
}
