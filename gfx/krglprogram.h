// GLSL programs in the device layer: compiling and linking, the program in
// use (cached like the other bindings), uniform uploads and the texture
// units above the first that programs sample. Without OpenGL 2.0 there are
// no programs and the fixed-function drawing is all there is.
#pragma once

#include <string>
#include <vector>

// The GLSL version programs are written in, and the built-in names, which
// the engine declares ahead of the game's source.
constexpr const char* kKRGLSLVersion = "#version 120";
// The sampler of the texture the engine draws with, on unit 0.
constexpr const char* kKRTextureUniform = "kr_texture";
// 1 while the drawing is textured, 0 for untextured shapes.
constexpr const char* kKRTexturedUniform = "kr_textured";

bool krProgramsAvailable();
// Compiles both stages and links them; 0 with the driver's log in *error
// (what failed, then the log on one line) when either fails.
unsigned krCreateProgram(const std::string& vertex, const std::string& fragment, std::string* error);
// A program in use is put out of use first.
void krDeleteProgram(unsigned program);

// The GLSL types of uniforms that scripts can set; the rest are "other".
enum KRUniformType {
  KR_UNIFORM_OTHER,
  KR_UNIFORM_FLOAT,
  KR_UNIFORM_VEC2,
  KR_UNIFORM_VEC3,
  KR_UNIFORM_VEC4,
  KR_UNIFORM_MAT2,
  KR_UNIFORM_MAT3,
  KR_UNIFORM_MAT4,
  KR_UNIFORM_INT,
  KR_UNIFORM_BOOL,
  KR_UNIFORM_SAMPLER_2D,
};

struct KRUniformInfo {
  std::string name;  // without "[0]" for arrays
  int location;
  KRUniformType type;
  int size;  // array length, 1 for plain uniforms
};
std::vector<KRUniformInfo> krProgramUniforms(unsigned program);

// 0 returns to the fixed-function drawing.
void krUseProgram(unsigned program);
unsigned krProgramInUse();

// Uniforms of the program in use; matrices given row by row.
void krUniformFloats(int location, int components, const float* values);
void krUniformInt(int location, int value);
void krUniformMatrix(int location, int side, const float* rows);
// Texture units from 1 up; unit 0 stays the engine's (krBindTexture).
int krMaxTextureUnits();
void krBindTextureUnit(int unit, unsigned texture);
