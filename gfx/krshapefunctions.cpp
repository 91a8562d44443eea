// Shapes from script arguments, and the kr functions that draw them at
// once: lines, outlines, polygons, arcs, pie slices and points, in the
// current tint and transform. Widths default to one design pixel.
#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "binding/krobject.h"
#include "gfx/krgraphics.h"
#include "gfx/krshapeargs.h"

namespace {
// Reused by every call, so drawing allocates nothing once warm.
KRShapeQuads& shape_quads() {
  // Per process: scratch.
  static KRShapeQuads quads;
  // Clearing keeps the vector's capacity, which is what lets later shapes reuse the memory. Each
  // call hands out the same object, so a second call empties whatever an earlier caller still
  // holds.
  quads.clear();
  return quads;
}

// count() is in quads, eight floats each, not in floats or corners.
void draw(const KRShapeQuads& quads) { krDrawQuads(quads.xy.data(), quads.count()); }

float width_arg(lua_State* L, int index) { return krLuaOptFloat(L, index, krGetPixelWidth()); }

// A table of x, y pairs.
const std::vector<float>& points_arg(lua_State* L, int index, int at_least) {
  // Per process: scratch, reused as the quads' is.
  static std::vector<float> points;
  // The type is checked first because the length and raw reads below need a table. The returned
  // reference is to the shared scratch, so a builder can hold only one point list at a time.
  luaL_checktype(L, index, LUA_TTABLE);
  const int n = static_cast<int>(lua_objlen(L, index));
  // For at_least 3, a table of 4 numbers is too short, 7 leaves half a point, and 8 passes as four
  // points. An empty table fails too, since every caller asks for at least one point.
  if (n % 2 != 0 || n < 2 * at_least) {
    luaL_error(L, "Expecting a table of at least %d points (x1, y1, x2, y2, ...), got %d numbers", at_least, n);
  }
  points.resize(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    // Raw access bypasses metamethods. Lua counts from 1 and the vector from 0, hence i - 1 below.
    lua_rawgeti(L, index, i);
    // Strings that convert to numbers pass as well; a nil hole does not.
    if (!lua_isnumber(L, -1)) luaL_error(L, "Point coordinate %d is not a number", i);
    points[i - 1] = static_cast<float>(lua_tonumber(L, -1));
    // Popping each value keeps the stack level however long the table is.
    lua_pop(L, 1);
  }
  return points;
}

int point_count(const std::vector<float>& points) { return static_cast<int>(points.size() / 2); }

KRLineJoin join_arg(lua_State* L, int index) {
  // A missing or nil join means miter, so scripts can leave it out.
  if (lua_isnoneornil(L, index)) return KR_JOIN_MITER;
  const char* name = krLuaCheckText(L, index, "Expecting a line join: \"miter\", \"bevel\", \"round\" or \"none\"");
  // The table ends with a null name, which stops the loop.
  for (const KREnumName* join = kr_line_join_names; join->name; ++join) {
    if (strcmp(join->name, name) == 0) return static_cast<KRLineJoin>(join->value);
  }
  // luaL_error does not return; the return after it only satisfies the compiler.
  luaL_error(L, "Unknown line join \"%s\": \"miter\", \"bevel\", \"round\" or \"none\"", name);
  return KR_JOIN_MITER;
}

// --- the kinds, each reading its arguments from base on ---

void build_line(lua_State* L, int base, KRShapeQuads* out) {
  // A braced list is evaluated left to right, so the first bad coordinate is the one reported.
  const float points[] = {krLuaCheckFloat(L, base), krLuaCheckFloat(L, base + 1), krLuaCheckFloat(L, base + 2),
                          krLuaCheckFloat(L, base + 3)};
  // Two points have no corner between them, so no join is read.
  krShapeLine(out, points, 2, width_arg(L, base + 4), KR_JOIN_NONE, false);
}

void build_polyline(lua_State* L, int base, KRShapeQuads* out) {
  const std::vector<float>& points = points_arg(L, base, 2);
  krShapeLine(out, points.data(), point_count(points), width_arg(L, base + 1), join_arg(L, base + 2), false);
}

void build_polygon_outline(lua_State* L, int base, KRShapeQuads* out) {
  const std::vector<float>& points = points_arg(L, base, 3);
  // The closing segment is added by the last argument, so scripts need not repeat the first point.
  krShapeLine(out, points.data(), point_count(points), width_arg(L, base + 1), join_arg(L, base + 2), true);
}

void build_polygon(lua_State* L, int base, KRShapeQuads* out) {
  const std::vector<float>& points = points_arg(L, base, 3);
  krShapePolygon(out, points.data(), point_count(points));
}

void build_rect_outline(lua_State* L, int base, KRShapeQuads* out) {
  const float x1 = krLuaCheckFloat(L, base), y1 = krLuaCheckFloat(L, base + 1);
  const float x2 = krLuaCheckFloat(L, base + 2), y2 = krLuaCheckFloat(L, base + 3);
  // Opposite corners may come in either order; krShapeRectOutline sorts them.
  krShapeRectOutline(out, x1, y1, x2, y2, width_arg(L, base + 4));
}

void build_ellipse_outline(lua_State* L, int base, KRShapeQuads* out) {
  const float x = krLuaCheckFloat(L, base), y = krLuaCheckFloat(L, base + 1);
  const float rx = krLuaCheckFloat(L, base + 2), ry = krLuaCheckFloat(L, base + 3);
  // The band is centred on the ellipse: rx 10 with width 2 covers 9 to 11 along x.
  krShapeArc(out, x, y, rx, ry, 0, 360, width_arg(L, base + 4));
}

void build_circle(lua_State* L, int base, KRShapeQuads* out) {
  const float x = krLuaCheckFloat(L, base), y = krLuaCheckFloat(L, base + 1), r = krLuaCheckFloat(L, base + 2);
  krShapePie(out, x, y, r, r, 0, 360);
}

void build_circle_outline(lua_State* L, int base, KRShapeQuads* out) {
  const float x = krLuaCheckFloat(L, base), y = krLuaCheckFloat(L, base + 1), r = krLuaCheckFloat(L, base + 2);
  krShapeArc(out, x, y, r, r, 0, 360, width_arg(L, base + 3));
}

void build_arc(lua_State* L, int base, KRShapeQuads* out) {
  const float x = krLuaCheckFloat(L, base), y = krLuaCheckFloat(L, base + 1), r = krLuaCheckFloat(L, base + 2);
  const float from = krLuaCheckFloat(L, base + 3), to = krLuaCheckFloat(L, base + 4);
  // The sweep is to - from, with its sign: 350 to 10 runs 340 degrees clockwise, while 350 to 370
  // runs 20 degrees counter-clockwise.
  krShapeArc(out, x, y, r, r, from, to, width_arg(L, base + 5));
}

void build_pie(lua_State* L, int base, KRShapeQuads* out) {
  const float x = krLuaCheckFloat(L, base), y = krLuaCheckFloat(L, base + 1), r = krLuaCheckFloat(L, base + 2);
  const float from = krLuaCheckFloat(L, base + 3), to = krLuaCheckFloat(L, base + 4);
  krShapePie(out, x, y, r, r, from, to);
}

void build_points(lua_State* L, int base, KRShapeQuads* out) {
  const std::vector<float>& points = points_arg(L, base, 1);
  // Here the width argument is the side of each point's square.
  krShapePoints(out, points.data(), point_count(points), width_arg(L, base + 1));
}

// The number counts required arguments only; builders read optional ones, such as width and join,
// beyond it. Entry order is also the order of names in krShapeKindNames.
const KRShapeKind kKinds[] = {
    {"line", 4, build_line},
    {"polyline", 1, build_polyline},
    {"polygon_outline", 1, build_polygon_outline},
    {"polygon", 1, build_polygon},
    {"rect_outline", 4, build_rect_outline},
    {"ellipse_outline", 4, build_ellipse_outline},
    {"circle", 3, build_circle},
    {"circle_outline", 3, build_circle_outline},
    {"arc", 5, build_arc},
    {"pie", 5, build_pie},
    {"points", 1, build_points},
};

// The immediate form: the arguments from 1, drawn at once.
int draw_kind(lua_State* L, const char* name) {
  // The result is used unchecked, so name must be one of kKinds, as the literals passed below are.
  const KRShapeKind* kind = krFindShapeKind(name);
  krLuaCheckNArgs(L, kind->arguments);
  KRShapeQuads& quads = shape_quads();
  // A bad argument raises a Lua error here, before anything is drawn; quads left half built are
  // cleared by the next shape_quads call.
  kind->build(L, 1, &quads);
  draw(quads);
  return 0;
}
}  // namespace

