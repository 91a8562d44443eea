// Diagnostics, file-system helpers and the per-user data directory.
#pragma once

#include <cstddef>

// The one diagnostic channel: formats a line and writes it to standard error.
void krLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs "<file>:<line>: ABORTING" and exits with status 1.
[[noreturn]] void krAbortImpl(const char* file, int line);
#define krAbort() krAbortImpl(__FILE__, __LINE__)

// Sends log lines to sink instead of standard error: tests capture them,
// karvel --link copies them to the tool. Null restores standard error.
using KRLogSink = void (*)(const char* line);
void krSetLogSink(KRLogSink sink);

bool krFileExists(const char* path);
// False (with one log line naming the directory) when it cannot be made.
bool krMkDir(const char* path);
// Null, with one log line saying why, when HOME is unset or missing.
const char* krHomeDir();
// "<home>/.<short name>", made on first use; null, with one log line saying
// why, when there is no short name, no home or the directory cannot be made.
// Nothing is saved or restored then, and the game goes on.
const char* krAppDataDir();

// The game's short name, owned by this module (set by kr.SetAppShortName).
extern char* kr_app_short_name;
void krSetAppShortName(const char* name);
void krClearAppShortName();
// The short name and the data directory back to unset: a run-state reset of
// the runtime, which owns kr.SetAppShortName (binding/krlibrary.h).
void krResetAppDataRunState();
