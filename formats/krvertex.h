// The vertex record of meshes, as model readers fill it.
#pragma once

// One vertex. u and v are fractions of the texture (0 to 1).
struct KRVertData {
  float x = 0, y = 0, z = 0;
  float r = 1, g = 1, b = 1, a = 1;
  float nx = 0, ny = 0, nz = 0;
  float u = 0, v = 0;
};
static_assert(sizeof(KRVertData) == 48, "a vertex record is 12 floats");

// Far beyond any real model; keeps a mesh's packed buffer's size an int and
// a runaway script's memory bounded.
constexpr int kKRMaxMeshVertices = 1 << 24;
