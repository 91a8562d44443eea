#include "tools/push/krpush.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/krgamefilter.h"
#include "base/krutil.h"
#include "devlink/krnet.h"
#include "formats/krsha1.h"
#include "tools/push/krwatch.h"

namespace {

constexpr int kPollMs = 20;
// Editors write a file in several steps; changes are pushed once they stop.
constexpr double kSettleTime = 0.1;
// After a failed connection, before listening for announcements again.
constexpr double kRetryPause = 1.0;
// How long --once waits for the game, and then for it to take everything.
constexpr double kOnceTimeout = 30.0;
// How long --once watches a restarted game: a script error in its config or
// start script ends it within this time.
constexpr double kOnceRunCheck = 1.0;

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

bool starts_with(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// The game's report that it could not write a pushed file. Other lines start
// alike ("Unable to open audio device").
bool file_not_taken(const std::string& text) {
  return (starts_with(text, "Unable to open ") && text.find(" for writing: ") != std::string::npos) ||
         starts_with(text, "Unable to write to ") || starts_with(text, "Refused to sync ");
}

// The SHA-1 of the file's bytes in hexadecimal, or empty when it cannot be read.
std::string digest_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  KRSHA1 sha1;
  sha1.update(bytes.data(), bytes.size());
  KRSHA1Digest digest;
  sha1.finish(&digest);
  std::unique_ptr<char[]> text(digest.tostr());
  return text.get();
}

class PushSession {
 public:
  explicit PushSession(const KRPushSettings& settings) : settings_(settings), watch_(settings.dir) {}
  int run();

 private:
  void step_link();
  void connected();
  void read_game_lines();
  void push_all();
  // Queues the files whose bytes differ from what the game last got; true
  // when it queued any.
  bool queue_changed(const std::vector<std::string>& names);
  // The changed files, then a Reset when there were any.
  void push(const std::vector<std::string>& names);
  void read_keys();
  void command(char key);
  bool once_finished(int* status);

