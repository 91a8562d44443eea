// Meshes read from Wavefront OBJ model files (formats/krwavefront.h).
#pragma once

#include <cstddef>

#include "nodes/krmesh.h"

// Empties the mesh first, so that a failed read leaves a harmless object.
// A file that cannot be read fails silently; a malformed one logs why.
bool krReadWavefrontMesh(const char* path, KRMesh* mesh);
// The same for text already in memory; path only names it in messages.
bool krParseWavefrontMesh(const char* path, const char* text, size_t size, KRMesh* mesh);
