// Render targets and their refresh action; the form of kr.DrawSceneNode
// that draws into a target. Framebuffers, textures and buffers go through
// the device layer; passes are set up by krgraphics.
#include "nodes/krrendertarget.h"

#include <cstdint>

#include "base/krutil.h"
#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "nodes/kratlas.h"

namespace {
// Texture sides start here and double until the pixel size fits.
constexpr int kMinTextureSize = 64;
// Clearing to zero alpha as well leaves the parts the child doesn't cover see-through in the
// target's quad.
constexpr KRColor kTransparent = {0, 0, 0, 0};
}  // namespace

// The vp_ fields need no setter because render_node reads them on each call. The size, the wld_
// edges and the filters have been copied into buffers or texture state, so their setters must send
// the change on.
KR_CLASS(KRRenderTarget, "kr.RenderTarget", "kr.TexturedNode",
         KR_OBJECT_PROPERTY(child, set_child),
         KR_PROPERTY(pwidth, get_pwidth, set_pwidth),
         KR_PROPERTY(pheight, get_pheight, set_pheight),
         KR_FIELD(vp_x1),
         KR_FIELD(vp_y1),
         KR_FIELD(vp_x2),
         KR_FIELD(vp_y2),
         KR_PROPERTY(wld_x1, get_wld_x1, set_wld_x1),
         KR_PROPERTY(wld_y1, get_wld_y1, set_wld_y1),
         KR_PROPERTY(wld_x2, get_wld_x2, set_wld_x2),
         KR_PROPERTY(wld_y2, get_wld_y2, set_wld_y2),
         KR_ENUM_PROPERTY(minfilter, kr_texture_filter_names, get_minfilter, set_minfilter),
         KR_ENUM_PROPERTY(magfilter, kr_texture_filter_names, get_magfilter, set_magfilter));

// --- the refresh action ---

KRRenderTargetAction::KRRenderTargetAction(KRRenderTarget* render_target)
    : KRAction(render_target), target(render_target) {}

bool KRRenderTargetAction::do_action(float) {
  // Without a child the texture is left alone, so a picture drawn by kr.DrawSceneNode isn't wiped
  // by the next pass.
  if (target->child) target->render_node(target->child.get(), &kTransparent);
  return false;
}

// --- creation ---

KRRenderTarget::KRRenderTarget() { add_action(new KRRenderTargetAction(this)); }

// Both ids are 0 until they are created, so a target whose init failed halfway deletes just what
// it got.
KRRenderTarget::~KRRenderTarget() {
  if (framebuffer) krDeleteFramebuffer(framebuffer);
  if (texture_id) krDeleteTexture(texture_id);
}

// Rounds up to a power of two of at least 64: 64 stays 64, 65 becomes 128 and 300 becomes 512.
static int texture_side(int pixels) {
  int side = kMinTextureSize;
  while (side < pixels) side *= 2;
  return side;
}

void KRRenderTarget::init(lua_State* L) {
  if (!krFramebuffersAvailable()) {
    luaL_error(L, "Render targets need an OpenGL context with framebuffer objects");
  }
  if (pwidth <= 0 || pheight <= 0) {
    luaL_error(L, "Render target size must be positive (%dx%d)", pwidth, pheight);
  }
  const int max_size = krMaxTextureSize();
  // The plain sizes are compared first, so texture_side is called only with sizes within the limit
  // and its doubling can't overflow. The rounded sides need their own test because rounding up may
  // pass a limit that is not a power of two.
  if (pwidth > max_size || pheight > max_size || texture_side(pwidth) > max_size ||
      texture_side(pheight) > max_size) {
    luaL_error(L, "Render target size %dx%d exceeds the largest texture (%d)", pwidth, pheight, max_size);
  }
  // Two zero edges count as not given. Each axis is judged alone, and one edge is enough to keep
  // the script's values: vp_x2 = 5 by itself gives 0 to 5.
  if (vp_x1 == 0 && vp_x2 == 0) {
    vp_x1 = -1;
    vp_x2 = 1;
  }
  if (vp_y1 == 0 && vp_y2 == 0) {
    vp_y1 = -1;
    vp_y2 = 1;
  }
  if (wld_x1 == 0 && wld_x2 == 0) {
    // Centres a quad of the target's own pixel size on the origin: 200 pixels of 0.01 world units
    // each run from -1 to 1.
    float width = krGetPixelWidth() * pwidth;
    wld_x2 = width * 0.5f;
    wld_x1 = -width * 0.5f;
  }
  if (wld_y1 == 0 && wld_y2 == 0) {
    float height = krGetPixelHeight() * pheight;
    wld_y2 = height * 0.5f;
    wld_y1 = -height * 0.5f;
  }
  texture_width = texture_side(pwidth);
  texture_height = texture_side(pheight);
  texture_id = krGenTexture();
  // Also leaves the new texture bound, which krTexImage relies on, as it takes no id.
  apply_filters();
  krTexImage(texture_width, texture_height, nullptr);
  setup();
  clear_texture();
  // From here on the setters pass changes on to the texture and buffers. Until now they only
  // stored values, since nothing existed to update.
  initialized = true;
}

