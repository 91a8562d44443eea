// Wavefront OBJ model files: triangles with positions and, decided by the
// first corner of the first face, normals and texture coordinates, read into
// unindexed vertex records. Meshes are built from them in nodes/krloadmodels.h.
#pragma once

#include <cstddef>
#include <vector>

#include "formats/krvertex.h"

struct KRWavefrontModel {
  bool has_normals = false;
  bool has_tex_coords = false;
  std::vector<KRVertData> vertices;  // three per face
};

// Empties the model first. A malformed text logs why; path only names it
// in messages.
bool krParseWavefront(const char* path, const char* text, size_t size, KRWavefrontModel* model);
