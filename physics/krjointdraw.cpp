// Joints in the world's debug outlines: Box2D draws each joint through the
// b2Draw interface, which this file turns into the engine's line drawing,
// in physics units under the body's scaled transform.
#include <box2d/b2_draw.h>

#include "physics/krjoint.h"
#include "gfx/krgraphics.h"

namespace {

// Hands a body's joints to Box2D's own drawing code, which calls back into the drawing class here.
// Circles become polygons, polygons become single-edge line strips, and filled shapes get an
// outline on top. Each tint pushed is popped before the call returns, so no colour carries over to
// later drawing.
constexpr int kCircleSegments = 24;

class JointDraw : public b2Draw {
 public:
  explicit JointDraw(float scale) : scale_(scale) {}

  void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override {
    krPushTint(color.r, color.g, color.b, 1);
    outline(vertices, count);
    krPopTint();
  }
  void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override {
    // Half opacity, so that the opaque outline drawn afterwards stands out against the fill.
    krPushTint(color.r, color.g, color.b, 0.5f);
    // The cast relies on b2Vec2 being two packed floats, x then y.
    krDrawPoly(reinterpret_cast<const float*>(vertices), count);
    krPopTint();
    DrawPolygon(vertices, count, color);
  }
  void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override {
    b2Vec2 points[kCircleSegments];
    for (int i = 0; i < kCircleSegments; ++i) {
      float a = 2 * b2_pi * i / kCircleSegments;
      points[i] = center + radius * b2Vec2(cosf(a), sinf(a));
    }
    DrawPolygon(points, kCircleSegments, color);
  }
  void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override {
    DrawCircle(center, radius, color);
    DrawSegment(center, center + radius * axis, color);
  }
  void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override {
    krPushTint(color.r, color.g, color.b, 1);
    const float line[] = {p1.x, p1.y, p2.x, p2.y};
    krDrawLineStrip(line, 2);
    krPopTint();
  }
  void DrawTransform(const b2Transform& xf) override {
    const float length = 0.4f;
    DrawSegment(xf.p, xf.p + length * xf.q.GetXAxis(), b2Color(1, 0, 0));
    DrawSegment(xf.p, xf.p + length * xf.q.GetYAxis(), b2Color(0, 1, 0));
  }
  // A square of size pixels across.
  void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override {
    // Dividing by the scale turns pixels into physics units: size 4, pixel width 1 and scale 32
    // give h = 0.0625, a square 0.125 across.
    float h = 0.5f * size * krGetPixelWidth() / scale_;
    const b2Vec2 square[] = {{p.x - h, p.y - h}, {p.x + h, p.y - h}, {p.x + h, p.y + h}, {p.x - h, p.y + h}};
    krPushTint(color.r, color.g, color.b, 1);
    krDrawPoly(reinterpret_cast<const float*>(square), 4);
    krPopTint();
  }

 private:
  static void outline(const b2Vec2* vertices, int count) {
    for (int i = 0; i < count; ++i) {
      const b2Vec2& a = vertices[i];
      // The modulo closes the loop: with 4 vertices, the last edge runs from vertex 3 back to
      // vertex 0.
      const b2Vec2& b = vertices[(i + 1) % count];
      const float edge[] = {a.x, a.y, b.x, b.y};
      krDrawLineStrip(edge, 2);
    }
  }

  float scale_;
};

}  // namespace

void krDrawJointsOf(b2Body* body, float scale) {
  JointDraw draw(scale);
  for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
    // A joint is in the lists of both its bodies; taking it only from body B's side draws it once
    // when both bodies are drawn.
    if (edge->joint->GetBodyB() == body) edge->joint->Draw(&draw);
  }
}
