// GLSL programs: OpenGL 2.0 entry points from GLEW, every call counted and
// checked as the rest of the device layer's are.
#include "gfx/krglprogram.h"

#include <unordered_map>

#include "gfx/krdevice.h"

namespace {
// Sizes the table of bound textures and caps what krMaxTextureUnits reports, so a unit below that
// count has a slot.
constexpr int kMaxUnits = 16;
}  // namespace

// Per process: what the context holds, forgotten with it (reset_programs).
static struct {
  // krUseProgram skips a switch to the program named here, so glUseProgram must not be called
  // around it.
  unsigned program = 0;        // in use
  // -1 when the program lacks the uniform or none is in use; give_textured then does nothing.
  int textured_location = -1;  // kr_textured of the program in use
  // Means something only while textured_location is 0 or more; krUseProgram sets the two together.
  bool textured = false;       // the value it was last given
  // Filled when a program is created, so that a switch needs no lookup in the driver.
  std::unordered_map<unsigned, int> textured_locations;  // of every live program
  // Slot 0 stays unused, as krBindTextureUnit refuses unit 0.
  unsigned unit_texture[kMaxUnits] = {};
} PROGRAMS;

using krdevice::check;
using krdevice::flush_batch;

// GLEW fills this in when it is initialised, so the answer is good only after that.
bool krProgramsAvailable() { return GLEW_VERSION_2_0 != GL_FALSE; }

// --- compiling and linking ---

// The driver's log as one line: its lines joined by "; ".
static std::string one_line(std::string log) {
  while (!log.empty() && (log.back() == '\n' || log.back() == ' ' || log.back() == '\0')) log.pop_back();
  std::string out;
  for (char c : log) {
    // Trailing breaks are gone by now, so "a\nb\n" comes out as "a; b".
    if (c == '\n') {
      out += "; ";
    } else {
      out += c;
    }
  }
  return out;
}

static std::string shader_log(GLuint shader) {
  GLint length = 0;
  KR_GL(glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length));
  // The length OpenGL gives counts the closing NUL, which one_line strips again. An empty log has
  // length 0 and is not fetched.
  std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) KR_GL(glGetShaderInfoLog(shader, length, nullptr, &log[0]));
  return one_line(log);
}

static std::string program_log(GLuint program) {
  GLint length = 0;
  KR_GL(glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length));
  std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) KR_GL(glGetProgramInfoLog(program, length, nullptr, &log[0]));
  return one_line(log);
}

// Returns a shader the caller must delete, or 0 with *error filled. On success *error is left as
// it was.
static GLuint compile(GLenum stage, const std::string& source, std::string* error) {
  GLuint shader = KR_GL_KEEPS_BATCH(glCreateShader(stage));
  const char* text = source.c_str();
  KR_GL_KEEPS_BATCH(glShaderSource(shader, 1, &text, nullptr));
  KR_GL_KEEPS_BATCH(glCompileShader(shader));
  GLint ok = GL_FALSE;
  KR_GL(glGetShaderiv(shader, GL_COMPILE_STATUS, &ok));
  check(HERE);
  if (ok) return shader;
  *error = (stage == GL_VERTEX_SHADER ? "Vertex shader does not compile: " : "Fragment shader does not compile: ") +
           shader_log(shader);
  // Deleted only after shader_log has read from it.
  KR_GL_KEEPS_BATCH(glDeleteShader(shader));
  return 0;
}

