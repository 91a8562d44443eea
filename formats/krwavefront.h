// Wavefront OBJ model files: triangles with positions and, decided by the
// first corner of the first face, normals and texture coordinates, read into
// an unindexed 3-D mesh. kr.LoadModels reads them from the game directory.
#pragma once

#include <cstddef>

#include "render/krmesh.h"

// Empties the mesh first, so that a failed read leaves a harmless object.
// A file that cannot be read fails silently; a malformed one logs why.
bool krReadWavefrontMesh(const char* path, KRMesh* mesh);
// The same for text already in memory; path only names it in messages.
bool krParseWavefrontMesh(const char* path, const char* text, size_t size, KRMesh* mesh);
