// Fixed-function lighting as wrappers: one switches lighting for its child,
// a light takes the next free light number while its child draws, and a
// material applies to front and back faces until an outer material comes
// back. Everything reaches OpenGL through the device layer.
#pragma once

#include "scene/krscene.h"

class KRLightingNode : public KRWrapNode {
 public:
  void draw() override;
  bool enabled = true;
};
KR_DECLARE_CLASS(KRLightingNode);

// Directional from (x, y, z) when fixed, else a point light there, placed by
// the modelview matrix in effect when it draws. c, l and q are the constant,
// linear and quadratic attenuation.
class KRLight : public KRWrapNode {
 public:
  void draw() override;
  float ambient_red = 0, ambient_green = 0, ambient_blue = 0;
  float diffuse_red = 1, diffuse_green = 1, diffuse_blue = 1;
  float specular_red = 1, specular_green = 1, specular_blue = 1;
  float x = 0, y = 0, z = 1;
  float c = 1, l = 0, q = 0;
  bool fixed = false;
};
KR_DECLARE_CLASS(KRLight);

// The outermost material stays applied after it has drawn.
class KRMaterial : public KRWrapNode {
 public:
  void draw() override;
  // Applies this material to front and back faces.
  void apply() const;
  float shininess = 0;
  float ambient_red = 0.2f, ambient_green = 0.2f, ambient_blue = 0.2f;
  float diffuse_red = 0.8f, diffuse_green = 0.8f, diffuse_blue = 0.8f, diffuse_alpha = 1;
  float specular_red = 0, specular_green = 0, specular_blue = 0;
  float emission_red = 0, emission_green = 0, emission_blue = 0;
};
KR_DECLARE_CLASS(KRMaterial);
