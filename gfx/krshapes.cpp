#include "gfx/krshapes.h"

#include <algorithm>
#include <cmath>

namespace {
struct Vec {
  float x, y;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, float k) { return {a.x * k, a.y * k}; }
bool operator==(Vec a, Vec b) { return a.x == b.x && a.y == b.y; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
float cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
float length(Vec a) { return std::sqrt(dot(a, a)); }

// SVG's default: a miter corner reaches at most four half widths out.
constexpr float kMiterLimit = 4.0f;
// The largest turn of one step along a round join's arc.
constexpr float kRoundStep = static_cast<float>(M_PI / 16);
constexpr float kDegrees = static_cast<float>(M_PI / 180.0);

// The points without repeats; a closed outline also without a last point
// that returns to the first.
std::vector<Vec> distinct_points(const float* points, int n, bool closed) {
  std::vector<Vec> out;
  out.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    const Vec p = {points[2 * i], points[2 * i + 1]};
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  }
  if (closed && out.size() > 1 && out.front() == out.back()) out.pop_back();
  return out;
}

struct Segment {
  Vec direction, normal;  // unit vectors; the normal points to the left
  float length;
};

// Where the segments that meet at a point end and begin, on each side.
struct Corners {
  Vec end_left, end_right, start_left, start_right;
};

void square_ends(Vec p, const Segment& in, const Segment& out, float h, Corners* c) {
  c->end_left = p + in.normal * h;
  c->end_right = p - in.normal * h;
  c->start_left = p + out.normal * h;
  c->start_right = p - out.normal * h;
}

// The arc round p from `from` to `to`, both a half width from p, the short
// way round, as a fan from tip.
void round_corner(Vec p, Vec tip, Vec from, Vec to, KRShapeQuads* quads) {
  const Vec a = from - p, b = to - p;
  const float turn = std::atan2(cross(a, b), dot(a, b));  // the arc's angle, signed
  const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(turn) / kRoundStep)));
  Vec previous = from;
  for (int k = 1; k <= steps; ++k) {
    const float angle = turn * k / steps, c = std::cos(angle), s = std::sin(angle);
    const Vec next = k == steps ? to : p + Vec{a.x * c - a.y * s, a.x * s + a.y * c};
    quads->triangle(tip.x, tip.y, previous.x, previous.y, next.x, next.y);
    previous = next;
  }
}

// The inner corner is shared by both segments when it lies within them;
// the outer corner is a miter point or, beyond the limit, a bevel triangle.
void join_at(Vec p, const Segment& in, const Segment& out, float h, KRLineJoin join, Corners* c,
             KRShapeQuads* quads) {
  square_ends(p, in, out, h, c);
  const float turn = cross(in.direction, out.direction);
  if (join == KR_JOIN_NONE || std::abs(turn) < 1e-6f) {
    if (join != KR_JOIN_NONE && dot(in.direction, out.direction) > 0) {
      c->start_left = c->end_left;
      c->start_right = c->end_right;
    }
    return;
  }
  Vec bisector = in.normal + out.normal;
  bisector = bisector * (1.0f / length(bisector));
  const float reach = h / dot(bisector, in.normal);
  const float side = turn > 0 ? 1.0f : -1.0f;  // +1: turning left, the left side is inside
  const Vec inner = p + bisector * (reach * side);
  const bool inner_fits = reach * std::abs(dot(bisector, in.direction)) <= std::min(in.length, out.length);
  const Vec inner_end = inner_fits ? inner : p + in.normal * (h * side);
  const Vec inner_start = inner_fits ? inner : p + out.normal * (h * side);
  Vec outer_end, outer_start;
  if (join == KR_JOIN_MITER && reach <= kMiterLimit * h) {
    outer_end = outer_start = p - bisector * (reach * side);
  } else {
    outer_end = p - in.normal * (h * side);
    outer_start = p - out.normal * (h * side);
    // A fan from the shared inner corner fills the gap outside the turn
    // exactly; without one, from the point itself.
    const Vec tip = inner_fits ? inner : p;
    if (join == KR_JOIN_ROUND) {
      round_corner(p, tip, outer_end, outer_start, quads);
    } else {
      quads->triangle(tip.x, tip.y, outer_end.x, outer_end.y, outer_start.x, outer_start.y);
    }
  }
  if (side > 0) {
    *c = {inner_end, outer_end, inner_start, outer_start};
  } else {
    *c = {outer_end, inner_end, outer_start, inner_start};
  }
}

