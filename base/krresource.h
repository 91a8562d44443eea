// The resource layer: every asset is read by a path under the game directory.
#pragma once

#include <cstddef>
#include <cstdio>

struct KRResource {
  FILE* file;
  char* path;
};

// Keeps the pointer; the caller keeps the string alive.
void krSetResourcePrefix(const char* directory);
const char* krGetResourcePrefix();
// "<prefix>/<name><suffix>"; free with delete[].
char* krResourcePath(const char* name, const char* suffix);
// Why a name given from outside (a script, an archive's member list) cannot
// name a file of the game, or null when it can: it must be a relative path
// that stays inside the game.
const char* krResourceNameProblem(const char* name, size_t length);

KRResource* krOpenResource(const char* path);
int krReadResource(KRResource* resource, void* buffer, int length);
void krCloseResource(KRResource* resource);
bool krResourceExists(const char* path);
// Everything from the current position to the end, malloc'ed, no terminator.
void* krReadResourceAll(KRResource* resource, int* out_size);
// The whole file followed by one zero byte that the size does not count.
char* krReadTextResource(const char* path, int* out_size);
