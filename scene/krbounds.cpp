/*
 * Unions and maps boxes by folding rectangles or single points through one growing union.
 */
#include "scene/krbounds.h"

KRBounds KRBounds::of_points(const float* xy, int n) {
  if (n <= 0) return empty();
  KRBounds box = KRBounds::empty();
  // A coordinate that is not a number makes this box unbounded, and the union then stays
  // unbounded.
  for (int i = 0; i < n; ++i) box.add(rect(xy[2 * i], xy[2 * i + 1], xy[2 * i], xy[2 * i + 1]));
  return box;
}

void KRBounds::add(const KRBounds& other) {
  if (kind == kUnbounded || other.kind == kEmpty) return;
  if (kind == kEmpty || other.kind == kUnbounded) {
    *this = other;
    return;
  }
  x1 = std::min(x1, other.x1);
  y1 = std::min(y1, other.y1);
  x2 = std::max(x2, other.x2);
  y2 = std::max(y2, other.y2);
}

KRBounds KRBounds::mapped(float a, float b, float c, float d, float e, float f) const {
  if (kind != kRect) return *this;
  // A quarter turn (a=0, b=1, c=-1, d=0) maps 0,0,2,1 to -1,0,0,2.
  const float corners[8] = {a * x1 + c * y1 + e, b * x1 + d * y1 + f, a * x2 + c * y1 + e, b * x2 + d * y1 + f,
                            a * x2 + c * y2 + e, b * x2 + d * y2 + f, a * x1 + c * y2 + e, b * x1 + d * y2 + f};
  return of_points(corners, 4);
}
