// The kr functions that draw shapes at once: lines, outlines, polygons,
// arcs, pie slices and points, in the current tint and transform. Widths
// default to one design pixel.
#include <lua.hpp>

#include <cstring>
#include <vector>

#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "binding/krobject.h"
#include "gfx/krgraphics.h"
#include "gfx/krshapes.h"

namespace {
// Reused by every call, so drawing allocates nothing once warm.
KRShapeQuads& shape_quads() {
  static KRShapeQuads quads;
  quads.clear();
  return quads;
}

void draw(const KRShapeQuads& quads) { krDrawQuads(quads.xy.data(), quads.count()); }

float width_arg(lua_State* L, int index) { return krLuaOptFloat(L, index, krGetPixelWidth()); }

// A table of x, y pairs.
const std::vector<float>& points_arg(lua_State* L, int index, int at_least) {
  static std::vector<float> points;
  luaL_checktype(L, index, LUA_TTABLE);
  const int n = static_cast<int>(lua_objlen(L, index));
  if (n % 2 != 0 || n < 2 * at_least) {
    luaL_error(L, "Expecting a table of at least %d points (x1, y1, x2, y2, ...), got %d numbers", at_least, n);
  }
  points.resize(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    lua_rawgeti(L, index, i);
    if (!lua_isnumber(L, -1)) luaL_error(L, "Point coordinate %d is not a number", i);
    points[i - 1] = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  return points;
}

int point_count(const std::vector<float>& points) { return static_cast<int>(points.size() / 2); }

KRLineJoin join_arg(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return KR_JOIN_MITER;
  const char* name = krLuaCheckText(L, index, "Expecting a line join: \"miter\", \"bevel\" or \"none\"");
  for (const KREnumName* join = kr_line_join_names; join->name; ++join) {
    if (strcmp(join->name, name) == 0) return static_cast<KRLineJoin>(join->value);
  }
  luaL_error(L, "Unknown line join \"%s\": \"miter\", \"bevel\" or \"none\"", name);
  return KR_JOIN_MITER;
}

int draw_line(lua_State* L, bool closed) {
  krLuaCheckNArgs(L, 1);
  const std::vector<float>& points = points_arg(L, 1, closed ? 3 : 2);
  KRShapeQuads& quads = shape_quads();
  krShapeLine(&quads, points.data(), point_count(points), width_arg(L, 2), join_arg(L, 3), closed);
  draw(quads);
  return 0;
}
}  // namespace

KR_FUNCTION(DrawLine) {
  krLuaCheckNArgs(L, 4);
  const float points[] = {krLuaCheckFloat(L, 1), krLuaCheckFloat(L, 2), krLuaCheckFloat(L, 3),
                          krLuaCheckFloat(L, 4)};
  KRShapeQuads& quads = shape_quads();
  krShapeLine(&quads, points, 2, width_arg(L, 5), KR_JOIN_NONE, false);
  draw(quads);
  return 0;
}

KR_FUNCTION(DrawPolyline) { return draw_line(L, false); }
KR_FUNCTION(DrawPolygonOutline) { return draw_line(L, true); }

KR_FUNCTION(DrawPolygon) {
  krLuaCheckNArgs(L, 1);
  const std::vector<float>& points = points_arg(L, 1, 3);
  KRShapeQuads& quads = shape_quads();
  krShapePolygon(&quads, points.data(), point_count(points));
  draw(quads);
  return 0;
}

KR_FUNCTION(DrawRectOutline) {
  krLuaCheckNArgs(L, 4);
  KRShapeQuads& quads = shape_quads();
  krShapeRectOutline(&quads, krLuaCheckFloat(L, 1), krLuaCheckFloat(L, 2), krLuaCheckFloat(L, 3),
                     krLuaCheckFloat(L, 4), width_arg(L, 5));
  draw(quads);
  return 0;
}

KR_FUNCTION(DrawEllipseOutline) {
  krLuaCheckNArgs(L, 4);
  KRShapeQuads& quads = shape_quads();
  krShapeArc(&quads, krLuaCheckFloat(L, 1), krLuaCheckFloat(L, 2), krLuaCheckFloat(L, 3), krLuaCheckFloat(L, 4), 0,
             360, width_arg(L, 5));
  draw(quads);
  return 0;
}

KR_FUNCTION(DrawCircle) {
  krLuaCheckNArgs(L, 3);
  const float r = krLuaCheckFloat(L, 3);
  krDrawEllipse(krLuaCheckFloat(L, 1), krLuaCheckFloat(L, 2), r, r);
  return 0;
}

KR_FUNCTION(DrawCircleOutline) {
  krLuaCheckNArgs(L, 3);
  const float r = krLuaCheckFloat(L, 3);
  KRShapeQuads& quads = shape_quads();
  krShapeArc(&quads, krLuaCheckFloat(L, 1), krLuaCheckFloat(L, 2), r, r, 0, 360, width_arg(L, 4));
  draw(quads);
  return 0;
}

KR_FUNCTION(DrawArc) {
  krLuaCheckNArgs(L, 5);
  const float r = krLuaCheckFloat(L, 3);
  KRShapeQuads& quads = shape_quads();
  krShapeArc(&quads, krLuaCheckFloat(L, 1), krLuaCheckFloat(L, 2), r, r, krLuaCheckFloat(L, 4),
             krLuaCheckFloat(L, 5), width_arg(L, 6));
  draw(quads);
  return 0;
}

KR_FUNCTION(DrawPie) {
  krLuaCheckNArgs(L, 5);
  const float r = krLuaCheckFloat(L, 3);
  KRShapeQuads& quads = shape_quads();
  krShapePie(&quads, krLuaCheckFloat(L, 1), krLuaCheckFloat(L, 2), r, r, krLuaCheckFloat(L, 4),
             krLuaCheckFloat(L, 5));
  draw(quads);
  return 0;
}

KR_FUNCTION(DrawPoints) {
  krLuaCheckNArgs(L, 1);
  const std::vector<float>& points = points_arg(L, 1, 1);
  KRShapeQuads& quads = shape_quads();
  krShapePoints(&quads, points.data(), point_count(points), width_arg(L, 2));
  draw(quads);
  return 0;
}
