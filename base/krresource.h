// The resource layer: every asset is read by a path under the game, which is
// a directory or a game archive (base/krarchive.h). Paths look the same for
// both, "<game>/<name>", so messages name files the same way.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// An open file of the game: a stream on disk, or an archive member's bytes.
struct KRResource {
  FILE* file = nullptr;
  char* path = nullptr;
  std::string bytes;
  size_t position = 0;
  bool failed = false;
};

// Sets the game: a directory, or a file that is a game archive. Keeps the
// pointer; the caller keeps the string alive. False, with a log line, when
// the file is not a readable archive.
bool krSetResourcePrefix(const char* game);
const char* krGetResourcePrefix();
// Why the file game is not a game archive; empty for a good one and for
// anything that is not a regular file.
std::string krGameProblem(const char* game);
// Whether the game is served from an archive (which nothing writes to).
bool krResourceFromArchive();
// "<prefix>/<name><suffix>"; free with delete[].
char* krResourcePath(const char* name, const char* suffix);
// Why a name given from outside (a script, an archive's member list) cannot
// name a file of the game, or null when it can: it must be a relative path
// that stays inside the game.
const char* krResourceNameProblem(const char* name, size_t length);
// The name with its "." and empty parts dropped ("./a//b" is "a/b"), as
// archives are looked up.
std::string krCleanResourceName(const char* name);

KRResource* krOpenResource(const char* path);
int krReadResource(KRResource* resource, void* buffer, int length);
void krCloseResource(KRResource* resource);
bool krResourceExists(const char* path);
// Everything from the current position to the end, malloc'ed, no terminator.
void* krReadResourceAll(KRResource* resource, int* out_size);
// The whole file followed by one zero byte that the size does not count.
char* krReadTextResource(const char* path, int* out_size);
