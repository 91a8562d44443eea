// Shaders: GLSL programs a game writes, their uniforms set by name from
// scripts, and the node that draws its subtree through one. The engine
// declares its built-in inputs ahead of the game's source (see
// docs/reference/drawing.md, Shaders) and starts the source at line 1, so
// the driver's messages name the game's own lines.
#pragma once

#include <string>
#include <vector>

#include <lua.hpp>

#include "binding/krobject.h"
#include "gfx/krglprogram.h"
#include "gfx/krgraphics.h"
#include "nodes/krimagenode.h"
#include "scene/krscene.h"

class KRShader : public KRObject {
 public:
  ~KRShader() override;

  // Compiles the sources, raising a script error with the driver's log.
  void build(lua_State* L, const char* fragment, const char* vertex);
  // Sets the uniform from the script values at index first and after; the
  // shader is at index self.
  void set_uniform(lua_State* L, int self, const char* name, int first);
  // Puts the program in use with every uniform and texture it was given.
  void bind();
  KRProgramBinding* binding() { return &binding_; }

  std::string fragment;
  std::string vertex;  // empty: the engine's

 private:
  struct Uniform {
    KRUniformInfo info;
    std::vector<float> values;
    int unit = 0;  // a sampler's texture unit
    unsigned texture = 0;
    KRRef<KRTexturedNode> texture_node;  // keeps the texture alive
    bool dirty = false;
  };
  struct Binding : KRProgramBinding {
    explicit Binding(KRShader* shader) : shader(shader) {}
    void bind() override { shader->bind(); }
    KRShader* shader;
  };

  Uniform* find(const std::string& name);
  void upload(Uniform& uniform);

  unsigned program_ = 0;
  std::vector<Uniform> uniforms_;
  Binding binding_{this};
};
KR_DECLARE_CLASS(KRShader);

// Draws its child through the shader; without one it draws the child as it is.
class KRShaderNode : public KRWrapNode {
 public:
  void draw() override;

  KRRef<KRShader> shader{"shader"};

 protected:
  // The engine's vertex shader leaves the child where it is; a game's may
  // move it anywhere.
  KRBounds compute_bounds() override {
    return shader && !shader->vertex.empty() ? KRBounds::unbounded() : child_bounds();
  }
};
KR_DECLARE_CLASS(KRShaderNode);
