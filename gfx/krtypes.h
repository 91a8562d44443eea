// Value types of the renderer, shared with the scene nodes that request
// drawing state. Values that are OpenGL enums pass straight through to GL;
// they are written out here so that the layers above include no GL header,
// and gfx/kropengl.cpp checks each against GL's own.
//
// Each enum that scripts see by name has a table of {script name, value}
// pairs in script order, ended by a null name, ready to serve as a field's
// enum values.
#pragma once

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
  KR_TEXTURE_MODULATE = 0x2100,  // GL_MODULATE
  KR_TEXTURE_ADD = 0x0104,  // GL_ADD
  KR_TEXTURE_DECAL = 0x2101,  // GL_DECAL
  KR_TEXTURE_BLEND = 0x0BE2,  // GL_BLEND
  KR_TEXTURE_REPLACE = 0x1E01,  // GL_REPLACE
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
  KR_FILTER_LINEAR = 0x2601,  // GL_LINEAR
  KR_FILTER_NEAREST = 0x2600,  // GL_NEAREST
};

inline constexpr KREnumName kr_texture_filter_names[] = {
    {"linear", KR_FILTER_LINEAR},
    {"nearest", KR_FILTER_NEAREST},
    {nullptr, 0},
};

enum KRDrawMode {
  KR_DRAW_POINTS = 0x0000,  // GL_POINTS
  KR_DRAW_LINES = 0x0001,  // GL_LINES
  KR_DRAW_LINE_STRIP = 0x0003,  // GL_LINE_STRIP
  KR_DRAW_TRIANGLES = 0x0004,  // GL_TRIANGLES
  KR_DRAW_TRIANGLE_STRIP = 0x0005,  // GL_TRIANGLE_STRIP
  KR_DRAW_TRIANGLE_FAN = 0x0006,  // GL_TRIANGLE_FAN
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
  KR_VERT_BYTE = 0x1400,  // GL_BYTE
  KR_VERT_UNSIGNED_BYTE = 0x1401,  // GL_UNSIGNED_BYTE
  KR_VERT_SHORT = 0x1402,  // GL_SHORT
  KR_VERT_FLOAT = 0x1406,  // GL_FLOAT
};

enum KRMatrixMode {
  KR_MATRIX_MODELVIEW = 0x1700,  // GL_MODELVIEW
  KR_MATRIX_PROJECTION = 0x1701,  // GL_PROJECTION
  KR_MATRIX_TEXTURE = 0x1702,  // GL_TEXTURE
};

enum KRDepthFunc {
  KR_DEPTH_LEQUAL = 0x0203,  // GL_LEQUAL
};

enum KRFogMode {
  KR_FOG_LINEAR = 0x2601,  // GL_LINEAR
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
