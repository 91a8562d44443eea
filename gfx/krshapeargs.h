// Shapes read from script arguments: each kind that the immediate drawing
// functions draw and shape nodes hold reads its arguments from a stack
// index on, in the same order for both.
#pragma once

#include <lua.hpp>

#include "gfx/krshapes.h"

struct KRShapeKind {
  const char* name;  // "line", "polyline", ...
  int arguments;     // how many are required
  void (*build)(lua_State* L, int base, KRShapeQuads* out);
};

// The kind of that name, or null.
const KRShapeKind* krFindShapeKind(const char* name);
// The names of every kind, for messages: "line", "polyline", ...
const char* krShapeKindNames();
