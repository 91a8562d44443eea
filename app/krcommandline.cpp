/*
 * Turns argv into one KRCommandLine through a table whose rows pair an option's spelling and help
 * text with a function that writes fields of the line; the usage text is made from the same table.
 * The row functions only note what was asked. krParseCommandLine checks how the options combine
 * after the whole table has been applied, so those checks do not depend on the order of arguments.
 * An option that replaces the game run leaves a function in answer, which krClientMain calls once
 * it has seen that error is empty. For a game run, krClientMain next asks krGameDirectoryProblem,
 * before any window is opened.
 */
#include "app/krcommandline.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/krbundle.h"
#include "app/krpack.h"
#include "app/krversion.h"
#include "base/krresource.h"
#include "base/kroptions.h"
#include "devlink/krnet.h"
#include "runtime/krapi.h"

// Help that was asked for goes to stdout with status 0; after a mistake krClientMain prints the
// same text to stderr and returns 2.
static int print_usage(const KRCommandLine&) {
  fputs(krUsage().c_str(), stdout);
  return 0;
}

static int print_version(const KRCommandLine&) {
  printf("karvel %s\n", kKRVersion);
  return 0;
}

static bool set_fullscreen(KRCommandLine* line, const char*) {
  line->fullscreen = true;
  return true;
}

// A row holds the option, the placeholder for its value (nullptr for a plain flag), the help text
// and the function that stores it. That function returns false to refuse a value.
static const KROption<KRCommandLine> options[] = {
    {"--fullscreen", nullptr, "start in full-screen mode (before or after GAME_DIR)", set_fullscreen},
    {"-fullscreen", nullptr, "the same as --fullscreen", set_fullscreen},
    {"--link", nullptr,
     "start the development link: karvel-push on this\n"
     "machine can then push files into the running game\n"
     "and restart it; a script error then shows in the\n"
     "window until a fix arrives, instead of ending karvel",
     [](KRCommandLine* line, const char*) {
       line->link = true;
       return true;
     }},
    {"--link-address", "ADDR",
     "announce the link to ADDR (for example the LAN's\n"
     "broadcast address) and accept karvel-push from other\n"
     "machines. Anyone who can reach the link's port can\n"
     "then replace the game's scripts. Implies --link.",
     [](KRCommandLine* line, const char* address) {
       // The fields are written before the address is checked, so they mean something only while
       // the line's error is empty.
       line->link = true;
       line->link_address = address;
       return krOptionIPv4(address);
     }},
    {"--link-port", "PORT", "the link's port (default 14091); implies --link",
     [](KRCommandLine* line, const char* port) {
       line->link = true;
       return krOptionPort(port, &line->link_port);
     }},
    {"--record", "FILE",
     "record the session into FILE: the input, the steps,\n"
     "the clock and what else the game reads from outside,\n"
     "and after every step a digest of what the game can see",
     [](KRCommandLine* line, const char* path) {
       line->record = path;
       return *path != '\0';
     }},
    {"--digest-every", "STEPS",
     "with --record: a digest after every STEPS steps instead\n"
     "of every step, for scenes too large to digest each step",
     [](KRCommandLine* line, const char* steps) {
       char* end;
       // strtol leaves end at the first character it cannot use, so "10x" is refused by *end. An
       // empty value also leaves end at the terminator, hence the separate test of *steps. A
       // number too large for long comes back clamped and falls outside the range.
       long value = strtol(steps, &end, 10);
       line->digest_every = static_cast<int>(value);
       return *steps != '\0' && *end == '\0' && value >= 1 && value <= 1000000;
     }},
    {"--replay", "FILE",
     "run the game on FILE, made with --record, instead of\n"
     "the window's input and the clock; stops at the first\n"
     "step whose digest differs and says what differs",
     [](KRCommandLine* line, const char* path) {
       line->replay = path;
       return *path != '\0';
     }},
    {"--replay-speed", "SPEED",
     "real (the default: as fast as it was recorded) or fast\n"
     "(as fast as frames can be drawn)",
     [](KRCommandLine* line, const char* speed) {
       // Any word but "fast" selects real time here; the return value is what refuses words other
       // than the two.
       line->replay_real_time = strcmp(speed, "fast") != 0;
       return strcmp(speed, "fast") == 0 || strcmp(speed, "real") == 0;
     }},
    {"--stats", nullptr,
     "show the profiler overlay from the start; F3 shows and\n"
     "hides it while the game runs",
     [](KRCommandLine* line, const char*) {
       line->stats = true;
       return true;
     }},
    {"--test", nullptr,
     "run the game's tests, GAME_DIR/tests/test_*.lua, one line\n"
     "per test; the exit status is 1 when any fails",
     [](KRCommandLine* line, const char*) {
       line->test = true;
       return true;
     }},
    {"--api", nullptr,
     "print the engine's classes, functions, events, keys and\n"
     "configuration keys as JSON and exit",
     [](KRCommandLine* line, const char*) {
       line->answer = [](const KRCommandLine&) { return krPrintAPI(); };
       return true;
     }},
    {"--pack", "DIR",
     "pack the game in DIR into one archive, which karvel\n"
     "runs as it runs the directory: DIR's name plus .karvel\n"
     "(or -o FILE); hidden files and editors' backup files\n"
     "are left out",
     [](KRCommandLine* line, const char* dir) {
       line->tool_game = dir;
       // answer is a plain function pointer, so this lambda cannot capture dir; the directory
       // travels in tool_game. It runs after parsing, so -o may also follow --pack.
       line->answer = [](const KRCommandLine& l) {
         return krPackGame(l.tool_game, l.output.empty() ? krDefaultArchiveName(l.tool_game) : l.output);
       };
       return true;
     }},
    {"--bundle", "DIR",
     "make the new folder -o OUT that players run without\n"
     "karvel installed: a launcher named after the game,\n"
     "the game DIR (a directory or an archive) packed, the\n"
     "engine, and the libraries it needs beyond a desktop's\n"
     "own; an OUT ending in .run is all that in one file",
     [](KRCommandLine* line, const char* dir) {
       line->tool_game = dir;
       line->answer = [](const KRCommandLine& l) { return krBundleGame(l.tool_game, l.output); };
       // --pack can derive a name for its archive, but --bundle has no default, and whether -o was
       // given is known only after the last argument.
       line->output_required = true;
       return true;
     }},
    {"-o", "FILE", "where --pack writes the archive, --bundle the folder",
     [](KRCommandLine* line, const char* file) {
       line->output = file;
       return *file != '\0';
     }},
    {"--version", nullptr, "print the engine version and exit",
     [](KRCommandLine* line, const char*) {
       line->answer = print_version;
       return true;
     }},
    {"--help", nullptr, "print this help and exit",
     [](KRCommandLine* line, const char*) {
       line->answer = print_usage;
       return true;
     }},
};

