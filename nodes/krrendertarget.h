// Render targets: textured nodes whose texture the engine draws into. A
// target owns a child subtree, renders it into an offscreen framebuffer in
// every action pass while the target is active, and shows the result as an
// ordinary textured quad. kr.DrawSceneNode(node, target, ...) renders one
// node into a target on demand.
#pragma once

#include <lua.hpp>

#include "binding/krobject.h"
#include "gfx/krtypes.h"
#include "nodes/krimagenode.h"
#include "scene/kraction.h"

class KRRenderTarget : public KRTexturedNode {
 public:
  // Adds the refresh action, which runs whenever the target is active.
  KRRenderTarget();
  ~KRRenderTarget() override;
  // Checks the size, fills in the default rectangles, creates the texture
  // and the framebuffer; a bad size is a Lua error.
  void init(lua_State* L) override;
  void visit_children(KRSceneNodeVisitor* visitor, bool reverse) override;

  // The framebuffer with the texture attached, and the quad's two buffers.
  void setup();
  // Draws node into the texture, first clearing it to clear unless that is
  // null. The frame under way, if any, continues in its own framebuffer.
  void render_node(KRSceneNode* node, const KRColor* clear);

  void set_child(const KRObjectWrite<KRSceneNode>& write) { relink(&child, write); }
  int get_pwidth() const { return pwidth; }
  void set_pwidth(int width);
  int get_pheight() const { return pheight; }
  void set_pheight(int height);
  float get_wld_x1() const { return wld_x1; }
  void set_wld_x1(float x) { set_quad_edge(&wld_x1, x); }
  float get_wld_y1() const { return wld_y1; }
  void set_wld_y1(float y) { set_quad_edge(&wld_y1, y); }
  float get_wld_x2() const { return wld_x2; }
  void set_wld_x2(float x) { set_quad_edge(&wld_x2, x); }
  float get_wld_y2() const { return wld_y2; }
  void set_wld_y2(float y) { set_quad_edge(&wld_y2, y); }
  KRTextureFilter get_minfilter() const { return minfilter; }
  void set_minfilter(KRTextureFilter filter);
  KRTextureFilter get_magfilter() const { return magfilter; }
  void set_magfilter(KRTextureFilter filter);

  unsigned framebuffer = 0;
  int pwidth = 0, pheight = 0;
  int texture_width = 0, texture_height = 0;
  float vp_x1 = 0, vp_y1 = 0, vp_x2 = 0, vp_y2 = 0;
  float wld_x1 = 0, wld_y1 = 0, wld_x2 = 0, wld_y2 = 0;
  KRTextureFilter minfilter = KR_FILTER_LINEAR, magfilter = KR_FILTER_LINEAR;
  bool initialized = false;
  KRRef<KRSceneNode> child{"child"};

 private:
  void upload_tex_coords();
  void upload_vertices();
  void set_quad_edge(float* edge, float value);
  void set_pixel_size(int* size, int value, int texture_size, const char* what);
  void apply_filters();
  void clear_texture();
};
KR_DECLARE_CLASS(KRRenderTarget);

// kr.DrawSceneNode(node, target [, r [, g [, b [, a]]]]), handed to the scene.
int krDrawSceneNodeIntoTarget(lua_State* L);

// Re-renders its target's child once per action pass; never finishes.
class KRRenderTargetAction : public KRAction {
 public:
  explicit KRRenderTargetAction(KRRenderTarget* target);
  bool do_action(float dt) override;

  KRRenderTarget* target;
};
