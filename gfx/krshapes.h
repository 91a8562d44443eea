// Shape geometry: lines with joins, outlines, filled polygons, arcs, pie
// slices and points, all as convex quads of triangles, so they draw through
// the batch like any fan and look the same on every driver. Pure
// arithmetic: no GL, no Lua.
#pragma once

#include <vector>

#include "binding/krffi.h"

enum KRLineJoin {
  KR_JOIN_MITER = 0,  // falls back to a bevel where the point would reach far out
  KR_JOIN_BEVEL = 1,
  KR_JOIN_NONE = 2,   // each segment ends square at its points
  KR_JOIN_ROUND = 3,  // the outside of the corner is an arc round the point
};

inline constexpr KREnumName kr_line_join_names[] = {
    {"miter", KR_JOIN_MITER},
    {"bevel", KR_JOIN_BEVEL},
    {"none", KR_JOIN_NONE},
    {"round", KR_JOIN_ROUND},
    {nullptr, 0},
};

// Quads as x, y of four corners each, counter-clockwise; a triangle repeats
// its last corner. No two pieces of one shape overlap where a line turns by
// less than the lengths of its segments allow, so a translucent line shows
// one even colour.
struct KRShapeQuads {
  std::vector<float> xy;

  int count() const { return static_cast<int>(xy.size() / 8); }
  void clear() { xy.clear(); }
  // Corners in any turning direction; stored counter-clockwise.
  void quad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);
  void triangle(float x0, float y0, float x1, float y1, float x2, float y2);
};

// Segments per full turn of circles, ellipses and arcs.
constexpr int kKRShapeTurnSegments = 128;

// A line through n points (x, y pairs) of the given width, centred on the
// points, with square ends; closed joins the last point to the first.
void krShapeLine(KRShapeQuads* out, const float* points, int n, float width, KRLineJoin join, bool closed);
// A simple polygon of n points, convex or concave, in either turning
// direction, filled; one that crosses itself is filled as far as ears can
// be cut, the rest as a fan.
void krShapePolygon(KRShapeQuads* out, const float* points, int n);
// The outline of an ellipse's arc from angle `from` to `to` (degrees,
// counter-clockwise from +x), the band `width` wide and centred on it.
void krShapeArc(KRShapeQuads* out, float x, float y, float rx, float ry, float from, float to, float width);
// The filled sector of an ellipse between the two angles.
void krShapePie(KRShapeQuads* out, float x, float y, float rx, float ry, float from, float to);
// A frame centred on the rectangle's sides; the corners are not covered twice.
void krShapeRectOutline(KRShapeQuads* out, float x1, float y1, float x2, float y2, float width);
// A square of side size centred on each of n points.
void krShapePoints(KRShapeQuads* out, const float* points, int n, float size);