void KRRenderTarget::setup() {
  // Remembered so that making a target while another framebuffer is in use doesn't divert the
  // drawing that follows.
  const unsigned previous = krBoundFramebuffer();
  framebuffer = krGenFramebuffer();
  krBindFramebuffer(framebuffer);
  krFramebufferTexture(texture_id);
  if (!krFramebufferComplete()) {
    krBindFramebuffer(previous);
    krDeleteFramebuffer(framebuffer);
    // Zeroed so that the destructor doesn't delete the framebuffer a second time. The texture is
    // still held and is freed there.
    framebuffer = 0;
    throw KRScriptError("Unable to create frame buffer of size " + std::to_string(texture_width) + "x" +
                        std::to_string(texture_height));
  }
  krBindFramebuffer(previous);
  texbuf = krGenVertBuffer();
  upload_tex_coords();
  vertbuf = krGenVertBuffer();
  upload_vertices();
}

// A new texture's contents are undefined until something is drawn.
void KRRenderTarget::clear_texture() {
  const unsigned previous = krBoundFramebuffer();
  krBindFramebuffer(framebuffer);
  krClearColor(kTransparent.r, kTransparent.g, kTransparent.b, kTransparent.a);
  krClear(true, false);
  krBindFramebuffer(previous);
}

void KRRenderTarget::apply_filters() {
  krBindTexture(texture_id);
  krTextureMinFilter(minfilter);
  krTextureMagFilter(magfilter);
}

// --- the quad ---

// Only the rendered pixels of the texture show.
void KRRenderTarget::upload_tex_coords() {
  // 300 pixels of a 512 texture end at 8192 * 300 / 512 = 4800; a full side gives 8192, which fits
  // int16_t. The product is taken in 64 bits so that it can't overflow.
  const auto u = static_cast<int16_t>(int64_t{kKRTexCoordUnit} * pwidth / texture_width);
  const auto v = static_cast<int16_t>(int64_t{kKRTexCoordUnit} * pheight / texture_height);
  const int16_t coords[8] = {0, 0, u, 0, u, v, 0, v};
  // The member copy is needed besides the buffer: KRParticleSystem::setup_img reads tex_coords
  // from its image node.
  for (int i = 0; i < 8; ++i) tex_coords[i] = coords[i];
  krBindVertBuffer(texbuf);
  krStaticVertBufferData(sizeof tex_coords, tex_coords);
}

void KRRenderTarget::upload_vertices() {
  // Same corner order as the texture coordinates, left-bottom first and then round the edge, so
  // the two buffers match.
  const float vertices[8] = {wld_x1, wld_y1, wld_x2, wld_y1, wld_x2, wld_y2, wld_x1, wld_y2};
  for (int i = 0; i < 8; ++i) world_vertices[i] = vertices[i];
  krBindVertBuffer(vertbuf);
  krStaticVertBufferData(sizeof world_vertices, world_vertices);
  mark_bounds_dirty();
}

void KRRenderTarget::set_quad_edge(float* edge, float value) {
  *edge = value;
  // Moving one edge changes two corners, so the whole quad is sent again.
  if (initialized) upload_vertices();
}

// The texture keeps its size: a new pixel size shows more or less of it,
// and one it cannot show is refused.
void KRRenderTarget::set_pixel_size(int* size, int value, int texture_size, const char* what) {
  // The test waits for init because texture_size is still 0 before it. An early bad value is
  // stored and then refused by init with a Lua error.
  if (initialized && (value <= 0 || value > texture_size)) {
    krLog("Render target %s %d does not fit its texture (1 to %d); it stays %d", what, value, texture_size, *size);
    return;
  }
  *size = value;
  if (initialized) upload_tex_coords();
}

// The wld_ edges stay as they are, so the quad keeps its place and size in the world while the
// number of pixels it shows changes.
void KRRenderTarget::set_pwidth(int width) { set_pixel_size(&pwidth, width, texture_width, "width"); }
void KRRenderTarget::set_pheight(int height) { set_pixel_size(&pheight, height, texture_height, "height"); }

void KRRenderTarget::set_minfilter(KRTextureFilter filter) {
  minfilter = filter;
  if (initialized) apply_filters();
}

void KRRenderTarget::set_magfilter(KRTextureFilter filter) {
  magfilter = filter;
  if (initialized) apply_filters();
}

// --- drawing into the target ---

void KRRenderTarget::visit_children(KRSceneNodeVisitor* visitor, bool) {
  if (child) visitor->visit(child.get());
}

void KRRenderTarget::render_node(KRSceneNode* node, const KRColor* clear) {
  // Before init framebuffer is 0, which in OpenGL names the window's own, so drawing would land
  // there.
  if (!initialized) return;
  krBindFramebuffer(framebuffer);
  krPrepareForRendering(0, 0, pwidth, pheight, clear, false, vp_x1, vp_y1, vp_x2, vp_y2);
  {
    KRSceneDepthGuard guard;
    node->draw();
  }
  krFinishRendering();
  krResumeFrame();
}

// kr.DrawSceneNode(node, target [, r [, g [, b [, a]]]]): any colour
// component given clears the target first, the others counting as 0.
int krDrawSceneNodeIntoTarget(lua_State* L) {
  KRSceneNode* node = kr_expect_KRSceneNode(L, 1);
  KRRenderTarget* target = kr_expect_KRRenderTarget(L, 2);
  bool clearing = false;
  // An explicit nil counts as not given. Passing nil, 1 clears to green 1 with red, blue and alpha
  // 0; passing no colour draws over what the texture holds.
  for (int i = 3; i <= 6; ++i) clearing = clearing || !lua_isnoneornil(L, i);
  KRColor color = {krLuaOptFloat(L, 3, 0), krLuaOptFloat(L, 4, 0), krLuaOptFloat(L, 5, 0), krLuaOptFloat(L, 6, 0)};
  target->render_node(node, clearing ? &color : nullptr);
  return 0;
}