unsigned krCreateProgram(const std::string& vertex, const std::string& fragment, std::string* error) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    // The vertex stage already exists here and would leak if only 0 were returned.
    KR_GL_KEEPS_BATCH(glDeleteShader(vs));
    return 0;
  }
  GLuint program = KR_GL_KEEPS_BATCH(glCreateProgram());
  KR_GL_KEEPS_BATCH(glAttachShader(program, vs));
  KR_GL_KEEPS_BATCH(glAttachShader(program, fs));
  KR_GL_KEEPS_BATCH(glLinkProgram(program));
  // The program keeps what it linked; the stages go with it.
  KR_GL_KEEPS_BATCH(glDeleteShader(vs));
  KR_GL_KEEPS_BATCH(glDeleteShader(fs));
  GLint ok = GL_FALSE;
  KR_GL(glGetProgramiv(program, GL_LINK_STATUS, &ok));
  check(HERE);
  if (!ok) {
    *error = "Shader program does not link: " + program_log(program);
    KR_GL_KEEPS_BATCH(glDeleteProgram(program));
    return 0;
  }
  // Counted only once linked, so the failure paths above have nothing to take back;
  // krDeleteProgram does the matching decrement.
  ++krdevice::DL.objects.programs;
  // Recorded before krUseProgram below, which looks it up to send the textured state. A program
  // without the uniform is stored as -1.
  PROGRAMS.textured_locations[program] = KR_GL(glGetUniformLocation(program, kKRTexturedUniform));
  // The engine's texture is always on unit 0.
  const unsigned before = PROGRAMS.program;
  // glUniform1i acts on the program in use, so the new one is put in use for a moment and the
  // earlier one restored. Both switches flush the batch when they change the program.
  krUseProgram(program);
  krUniformInt(KR_GL(glGetUniformLocation(program, kKRTextureUniform)), 0);
  krUseProgram(before);
  return program;
}

void krDeleteProgram(unsigned program) {
  if (program == 0) return;
  // OpenGL keeps a deleted program alive while it is in use. The cache would also go on naming it,
  // and a later program given the same number would be taken as already in use.
  if (program == PROGRAMS.program) krUseProgram(0);
  PROGRAMS.textured_locations.erase(program);
  KR_GL_KEEPS_BATCH(glDeleteProgram(program));
  --krdevice::DL.objects.programs;
  check(HERE);
}

static KRUniformType uniform_type(GLenum type) {
  switch (type) {
    case GL_FLOAT: return KR_UNIFORM_FLOAT;
    case GL_FLOAT_VEC2: return KR_UNIFORM_VEC2;
    case GL_FLOAT_VEC3: return KR_UNIFORM_VEC3;
    case GL_FLOAT_VEC4: return KR_UNIFORM_VEC4;
    case GL_FLOAT_MAT2: return KR_UNIFORM_MAT2;
    case GL_FLOAT_MAT3: return KR_UNIFORM_MAT3;
    case GL_FLOAT_MAT4: return KR_UNIFORM_MAT4;
    case GL_INT: return KR_UNIFORM_INT;
    case GL_BOOL: return KR_UNIFORM_BOOL;
    case GL_SAMPLER_2D: return KR_UNIFORM_SAMPLER_2D;
    // Types such as integer vectors and cube samplers end here; krProgramUniforms still lists
    // them.
    default: return KR_UNIFORM_OTHER;
  }
}

std::vector<KRUniformInfo> krProgramUniforms(unsigned program) {
  std::vector<KRUniformInfo> uniforms;
  GLint count = 0, longest = 0;
  KR_GL(glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count));
  KR_GL(glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest));
  // One buffer serves every uniform. It has at least one character so that &name[0] is valid even
  // when there are no uniforms.
  std::string name(static_cast<size_t>(longest > 0 ? longest : 1), '\0');
  for (GLint i = 0; i < count; ++i) {
    GLint size = 0;
    GLenum type = 0;
    GLsizei length = 0;
    KR_GL(glGetActiveUniform(program, static_cast<GLuint>(i), longest, &length, &size, &type, &name[0]));
    // Cut to the length reported, since the buffer may still hold the end of a longer name.
    std::string plain = name.substr(0, static_cast<size_t>(length));
    // An array reported as "w[0]" with size 4 is listed as "w" with size 4; the plain name gives
    // the location of its first element.
    const size_t bracket = plain.find('[');
    if (bracket != std::string::npos) plain.resize(bracket);
    // Built-in uniforms have no location and cannot be set through these calls.
    if (plain.compare(0, 3, "gl_") == 0) continue;
    uniforms.push_back({plain, KR_GL(glGetUniformLocation(program, plain.c_str())), uniform_type(type), size});
  }
  check(HERE);
  return uniforms;
}

// --- the program in use ---

static void give_textured(bool on) {
  if (PROGRAMS.textured_location < 0 || PROGRAMS.textured == on) return;
  // Draws still waiting in the batch were made under the old value, so they must go out before it
  // changes.
  flush_batch();
  KR_GL(glUniform1f(PROGRAMS.textured_location, on ? 1.0f : 0.0f));
  PROGRAMS.textured = on;
  check(HERE);
}