float signed_area(const std::vector<Vec>& p) {
  float area = 0;
  for (size_t i = 0; i < p.size(); ++i) area += cross(p[i], p[(i + 1) % p.size()]);
  return area / 2;
}

// Whether q lies inside or on the triangle abc, which turns in orientation.
bool in_triangle(Vec q, Vec a, Vec b, Vec c, float orientation) {
  return orientation * cross(b - a, q - a) >= 0 && orientation * cross(c - b, q - b) >= 0 &&
         orientation * cross(a - c, q - c) >= 0;
}

Vec on_ellipse(float x, float y, float rx, float ry, float degrees) {
  const float a = degrees * kDegrees;
  return {x + rx * std::cos(a), y + ry * std::sin(a)};
}

int arc_segments(float sweep) {
  return std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / 360.0f * kKRShapeTurnSegments)));
}

// At most one full turn, in the direction asked for.
float clamp_sweep(float from, float to) { return std::max(-360.0f, std::min(360.0f, to - from)); }
}  // namespace

// --- quads ---

void KRShapeQuads::quad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
  const float area = (x0 * y1 - x1 * y0) + (x1 * y2 - x2 * y1) + (x2 * y3 - x3 * y2) + (x3 * y0 - x0 * y3);
  if (area >= 0) {
    xy.insert(xy.end(), {x0, y0, x1, y1, x2, y2, x3, y3});
  } else {
    xy.insert(xy.end(), {x3, y3, x2, y2, x1, y1, x0, y0});
  }
}

void KRShapeQuads::triangle(float x0, float y0, float x1, float y1, float x2, float y2) {
  quad(x0, y0, x1, y1, x2, y2, x2, y2);
}

// --- lines ---

void krShapeLine(KRShapeQuads* out, const float* points, int n, float width, KRLineJoin join, bool closed) {
  const std::vector<Vec> p = distinct_points(points, n, closed);
  const int count = static_cast<int>(p.size());
  if (count < 2 || !(width > 0)) return;
  if (count == 2) closed = false;
  const int segments = closed ? count : count - 1;
  std::vector<Segment> segment(static_cast<size_t>(segments));
  for (int k = 0; k < segments; ++k) {
    const Vec d = p[(k + 1) % count] - p[k];
    const float len = length(d);
    const Vec direction = d * (1.0f / len);
    segment[k] = {direction, {-direction.y, direction.x}, len};
  }
  const float h = width / 2;
  std::vector<Corners> corners(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const bool first = !closed && i == 0, last = !closed && i == count - 1;
    const Segment& in = segment[first ? 0 : (i + segments - 1) % segments];
    const Segment& outgoing = segment[last ? segments - 1 : i];
    if (first || last) {
      square_ends(p[i], in, outgoing, h, &corners[i]);
    } else {
      join_at(p[i], in, outgoing, h, join, &corners[i], out);
    }
  }
  for (int k = 0; k < segments; ++k) {
    const Corners &a = corners[k], &b = corners[(k + 1) % count];
    out->quad(a.start_right.x, a.start_right.y, b.end_right.x, b.end_right.y, b.end_left.x, b.end_left.y,
              a.start_left.x, a.start_left.y);
  }
}

// --- filled polygons ---

