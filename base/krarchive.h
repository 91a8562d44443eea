// A game packed into one zip archive (.karvel or .zip), read through libzip.
// Member names are checked once, when the archive opens: one that is absolute
// or leads out with ".." refuses the whole archive.
#pragma once

#include <string>

struct KRArchive;

// Null, with the reason in *problem, when path is not a readable game
// archive. Files may sit at the top of the archive or in one folder that
// holds everything (what zipping a game's folder gives).
KRArchive* krOpenArchive(const char* path, std::string* problem);
void krCloseArchive(KRArchive* archive);
// Whether name (relative to the game, '/' between folders) is a file of it.
bool krArchiveHasFile(KRArchive* archive, const std::string& name);
// The file's bytes; false with the reason when it is missing or damaged.
bool krArchiveRead(KRArchive* archive, const std::string& name, std::string* bytes, std::string* problem);
