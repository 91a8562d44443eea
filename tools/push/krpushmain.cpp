// karvel-push [options] GAME_DIR: see the usage below.
#include <cstdio>
#include <string>
#include <vector>

#include "base/kroptions.h"
#include "tools/push/krpush.h"

static const char usage_head[] =
    "usage: karvel-push [options] GAME_DIR\n"
    "\n"
    "Keeps a game that runs with karvel --link in step with GAME_DIR: waits for\n"
    "the game to announce itself, pushes every file of GAME_DIR and restarts the\n"
    "game, then pushes each file that changes and restarts the game again. The\n"
    "game reruns its config and start script; kr.state is saved first, for\n"
    "kr.RestoreState() to read back. The game's log lines are printed as they\n"
    "arrive.\n"
    "\n"
    "Files directly in GAME_DIR are pushed (scripts, images, fonts, sounds,\n"
    "models); folders, hidden files and editors' temporary and backup files are\n"
    "left out.\n"
    "\n"
    "Options:\n";

static const char usage_keys[] =
    "\n"
    "While it runs, type a letter and Enter:\n"
    "  r  restart the game\n"
    "  s  suspend the game\n"
    "  p  resume the game\n"
    "  q  quit karvel-push\n";

namespace {
// Options fill this in while the line is parsed, and main acts on it only afterwards. The port
// starts at the link's default, set by the KRPushSettings constructor.
struct PushCommandLine {
  KRPushSettings settings;
  bool help = false;
};
}  // namespace

static const KROption<PushCommandLine> options[] = {
    {"--address", "ADDR",
     "hear games announce themselves on this local address\n"
     "(default 127.0.0.1, games on this machine; 0.0.0.0 also\n"
     "hears games started with karvel --link-address on other\n"
     "machines)",
     [](PushCommandLine* line, const char* address) {
       line->settings.address = address;
       return krOptionIPv4(address);
     }},
    {"--port", "PORT", "the link's port (default 14091)",
     [](PushCommandLine* line, const char* port) { return krOptionPort(port, &line->settings.port); }},
    {"--once", nullptr,
     "push every file, restart the game and exit; the status\n"
     "is 0 when the game took every file, restarted and still\n"
     "runs a second later",
     [](PushCommandLine* line, const char*) {
       line->settings.once = true;
       return true;
     }},
    {"--help", nullptr, "print this help and exit",
     [](PushCommandLine* line, const char*) {
       line->help = true;
       return true;
     }},
};

// The option list between the two fixed texts comes from the same table that main parses with, so
// a new entry in options needs no edit to either text.
static std::string usage() { return usage_head + krOptionsUsage(options) + usage_keys; }

int main(int argc, char** argv) {
  PushCommandLine line;
  std::vector<const char*> dirs;
  std::string error = krApplyOptions(options, argc, argv, &line, &dirs);
  // Tested before the directory count, so --help works without a GAME_DIR and exits with 0; an
  // error found while parsing still wins and ends with 2.
  if (error.empty() && line.help) {
    fputs(usage().c_str(), stdout);
    return 0;
  }
  // An earlier parsing error is kept rather than replaced by the count message. Past the error
  // exit below, dirs holds exactly one entry, which dirs[0] relies on.
  if (error.empty() && dirs.size() != 1) error = dirs.empty() ? "no GAME_DIR given" : "more than one GAME_DIR given";
  if (!error.empty()) {
    fprintf(stderr, "karvel-push: %s\n\n%s", error.c_str(), usage().c_str());
    return 2;
  }
  line.settings.dir = dirs[0];
  // The push session keeps a reference to these settings, so line must outlive the call. krPush
  // returns 0 or 1, which leaves 2 to mean a bad command line.
  return krPush(line.settings);
}
