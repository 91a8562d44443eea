#include "scene/krtween.h"

#include <cmath>
#include <cstring>

// --- easing curves, in single precision ---

float krEase_linear(float t) { return t; }

float krEase_in(float t) { return t * t * t; }

float krEase_out(float t) {
  float u = t - 1.0f;
  return u * u * u + 1.0f;
}

float krEase_inout(float t) {
  float u = 2.0f * t;
  if (u < 1.0f) return u * u * u * 0.5f;
  u -= 2.0f;
  return u * u * u * 0.5f + 1.0f;
}

float krEase_backin(float t) { return t * t * (2.70158f * t - 1.70158f); }

float krEase_backout(float t) {
  float u = t - 1.0f;
  return u * u * (2.70158f * u + 1.70158f) + 1.0f;
}

float krEase_elastic(float t) {
  if (t == 0.0f || t == 1.0f) return t;
  return powf(2.0f, -10.0f * t) * sinf((t - 0.075f) * 6.2831855f / 0.3f) + 1.0f;
}

float krEase_bounce(float t) {
  if (t < 0.36363637f) return 7.5625f * t * t;
  if (t < 0.72727275f) {
    t -= 0.54545456f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 0.90909094f) {
    t -= 0.8181818f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 0.95454544f;
  return 7.5625f * t * t + 0.984375f;
}

float krEase_accel(float t) { return t * t; }

float krEase_decel(float t) {
  float u = 1.0f - t;
  return 1.0f - u * u;
}

float krEase_zoomin(float t) { return (1.0f / (1.05f - t) - 1.0f) * 0.05f; }

float krEase_zoomout(float t) { return 1.05f - 0.05f / (t + 0.05f); }

float krEase_revolve(float t) { return (sinf((t - 0.5f) * 3.1415927f) + 1.0f) * 0.5f; }

namespace {
struct NamedEase {
  const char* name;
  KREaseFunc func;
};
const NamedEase ease_names[] = {
    {"linear", krEase_linear},   {"in", krEase_in},           {"out", krEase_out},
    {"inout", krEase_inout},     {"backin", krEase_backin},   {"backout", krEase_backout},
    {"elastic", krEase_elastic}, {"bounce", krEase_bounce},   {"accel", krEase_accel},
    {"decel", krEase_decel},     {"zoomin", krEase_zoomin},   {"zoomout", krEase_zoomout},
    {"revolve", krEase_revolve},
};
}  // namespace

KREaseFunc krEaseByName(const char* name) {
  for (const NamedEase& entry : ease_names) {
    if (strcmp(entry.name, name) == 0) return entry.func;
  }
  return nullptr;
}