const KRShapeKind* krFindShapeKind(const char* name) {
  for (const KRShapeKind& kind : kKinds) {
    // The match is exact and case-sensitive. The pointer is into the static table, so it stays
    // valid and is not freed.
    if (strcmp(kind.name, name) == 0) return &kind;
  }
  return nullptr;
}

const char* krShapeKindNames() {
  // Built once on first use and kept, so the returned pointer remains valid.
  static const std::string names = [] {
    std::string all;
    for (const KRShapeKind& kind : kKinds) all += std::string(all.empty() ? "\"" : ", \"") + kind.name + "\"";
    return all;
  }();
  return names.c_str();
}

KR_FUNCTION(DrawLine) { return draw_kind(L, "line"); }
KR_FUNCTION(DrawPolyline) { return draw_kind(L, "polyline"); }
KR_FUNCTION(DrawPolygonOutline) { return draw_kind(L, "polygon_outline"); }
KR_FUNCTION(DrawPolygon) { return draw_kind(L, "polygon"); }
KR_FUNCTION(DrawRectOutline) { return draw_kind(L, "rect_outline"); }
KR_FUNCTION(DrawEllipseOutline) { return draw_kind(L, "ellipse_outline"); }
KR_FUNCTION(DrawCircleOutline) { return draw_kind(L, "circle_outline"); }
KR_FUNCTION(DrawArc) { return draw_kind(L, "arc"); }
KR_FUNCTION(DrawPie) { return draw_kind(L, "pie"); }
KR_FUNCTION(DrawPoints) { return draw_kind(L, "points"); }

// The unit circle's fan, as kr.DrawEllipse draws it.
KR_FUNCTION(DrawCircle) {
  krLuaCheckNArgs(L, 3);
  // One radius serves as both half axes.
  const float r = krLuaCheckFloat(L, 3);
  krDrawEllipse(krLuaCheckFloat(L, 1), krLuaCheckFloat(L, 2), r, r);
  return 0;
}
