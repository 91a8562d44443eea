// Shaders and shader nodes, and the kr functions that push them.
#include "nodes/krshader.h"

#include <cstring>

#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "gfx/kropengl.h"
#include "nodes/krimagenode.h"

namespace {
// What the engine declares ahead of the game's source; "#line 0" makes the
// game's first line line 1 in the driver's messages.
const char kFragmentPrelude[] =
    "uniform sampler2D kr_texture;\n"
    "uniform float kr_textured;\n"
    "varying vec2 kr_texcoord;\n"
    "varying vec4 kr_color;\n"
    "vec4 kr_pixel() {\n"
    "  return kr_textured > 0.5 ? texture2D(kr_texture, kr_texcoord) * kr_color : kr_color;\n"
    "}\n";
// Both preludes declare the same varyings because GLSL links them by name. A game's vertex source
// has to write kr_texcoord and kr_color itself if the fragment source calls kr_pixel.
const char kVertexPrelude[] =
    "varying vec2 kr_texcoord;\n"
    "varying vec4 kr_color;\n"
    "#define kr_position gl_Vertex\n"
    "#define kr_vertex_color gl_Color\n"
    "#define kr_vertex_texcoord ((gl_TextureMatrix[0] * gl_MultiTexCoord0).xy)\n"
    "#define kr_transform gl_ModelViewProjectionMatrix\n";
const char kDefaultVertex[] =
    "void main() {\n"
    "  kr_texcoord = kr_vertex_texcoord;\n"
    "  kr_color = kr_vertex_color;\n"
    "  gl_Position = kr_transform * kr_position;\n"
    "}\n";

std::string with_prelude(const char* prelude, const std::string& source) {
  // The version line goes first because GLSL allows nothing but comments and white space before
  // it.
  return std::string(kKRGLSLVersion) + "\n" + prelude + "#line 0\n" + source;
}

// The floats count picks the branch in set_uniform and upload. vec4 and mat2 both take 4 numbers,
// and only matrix_side tells them apart.
struct UniformKind {
  KRUniformType type;
  const char* name;
  int floats;  // 0: an integer, -1: a texture
  int matrix_side;
};

const UniformKind kKinds[] = {
    {KR_UNIFORM_FLOAT, "float", 1, 0},  {KR_UNIFORM_VEC2, "vec2", 2, 0}, {KR_UNIFORM_VEC3, "vec3", 3, 0},
    {KR_UNIFORM_VEC4, "vec4", 4, 0},    {KR_UNIFORM_MAT2, "mat2", 4, 2}, {KR_UNIFORM_MAT3, "mat3", 9, 3},
    {KR_UNIFORM_MAT4, "mat4", 16, 4},   {KR_UNIFORM_INT, "int", 0, 0},   {KR_UNIFORM_BOOL, "bool", 0, 0},
    {KR_UNIFORM_SAMPLER_2D, "sampler2D", -1, 0},
};

// Null marks a type scripts can't set. set_uniform turns that into an error before the uniform can
// become dirty, so upload needs no check of its own.
const UniformKind* kind_of(KRUniformType type) {
  for (const UniformKind& kind : kKinds) {
    if (kind.type == type) return &kind;
  }
  return nullptr;
}

// The numbers at index first and after, or in the one table there.
std::vector<float> numbers_arg(lua_State* L, int first) {
  // A table {1, 2, 3} at first and the plain arguments 1, 2, 3 from first on give the same list.
  // The caller compares the count with what the type needs.
  std::vector<float> out;
  if (lua_istable(L, first)) {
    const int n = static_cast<int>(lua_objlen(L, first));
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, first, i);
      out.push_back(krLuaCheckFloat(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  for (int i = first; i <= lua_gettop(L); ++i) out.push_back(krLuaCheckFloat(L, i));
  return out;
}
}  // namespace

// --- building ---

KRShader::~KRShader() {
  // What gets pushed is a pointer to binding_, inside this object, so the graphics layer has to
  // let go of it before the object and its program disappear.
  krForgetProgram(&binding_);
  krDeleteProgram(program_);
}

void KRShader::build(lua_State* L, const char* fragment_source, const char* vertex_source) {
  if (!krGLReady()) luaL_error(L, "Shaders can be made once the window is open: in the start script or later");
  if (!krProgramsAvailable()) luaL_error(L, "Shaders need OpenGL 2.0, which this graphics driver does not offer");
  fragment = fragment_source;
  // Null and an empty string both end up as empty, which selects the engine's vertex shader and
  // lets KRShaderNode use its child's bounds.
  vertex = vertex_source ? vertex_source : "";
  std::string error;
  program_ = krCreateProgram(with_prelude(kVertexPrelude, vertex.empty() ? kDefaultVertex : vertex),
                             with_prelude(kFragmentPrelude, fragment), &error);
  if (!program_) luaL_error(L, "%s", error.c_str());
  // Entries start out not dirty, so a uniform no script has set is never uploaded and keeps the
  // value the program gave it.
  for (const KRUniformInfo& info : krProgramUniforms(program_)) uniforms_.emplace_back().info = info;
}

KRShader::Uniform* KRShader::find(const std::string& name) {
  for (Uniform& uniform : uniforms_) {
    if (uniform.info.name == name) return &uniform;
  }
  return nullptr;
}

// --- uniforms ---

void KRShader::set_uniform(lua_State* L, int self, const char* name, int first) {
  if (strcmp(name, kKRTextureUniform) == 0 || strcmp(name, kKRTexturedUniform) == 0) {
    luaL_error(L, "Uniform %s is set by the engine", name);
  }
  Uniform* uniform = find(name);
  if (!uniform) {
    luaL_error(L, "Shader has no uniform %s (one it declares but never uses is left out by the compiler)", name);
  }
  const UniformKind* kind = kind_of(uniform->info.type);
  // A size other than 1 is an array, which is refused even when its element type is in the table.
  if (!kind || uniform->info.size != 1) {
    luaL_error(L, "Uniform %s is of a type scripts cannot set (only float, vec2-4, mat2-4, int, bool, sampler2D)",
               name);
  }
  if (kind->floats < 0) {
    // A node with texture id 0 has no texture yet, as with a render target before its init, and is
    // refused like a wrong type.
    if (!kr_is_KRTexturedNode(L, first) || kr_expect_KRTexturedNode(L, first)->texture_id == 0) {
      luaL_error(L, "Uniform %s is a sampler2D: expecting an image or a render target", name);
    }
    if (uniform->unit == 0) {
      int samplers = 0;
      // Units are handed out from 1 in the order samplers are first set, with 0 meaning none yet.
      // A sampler keeps its unit when it gets another texture.
      for (const Uniform& other : uniforms_) samplers += other.unit != 0;
      // Units are numbered from 0, so the last one to give out is the maximum less 1: with 8
      // units, seven samplers fit.
      if (samplers + 1 >= krMaxTextureUnits()) luaL_error(L, "Shader samples more textures than the driver has units");
      uniform->unit = samplers + 1;
    }
    uniform->texture = kr_expect_KRTexturedNode(L, first)->texture_id;
    uniform->texture_node.set(L, self, first);
    // A sampler uniform holds the number of its texture unit, not the texture's id.
    uniform->values.assign(1, static_cast<float>(uniform->unit));
  } else if (kind->floats == 0) {
    const float value = lua_isboolean(L, first) ? (lua_toboolean(L, first) ? 1.0f : 0.0f)
                                                : static_cast<float>(krLuaCheckInt(L, first));
    uniform->values.assign(1, value);
  } else {
    std::vector<float> values = numbers_arg(L, first);
    if (static_cast<int>(values.size()) != kind->floats) {
      luaL_error(L, "Uniform %s is a %s: expecting %d numbers, got %d", name, kind->name, kind->floats,
                 static_cast<int>(values.size()));
    }
    uniform->values = std::move(values);
  }
  uniform->dirty = true;
  // OpenGL sets uniforms on the program in use, so the value can go out now only if this shader is
  // on top. Otherwise it stays dirty until bind sends it.
  if (krProgramOnTop(&binding_)) upload(*uniform);
}

// The program must be in use and values filled, as set_uniform leaves them.
void KRShader::upload(Uniform& uniform) {
  const UniformKind* kind = kind_of(uniform.info.type);
  if (kind->matrix_side) {
    krUniformMatrix(uniform.info.location, kind->matrix_side, uniform.values.data());
  } else if (kind->floats > 0) {
    krUniformFloats(uniform.info.location, kind->floats, uniform.values.data());
  } else {
    krUniformInt(uniform.info.location, static_cast<int>(uniform.values[0]));
  }
  // A sampler needs both steps: the uniform names the unit, and the texture is bound to that unit.
  if (kind->floats < 0) krBindTextureUnit(uniform.unit, uniform.texture);
  uniform.dirty = false;
}

void KRShader::bind() {
  krUseProgram(program_);
  for (Uniform& uniform : uniforms_) {
    // A program keeps its uniform values while others are in use, so only changed ones are sent
    // again. Texture units are shared by all programs, so samplers are bound anew each time.
    if (uniform.dirty) {
      upload(uniform);
    } else if (uniform.unit) {
      krBindTextureUnit(uniform.unit, uniform.texture);
    }
  }
}

// --- script access ---

// kr.Shader{fragment = ..., vertex = ...} or kr.Shader(fragment [, vertex]).
static int shader_new(lua_State* L) {
  const char* fragment = nullptr;
  const char* vertex = nullptr;
  if (lua_istable(L, 1)) {
    // Both strings stay on the stack while their pointers are in use, because Lua guarantees them
    // only as long as the values are reachable.
    lua_getfield(L, 1, "fragment");
    lua_getfield(L, 1, "vertex");
    fragment = lua_tostring(L, -2);
    vertex = lua_tostring(L, -1);
  } else {
    fragment = lua_tostring(L, 1);
    vertex = lua_tostring(L, 2);
  }
  // lua_tostring gives null for anything but a string or a number, so a missing source and one of
  // the wrong type both end here.
  if (!fragment) return luaL_error(L, "kr.Shader needs a fragment source: kr.Shader{fragment = \"...\"}");
  KRShader* shader = krLuaPushNew<KRShader>(L);
  shader->build(L, fragment, vertex);
  return 1;
}

static int shader_set(lua_State* L) {
  krLuaCheckNArgs(L, 3);
  KRShader* shader = kr_expect_KRShader(L, 1);
  shader->set_uniform(L, 1, krLuaCheckText(L, 2, "Expecting a uniform name at position 2"), 3);
  return 0;
}

KR_CLASS(KRShader, "kr.Shader", "kr.Object",
         KR_METHOD(new, shader_new),
         KR_METHOD(Set, shader_set),
         KR_FIELD_RO(fragment),
         KR_FIELD_RO(vertex));

void KRShaderNode::draw() {
  if (!child) return;
  if (!shader) {
    // With no shader of its own, the child is drawn with whatever program an outer node or script
    // has pushed.
    KRWrapNode::draw();
    return;
  }
  krPushProgram(shader->binding());
  KRWrapNode::draw();
  // Balances the push, so that what is drawn after this subtree gets the previous program back.
  krPopProgram();
}

KR_CLASS(KRShaderNode, "kr.ShaderNode", "kr.Wrap", KR_FIELD(shader));

KR_FUNCTION(PushShader) {
  krLuaCheckNArgs(L, 1);
  krPushProgram(kr_expect_KRShader(L, 1)->binding());
  return 0;
}

KR_FUNCTION(PopShader) {
  (void)L;
  // Takes off whichever program is on top, without naming a shader, so scripts must pair each push
  // with one pop.
  krPopProgram();
  return 0;
}