  const KRPushSettings& settings_;
  KRDirectoryWatch watch_;
  bool connected_ = false;
  bool quit_ = false;
  bool keys_open_ = true;
  std::string key_line_;
  double pause_until_ = 0;
  // Name to the digest of the bytes the game last got from this connection.
  std::map<std::string, std::string> pushed_;
  std::set<std::string> pending_;
  double settle_at_ = 0;
  // --once: files not yet written by the game, when it restarted (0: not
  // yet), whether a file failed and whether the game went away.
  std::set<std::string> unconfirmed_;
  double reset_at_ = 0;
  bool file_failed_ = false;
  bool lost_ = false;
  bool stopped_ = false;  // at a script error, since the last restart
};

int PushSession::run() {
  // Started in the background of a shell, reading the terminal would stop
  // the program; the read fails instead and the keys are left alone.
  signal(SIGTTIN, SIG_IGN);
  if (!watch_.error().empty()) {
    krLog("karvel-push: %s", watch_.error().c_str());
    return 1;
  }
  krToolSideInit();
  krLog("karvel-push: waiting for a game on %s port %d (karvel --link)", settings_.address.c_str(), settings_.port);
  if (!settings_.once) krLog("karvel-push: type r and Enter to restart the game, s to suspend, p to resume, q to quit");
  double deadline = now() + kOnceTimeout;
  while (!quit_) {
    if (now() >= pause_until_) step_link();
    int status;
    if (settings_.once && once_finished(&status)) return status;
    if (settings_.once && now() > deadline) {
      krLog("karvel-push: %s within %.0f s", connected_ ? "the game did not take every file" : "no game announced itself",
            kOnceTimeout);
      return 1;
    }

    pollfd waiting[] = {{watch_.fd(), POLLIN, 0}, {keys_open_ ? STDIN_FILENO : -1, POLLIN, 0}};
    poll(waiting, 2, kPollMs);
    if (waiting[0].revents & POLLIN) {
      for (const std::string& name : watch_.changes()) pending_.insert(name);
      settle_at_ = now() + kSettleTime;
    }
    if (waiting[1].revents & (POLLIN | POLLHUP)) read_keys();
    if (!pending_.empty() && now() >= settle_at_) {
      // Without a game there is nothing to do: a new connection gets everything.
      if (connected_) push({pending_.begin(), pending_.end()});
      pending_.clear();
    }
  }
  krToolSideShutdown();
  return 0;
}

void PushSession::step_link() {
  int retries = krToolSideRetries();
  krToolSideStep();
  read_game_lines();
  if (krToolSideRetries() != retries) pause_until_ = now() + kRetryPause;
  if (!connected_ && krToolSideIsReady()) {
    connected_ = true;
    connected();
  } else if (connected_ && !krToolSideIsReady()) {
    connected_ = false;
    lost_ = true;
    if (!settings_.once) krLog("karvel-push: the game went away; waiting for it to announce itself again");
  }
}

void PushSession::connected() {
  krLog("karvel-push: connected; pushing %s", settings_.dir.c_str());
  pushed_.clear();
  reset_at_ = 0;
  push_all();
}

void PushSession::read_game_lines() {
  while (std::unique_ptr<char[]> line = krToolSidePopLog()) {
    printf("%s\n", line.get());
    fflush(stdout);
    std::string text = line.get();
    if (starts_with(text, "Synced ")) unconfirmed_.erase(text.substr(7));
    if (text == kKRLinkResetLine) {
      reset_at_ = now();
      stopped_ = false;
    }
    if (text == kKRLinkStoppedLine) stopped_ = true;
    if (file_not_taken(text)) file_failed_ = true;
  }
}

void PushSession::push_all() {
  std::vector<std::string> names;
  DIR* dir = opendir(settings_.dir.c_str());
  if (!dir) {
    krLog("karvel-push: cannot read %s", settings_.dir.c_str());
    file_failed_ = true;
    return;
  }
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    struct stat st;
    if (krIgnoredGameFile(name) || stat((settings_.dir + "/" + name).c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      names.push_back(name);
    } else if (S_ISDIR(st.st_mode)) {
      krLog("karvel-push: leaving out %s/ (the link carries files directly in the game directory)", name.c_str());
    }
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  queue_changed(names);
  // The game reruns what it now holds even when it held it all already.
  krToolSideReset();
}

void PushSession::push(const std::vector<std::string>& names) {
  if (queue_changed(names)) krToolSideReset();
}

bool PushSession::queue_changed(const std::vector<std::string>& names) {
  bool queued = false;
  for (const std::string& name : names) {
    std::string path = settings_.dir + "/" + name;
    std::string digest = digest_of(path);
    // A file the game wrote back with the same bytes (both on one
    // directory) is not pushed again.
    if (digest.empty() || pushed_[name] == digest) continue;
    if (!krToolSideUpdateFile(path.c_str())) {
      file_failed_ = true;
      continue;
    }
    pushed_[name] = digest;
    unconfirmed_.insert(name);
    queued = true;
  }
  return queued;
}

void PushSession::read_keys() {
  char bytes[256];
  ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n <= 0) {
    keys_open_ = false;
    return;
  }
  for (ssize_t i = 0; i < n; ++i) {
    if (bytes[i] != '\n') {
      key_line_ += bytes[i];
      continue;
    }
    size_t key = key_line_.find_first_not_of(" \t\r");
    if (key != std::string::npos) command(key_line_[key]);
    key_line_.clear();
  }
}

void PushSession::command(char key) {
  if (key == 'q') {
    quit_ = true;
    return;
  }
  if (!connected_) {
    krLog("karvel-push: no game connected yet");
    return;
  }
  switch (key) {
    case 'r':
      krToolSideReset();
      break;
    case 's':
      krToolSideSuspend();
      break;
    case 'p':
      krToolSideResume();
      break;
    default:
      krLog("karvel-push: r restarts the game, s suspends it, p resumes it, q quits");
  }
}

bool PushSession::once_finished(int* status) {
  *status = 1;
  if (file_failed_) {
    krLog("karvel-push: the game did not take every file of %s", settings_.dir.c_str());
    return true;
  }
  if (lost_) {
    krLog("karvel-push: the game went away before it had run the files; its last lines are above");
    return true;
  }
  if (stopped_ && reset_at_ != 0) {
    krLog("karvel-push: the game stopped at a script error; its report is above");
    return true;
  }
  if (!connected_ || !unconfirmed_.empty() || reset_at_ == 0 || now() < reset_at_ + kOnceRunCheck) return false;
  krLog("karvel-push: the game took every file and restarted");
  *status = 0;
  return true;
}

}  // namespace

KRPushSettings::KRPushSettings() : port(krLinkDefaultConfig().port) {}

int krPush(const KRPushSettings& settings) {
  KRLinkConfig config = krLinkDefaultConfig();
  config.bind_address = settings.address;
  config.port = settings.port;
  krLinkSetConfig(config);
  return PushSession(settings).run();
}