void krUseProgram(unsigned program) {
  if (program == PROGRAMS.program) return;
  // The waiting draws belong to the program being left.
  flush_batch();
  KR_GL(glUseProgram(program));
  PROGRAMS.program = program;
  auto known = PROGRAMS.textured_locations.find(program);
  PROGRAMS.textured_location = known == PROGRAMS.textured_locations.end() ? -1 : known->second;
  if (PROGRAMS.textured_location >= 0) {
    // Uniform values are kept per program, and give_textured reaches only the one in use. This
    // program may have missed changes, so the value is sent on every switch without comparing.
    PROGRAMS.textured = krTexturingOn();
    KR_GL(glUniform1f(PROGRAMS.textured_location, PROGRAMS.textured ? 1.0f : 0.0f));
  }
  check(HERE);
}

// Only the records are cleared and OpenGL is not called. A new context may hand out the same
// numbers again, and stale entries would make its first bindings look already done. The textured
// flag can stay, as it is not read while the location is -1.
void krdevice::reset_programs() {
  PROGRAMS.program = 0;
  PROGRAMS.textured_location = -1;
  PROGRAMS.textured_locations.clear();
  for (unsigned& bound : PROGRAMS.unit_texture) bound = 0;
}

unsigned krProgramInUse() { return PROGRAMS.program; }

void krdevice::program_sees_texturing(bool on) {
  // A program that is not in use catches up in krUseProgram.
  if (PROGRAMS.program) give_textured(on);
}

// --- uniforms ---

void krUniformFloats(int location, int components, const float* v) {
  // OpenGL gives -1 for a uniform that is not active. Returning here also spares the batch a
  // needless flush.
  if (location < 0) return;
  flush_batch();
  switch (components) {
    case 1: KR_GL(glUniform1f(location, v[0])); break;
    case 2: KR_GL(glUniform2f(location, v[0], v[1])); break;
    case 3: KR_GL(glUniform3f(location, v[0], v[1], v[2])); break;
    // Any count other than 1 to 3 reads four floats, so v must hold that many.
    default: KR_GL(glUniform4f(location, v[0], v[1], v[2], v[3])); break;
  }
  check(HERE);
}

void krUniformInt(int location, int value) {
  if (location < 0) return;
  flush_batch();
  // For a sampler the value is a texture unit's number, not a texture's name.
  KR_GL(glUniform1i(location, value));
  check(HERE);
}

void krUniformMatrix(int location, int side, const float* rows) {
  if (location < 0) return;
  flush_batch();
  switch (side) {
    // GL_TRUE has OpenGL transpose the rows into its column order: {1, 2, 3, 4} is the matrix with
    // 1 2 above 3 4.
    case 2: KR_GL(glUniformMatrix2fv(location, 1, GL_TRUE, rows)); break;
    case 3: KR_GL(glUniformMatrix3fv(location, 1, GL_TRUE, rows)); break;
    default: KR_GL(glUniformMatrix4fv(location, 1, GL_TRUE, rows)); break;
  }
  check(HERE);
}

// --- texture units ---

int krMaxTextureUnits() {
  GLint units = 0;
  KR_GL(glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units));
  check(HERE);
  // With 32 units in the driver this gives 16, so units 1 to 15 can be bound.
  return units < kMaxUnits ? units : kMaxUnits;
}

void krBindTextureUnit(int unit, unsigned texture) {
  if (unit <= 0 || unit >= kMaxUnits || PROGRAMS.unit_texture[unit] == texture) return;
  flush_batch();
  KR_GL(glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit)));
  KR_GL(glBindTexture(GL_TEXTURE_2D, texture));
  // Unit 0 is made active again because a texture bound later without choosing a unit would
  // otherwise land on this one.
  KR_GL(glActiveTexture(GL_TEXTURE0));
  PROGRAMS.unit_texture[unit] = texture;
  check(HERE);
}

void krdevice::forget_texture_on_units(unsigned texture) {
  for (unsigned& bound : PROGRAMS.unit_texture) {
    // OpenGL unbinds a deleted texture and may reuse its name. An entry left behind would make
    // krBindTextureUnit skip binding the new texture of that name.
    if (bound == texture) bound = 0;
  }
}