// The port comes from the link's own default configuration, so the two cannot drift apart.
KRCommandLine::KRCommandLine() : link_port(krLinkDefaultConfig().port) {}

// stat follows symbolic links, so a link to a config.lua counts, while a directory of that name
// does not.
static bool holds_config(const char* dir) {
  struct stat st;
  return stat((std::string(dir) + "/config.lua").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// data/ when it holds a game, else the current directory when it does: a
// game's own folder runs with a plain "karvel".
static const char* default_game() { return !holds_config("data") && holds_config(".") ? "." : "data"; }

// Each check runs only while error is empty, so the first mistake found is the one reported. dir
// is kept as a pointer, not a copy.
KRCommandLine krParseCommandLine(int argc, char** argv) {
  KRCommandLine line;
  std::vector<const char*> dirs;
  line.error = krApplyOptions(options, argc, argv, &line, &dirs);
  if (line.error.empty() && dirs.size() > 1) {
    line.error = std::string("more than one game directory: ") + dirs[0] + " and " + dirs[1];
  }
  // With no directory given and no config.lua in either place this is "data", which
  // krGameDirectoryProblem then names in its message.
  line.dir = dirs.empty() ? default_game() : dirs[0];
  if (line.error.empty() && !line.output.empty() && line.tool_game.empty()) {
    line.error = "-o goes with --pack or --bundle";
  }
  if (line.error.empty() && line.output_required && line.output.empty()) line.error = "--bundle needs -o OUT";
  // 1 is the default, so an explicit --digest-every 1 looks the same as none and passes without
  // --record.
  if (line.error.empty() && line.digest_every != 1 && line.record.empty()) {
    line.error = "--digest-every goes with --record";
  }
  if (line.error.empty() && !line.record.empty() && !line.replay.empty()) {
    line.error = "--record and --replay cannot be combined";
  }
  // link is also set by --link-address and --link-port, so those conflict with a recording too.
  if (line.error.empty() && line.link && (!line.record.empty() || !line.replay.empty())) {
    line.error = "the development link cannot be combined with --record or --replay (pushed scripts are not recorded)";
  }
  if (line.error.empty() && line.test && (line.link || !line.record.empty() || !line.replay.empty())) {
    line.error = "--test runs the game's tests on their own, without --record, --replay or the development link";
  }
  return line;
}

// A new table row appears here by itself, but the keys and the state path are written by hand and
// must follow the code that handles them.
std::string krUsage() {
  return "usage: karvel [options] [GAME_DIR]\n"
         "\n"
         "Runs the game in GAME_DIR, a directory that holds the game's config.lua\n"
         "and its scripts, images, fonts, sounds and models, or the same packed\n"
         "into one archive (GAME.karvel or GAME.zip, see --pack). Without GAME_DIR:\n"
         "data, or the current directory when it has a config.lua and data does not.\n"
         "\n"
         "Options:\n" +
         krOptionsUsage(options) +
         "\n"
         "Keys while a game runs:\n"
         "  Ctrl+Esc  quit (the game still sees the Esc key press)\n"
         "  Ctrl+F    switch between windowed and full-screen mode; the game\n"
         "            goes on where it was\n"
         "  F3        show or hide the profiler overlay\n"
         "\n"
         "The game's saved state goes to ~/.SHORT_NAME/krstate, where SHORT_NAME is\n"
         "what the game's config sets in kr.config.short_name.\n";
}

std::string krGameDirectoryProblem(const char* dir) {
  struct stat st;
  // An empty name is shown as a pair of quotes, so the message does not have a gap where the name
  // belongs. dir must not be null.
  std::string shown = *dir ? dir : "\"\"";
  if (stat(dir, &st) != 0) return "karvel: no game in " + shown + " (no such directory)";
  // A regular file is taken for an archive, and krGameProblem supplies the reason when it holds no
  // game.
  if (S_ISREG(st.st_mode)) {
    std::string problem = krGameProblem(dir);
    return problem.empty() ? "" : "karvel: no game in " + shown + " (" + problem + ")";
  }
  if (!S_ISDIR(st.st_mode)) return "karvel: no game in " + shown + " (not a directory)";
  if (!holds_config(dir)) return "karvel: no game in " + shown + " (it has no config.lua)";
  return "";
}

void krWindowSizeForDesign(float w, float h, int* width, int* height) {
  if (h < 640) {
    // The width must be scaled before h is overwritten: 480 by 320 gives 480 / 320 * 640 = 960, so
    // the window is 960 by 640. With h already 640 the width would stay 480. Fractions are cut off
    // below: 500 by 300 becomes 1066 by 640.
    w = w / h * 640;
    h = 640;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
}