// Ear clipping: an ear is a convex corner whose triangle holds no other
// point; cutting ears one by one fills any simple polygon.
void krShapePolygon(KRShapeQuads* out, const float* points, int n) {
  const std::vector<Vec> p = distinct_points(points, n, true);
  const float area = signed_area(p);
  if (p.size() < 3 || area == 0) return;
  const float orientation = area > 0 ? 1.0f : -1.0f;
  std::vector<int> left(p.size());
  for (size_t i = 0; i < p.size(); ++i) left[i] = static_cast<int>(i);
  auto emit = [&](int a, int b, int c) { out->triangle(p[a].x, p[a].y, p[b].x, p[b].y, p[c].x, p[c].y); };
  while (left.size() > 3) {
    const size_t size = left.size();
    bool cut = false;
    for (size_t i = 0; i < size && !cut; ++i) {
      const int a = left[(i + size - 1) % size], b = left[i], c = left[(i + 1) % size];
      const float turn = orientation * cross(p[b] - p[a], p[c] - p[b]);
      if (turn < 0) continue;
      bool empty = true;
      for (int j : left) {
        if (j != a && j != b && j != c && in_triangle(p[j], p[a], p[b], p[c], orientation)) {
          empty = false;
          break;
        }
      }
      if (!empty && turn > 0) continue;
      if (turn > 0) emit(a, b, c);  // a point on a straight run is dropped without a triangle
      left.erase(left.begin() + static_cast<long>(i));
      cut = true;
    }
    if (!cut) break;  // the outline crosses itself
  }
  for (size_t i = 1; i + 1 < left.size(); ++i) emit(left[0], left[i], left[i + 1]);
}

// --- arcs, pies, rectangles and points ---

void krShapeArc(KRShapeQuads* out, float x, float y, float rx, float ry, float from, float to, float width) {
  if (!(width > 0)) return;
  const float h = width / 2, sweep = clamp_sweep(from, to);
  const float in_x = std::max(0.0f, rx - h), in_y = std::max(0.0f, ry - h);
  const int segments = arc_segments(sweep);
  Vec inner0 = on_ellipse(x, y, in_x, in_y, from), outer0 = on_ellipse(x, y, rx + h, ry + h, from);
  for (int k = 1; k <= segments; ++k) {
    const float angle = from + sweep * k / segments;
    const Vec inner1 = on_ellipse(x, y, in_x, in_y, angle), outer1 = on_ellipse(x, y, rx + h, ry + h, angle);
    out->quad(inner0.x, inner0.y, outer0.x, outer0.y, outer1.x, outer1.y, inner1.x, inner1.y);
    inner0 = inner1;
    outer0 = outer1;
  }
}

void krShapePie(KRShapeQuads* out, float x, float y, float rx, float ry, float from, float to) {
  const float sweep = clamp_sweep(from, to);
  const int segments = arc_segments(sweep);
  Vec edge0 = on_ellipse(x, y, rx, ry, from);
  for (int k = 1; k <= segments; ++k) {
    const Vec edge1 = on_ellipse(x, y, rx, ry, from + sweep * k / segments);
    out->triangle(x, y, edge0.x, edge0.y, edge1.x, edge1.y);
    edge0 = edge1;
  }
}

void krShapeRectOutline(KRShapeQuads* out, float x1, float y1, float x2, float y2, float width) {
  if (!(width > 0)) return;
  const float h = width / 2;
  const float left = std::min(x1, x2), right = std::max(x1, x2), bottom = std::min(y1, y2), top = std::max(y1, y2);
  const float ol = left - h, orr = right + h, ob = bottom - h, ot = top + h;
  const float il = left + h, ir = right - h, ib = bottom + h, it = top - h;
  auto box = [out](float l, float b, float r, float t) { out->quad(l, b, r, b, r, t, l, t); };
  if (il >= ir || ib >= it) {
    box(ol, ob, orr, ot);  // the band is wider than the hole it would leave
    return;
  }
  box(ol, ob, orr, ib);
  box(ol, it, orr, ot);
  box(ol, ib, il, it);
  box(ir, ib, orr, it);
}

void krShapePoints(KRShapeQuads* out, const float* points, int n, float size) {
  if (!(size > 0)) return;
  const float h = size / 2;
  for (int i = 0; i < n; ++i) {
    const float x = points[2 * i], y = points[2 * i + 1];
    out->quad(x - h, y - h, x + h, y - h, x + h, y + h, x - h, y + h);
  }
}
