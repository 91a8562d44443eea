// What a node draws, as a rectangle in its own space: the box the layers'
// culling tests against the view. A node that cannot tell is unbounded and
// is always drawn; one that draws nothing is empty.
#pragma once

#include <algorithm>

struct KRBounds {
  enum Kind : unsigned char { kEmpty, kRect, kUnbounded };

  Kind kind = kUnbounded;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;

  static KRBounds empty() { return {kEmpty}; }
  static KRBounds unbounded() { return {kUnbounded}; }
  // Of the two corners in any order; a corner that is not a number could be
  // anywhere.
  static KRBounds rect(float ax, float ay, float bx, float by) {
    if (ax != ax || ay != ay || bx != bx || by != by) return unbounded();
    return {kRect, std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
  }
  // Of n x, y points.
  static KRBounds of_points(const float* xy, int n);

  bool is_rect() const { return kind == kRect; }

  // Grows to hold other too.
  void add(const KRBounds& other);
  // Whether anything inside may reach view (a rectangle).
  bool meets(const KRBounds& view) const {
    if (kind != kRect) return kind == kUnbounded;
    return x1 <= view.x2 && view.x1 <= x2 && y1 <= view.y2 && view.y1 <= y2;
  }
  bool contains(const KRBounds& other) const {
    if (kind == kUnbounded || other.kind == kEmpty) return true;
    if (kind == kEmpty || other.kind == kUnbounded) return false;
    return x1 <= other.x1 && y1 <= other.y1 && other.x2 <= x2 && other.y2 <= y2;
  }
  KRBounds translated(float dx, float dy) const {
    if (kind != kRect) return *this;
    return rect(x1 + dx, y1 + dy, x2 + dx, y2 + dy);
  }
  // Through x' = a x + c y + e, y' = b x + d y + f; the box of the mapped
  // corners.
  KRBounds mapped(float a, float b, float c, float d, float e, float f) const;
};
