// Value types of the renderer, shared with the scene nodes that request
// drawing state. Values that are OpenGL enums pass straight through to GL.
//
// Each enum that scripts see by name has a table of {script name, value}
// pairs in script order, ended by a null name, ready to serve as a field's
// enum values.
#pragma once

#include <GL/glew.h>

#include "binding/krffi.h"

struct KRColor {
  float r, g, b, a;
};

// Texture coordinates everywhere count in these parts of the texture's side;
// the frame's texture matrix scales them back to 0..1.
constexpr int kKRTexCoordUnit = 8192;

enum KRBlendMode {
  KR_BLEND_NORMAL = 0,
  KR_BLEND_INVERT = 1,
  KR_BLEND_ADD = 2,
  KR_BLEND_SUBTRACT = 3,
  KR_BLEND_COLOR = 4,
  KR_BLEND_MULTIPLY = 5,
  KR_BLEND_OFF = 6,
};

inline constexpr KREnumName kr_blend_mode_names[] = {
    {"normal", KR_BLEND_NORMAL},
    {"invert", KR_BLEND_INVERT},
    {"add", KR_BLEND_ADD},
    {"subtract", KR_BLEND_SUBTRACT},
    {"color", KR_BLEND_COLOR},
    {"multiply", KR_BLEND_MULTIPLY},
    {"off", KR_BLEND_OFF},
    {nullptr, 0},
};

enum KRTextureMode {
  KR_TEXTURE_MODULATE = GL_MODULATE,
  KR_TEXTURE_ADD = GL_ADD,
  KR_TEXTURE_DECAL = GL_DECAL,
  KR_TEXTURE_BLEND = GL_BLEND,
  KR_TEXTURE_REPLACE = GL_REPLACE,
};

inline constexpr KREnumName kr_texture_mode_names[] = {
    {"modulate", KR_TEXTURE_MODULATE},
    {"add", KR_TEXTURE_ADD},
    {"decal", KR_TEXTURE_DECAL},
    {"blend", KR_TEXTURE_BLEND},
    {"replace", KR_TEXTURE_REPLACE},
    {nullptr, 0},
};

enum KRTextureFilter {
  KR_FILTER_LINEAR = GL_LINEAR,
  KR_FILTER_NEAREST = GL_NEAREST,
};

inline constexpr KREnumName kr_texture_filter_names[] = {
    {"linear", KR_FILTER_LINEAR},
    {"nearest", KR_FILTER_NEAREST},
    {nullptr, 0},
};

enum KRDisplayOrientation {
  KR_ORIENTATION_PORTRAIT = 0,
  KR_ORIENTATION_LANDSCAPE = 1,
};

enum KRDrawMode {
  KR_DRAW_POINTS = GL_POINTS,
  KR_DRAW_LINES = GL_LINES,
  KR_DRAW_LINE_STRIP = GL_LINE_STRIP,
  KR_DRAW_TRIANGLES = GL_TRIANGLES,
  KR_DRAW_TRIANGLE_STRIP = GL_TRIANGLE_STRIP,
  KR_DRAW_TRIANGLE_FAN = GL_TRIANGLE_FAN,
};

inline constexpr KREnumName kr_draw_mode_names[] = {
    {"triangles", KR_DRAW_TRIANGLES},
    {"triangle_strip", KR_DRAW_TRIANGLE_STRIP},
    {"triangle_fan", KR_DRAW_TRIANGLE_FAN},
    {"points", KR_DRAW_POINTS},
    {"lines", KR_DRAW_LINES},
    {"line_strip", KR_DRAW_LINE_STRIP},
    {nullptr, 0},
};

enum KRVertDataType {
  KR_VERT_BYTE = GL_BYTE,
  KR_VERT_UNSIGNED_BYTE = GL_UNSIGNED_BYTE,
  KR_VERT_SHORT = GL_SHORT,
  KR_VERT_FLOAT = GL_FLOAT,
};

enum KRMatrixMode {
  KR_MATRIX_MODELVIEW = GL_MODELVIEW,
  KR_MATRIX_PROJECTION = GL_PROJECTION,
  KR_MATRIX_TEXTURE = GL_TEXTURE,
};

enum KRDepthFunc {
  KR_DEPTH_LEQUAL = GL_LEQUAL,
};

enum KRFogMode {
  KR_FOG_LINEAR = GL_LINEAR,
};

// Engine values, not GL ones: the device layer maps them onto face culling.
enum KRCullMode {
  KR_CULL_BACK = 0,
  KR_CULL_FRONT = 1,
  KR_CULL_OFF = 2,
};

inline constexpr KREnumName kr_cull_mode_names[] = {
    {"back", KR_CULL_BACK},
    {"front", KR_CULL_FRONT},
    {"off", KR_CULL_OFF},
    {nullptr, 0},
};
