/*
 * Formats log lines for standard error or a sink, and finds or makes the directory for saved data.
 * krAppDataDir needs the short name set first; it then builds the path from the home directory and
 * keeps it until krResetAppDataRunState.
 */
#include "base/krutil.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

char* kr_app_short_name = nullptr;

// The sink is the process's; the data directory follows the run's short name.
static struct {
  KRLogSink sink = nullptr;
  char appdata_dir[1024] = {0};
  bool appdata_initialized = false;
} UTIL;

void krLog(const char* format, ...) {
  // Per process: scratch.
  static char buffer[102400];
  va_list args;
  va_start(args, format);
  // A line longer than the buffer is cut to fit, still terminated.
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (UTIL.sink) {
    // The sink receives the shared buffer, which the next krLog overwrites, so a line to be kept
    // must be copied.
    UTIL.sink(buffer);
    return;
  }
  fprintf(stderr, "%s\n", buffer);
  fflush(stderr);
}

void krSetLogSink(KRLogSink sink) { UTIL.sink = sink; }

void krAbortImpl(const char* file, int line) {
  krLog("%s:%d: ABORTING", file, line);
  exit(1);
}

bool krFileExists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

bool krMkDir(const char* path) {
  if (krFileExists(path)) return true;
  if (mkdir(path, 0770) == 0) return true;
  krLog("Error creating directory %s: %s. Nothing is saved there.", path, strerror(errno));
  return false;
}

const char* krHomeDir() {
  const char* home = getenv("HOME");
  if (!home || !home[0]) {
    krLog("Unable to find your home directory. Please set the HOME env var. Nothing is saved.");
    return nullptr;
  }
  if (!krFileExists(home)) {
    krLog("Home directory '%s' does not exist. Nothing is saved.", home);
    return nullptr;
  }
  return home;
}

const char* krAppDataDir() {
  if (UTIL.appdata_initialized) return UTIL.appdata_dir;
  if (!kr_app_short_name || !kr_app_short_name[0]) {
    krLog("kr_app_short_name not set. Nothing is saved.");
    return nullptr;
  }
  const char* home = krHomeDir();
  if (!home) return nullptr;
  snprintf(UTIL.appdata_dir, sizeof UTIL.appdata_dir, "%s/.%s", home, kr_app_short_name);
  if (!krMkDir(UTIL.appdata_dir)) return nullptr;
  // Set only once the directory exists, so a failed attempt is tried again on the next call.
  UTIL.appdata_initialized = true;
  return UTIL.appdata_dir;
}


void krSetAppShortName(const char* name) {
  krClearAppShortName();
  kr_app_short_name = strdup(name);
}

void krClearAppShortName() {
  free(kr_app_short_name);
  kr_app_short_name = nullptr;
}

// The directory stays fixed for a run once used; the next game may save
// under another name.
void krResetAppDataRunState() {
  krClearAppShortName();
  // The old path stays in the buffer, but clearing this flag makes the next krAppDataDir call
  // rebuild it from the new name.
  UTIL.appdata_initialized = false;
}
