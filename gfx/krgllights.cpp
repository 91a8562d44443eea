// The device layer's lights and materials. Their calls skip the batch
// flush: they reach only lit draws, which the batch never takes.
#include "base/krutil.h"
#include "gfx/krdevice.h"
#include "gfx/kropengl.h"

using namespace krdevice;

// The limit is exclusive: with max_lights at 8, indices 0 to 7 pass. Each function here that takes
// an index asks this first, because GL_LIGHT0 + index would otherwise name something that is not a
// light.
static bool valid_light(int index) { return index >= 0 && index < DL.max_lights; }

void krEnableLight(int index) {
  // Logged ahead of the range test, whose return would swallow the warning. A negative index is
  // dropped without one.
  if (index >= DL.max_lights) krLog("Warning: too many lights (max %d)", DL.max_lights);
  if (!valid_light(index)) return;
  KR_GL_KEEPS_BATCH(glEnable(GL_LIGHT0 + index));
}

void krDisableLight(int index) {
  if (valid_light(index)) KR_GL_KEEPS_BATCH(glDisable(GL_LIGHT0 + index));
}

static void light_color(int index, GLenum which, float r, float g, float b) {
  // glLightfv reads four floats for a colour, so alpha is filled in as 1.
  const GLfloat color[] = {r, g, b, 1};
  if (valid_light(index)) KR_GL_KEEPS_BATCH(glLightfv(GL_LIGHT0 + index, which, color));
}

void krLightAmbient(int index, float r, float g, float b) { light_color(index, GL_AMBIENT, r, g, b); }
void krLightDiffuse(int index, float r, float g, float b) { light_color(index, GL_DIFFUSE, r, g, b); }
void krLightSpecular(int index, float r, float g, float b) { light_color(index, GL_SPECULAR, r, g, b); }

// OpenGL takes the position through the modelview matrix in effect.
void krLightPosition(int index, float x, float y, float z, float w) {
  const GLfloat position[] = {x, y, z, w};
  if (!valid_light(index)) return;
  // The modelview lives on the CPU, so OpenGL may still hold an older one. Without this load the
  // light would be placed by that matrix.
  load_current_modelview();
  KR_GL_KEEPS_BATCH(glLightfv(GL_LIGHT0 + index, GL_POSITION, position));
}

// The factors come quadratic first, the reverse of the calls below. Light is divided by constant +
// linear * d + quadratic * d * d: with 0, 0.5 and 1 it is halved at distance 2.
void krLightAttenuation(int index, float quadratic, float linear, float constant) {
  if (!valid_light(index)) return;
  GLenum light = GL_LIGHT0 + index;
  KR_GL_KEEPS_BATCH(glLightf(light, GL_CONSTANT_ATTENUATION, constant));
  KR_GL_KEEPS_BATCH(glLightf(light, GL_LINEAR_ATTENUATION, linear));
  KR_GL_KEEPS_BATCH(glLightf(light, GL_QUADRATIC_ATTENUATION, quadratic));
}

void krMaterialShininess(float shininess) { KR_GL_KEEPS_BATCH(glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess)); }

static void material_color(GLenum which, float r, float g, float b, float a) {
  const GLfloat color[] = {r, g, b, a};
  KR_GL_KEEPS_BATCH(glMaterialfv(GL_FRONT_AND_BACK, which, color));
}

void krMaterialAmbient(float r, float g, float b) { material_color(GL_AMBIENT, r, g, b, 1); }
void krMaterialSpecular(float r, float g, float b) { material_color(GL_SPECULAR, r, g, b, 1); }
void krMaterialEmission(float r, float g, float b) { material_color(GL_EMISSION, r, g, b, 1); }
// Lighting takes a vertex's alpha from the diffuse material, so only this colour lets the caller
// choose one.
void krMaterialDiffuse(float r, float g, float b, float a) { material_color(GL_DIFFUSE, r, g, b, a); }
