// karvel --pack: a game directory written as one game archive, a zip file
// that karvel runs as it runs the directory.
#pragma once

#include <string>
#include <vector>

// The game's files under dir, relative to it, sorted: hidden files and
// folders and the editors' leftovers (base/krgamefilter.h) left out, and the
// file skip (the archive being written, when it sits inside dir). False
// with the reason when the directory cannot be read whole.
bool krListGameFiles(const std::string& dir, const std::string& skip, std::vector<std::string>* names,
                     std::string* problem);
// Writes the game in dir as the archive out, replacing it whole only once
// written. Returns the exit status: 0, or 1 with a one-line message.
int krPackGame(const std::string& dir, const std::string& out);
// Where --pack writes without -o: the game folder's name plus ".karvel", in
// the current directory.
std::string krDefaultArchiveName(const std::string& dir);
