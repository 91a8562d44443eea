// karvel --bundle: a folder players run without karvel or its libraries
// installed. It holds a launcher named after the game, the packed game, the
// engine and every shared library the engine loads beyond a desktop's own
// (the C library, X11, OpenGL, ALSA, the C++ runtime, zlib).
#pragma once

#include <string>
#include <vector>

// Whether a library (by its file name, "libc.so.6") is one every desktop
// has, and so stays out of the bundle.
bool krDesktopLibrary(const std::string& soname);
// Writes the bundle of the game game (a directory or an archive) to the new
// folder out. Returns the exit status: 0, or 1 with a one-line message.
int krBundleGame(const std::string& game, const std::string& out);
