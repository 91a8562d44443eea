// kr.LoadFont and kr.Font: FreeType faces whose glyphs are rasterised when a
// label first needs them and packed, without moving earlier ones, into
// shared glyph pages. The pages of one filter are shared by every font; they
// are released when the last font dies, and each label keeps the pages it
// draws from (counted atlases).
#include "nodes/krfont.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/krresource.h"
#include "base/krutil.h"
#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "binding/kroptiontables.h"
#include "formats/krutf8.h"
#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "nodes/krpacker.h"

namespace {

constexpr int kPageSide = 1024;
constexpr int kMaxPixelSize = 1000;
constexpr uint32_t kClearInk = 0x00FFFFFFu;  // white at zero alpha: no dark fringe when filtered

struct GlyphPage {
  KRAtlas* atlas;  // one count held by the page list
  KRImagePacker packer;
  std::vector<std::unique_ptr<KRImageBuffer>> boxes;  // the packer's occupants, without pixels

  GlyphPage(KRAtlas* page_atlas, int side) : atlas(page_atlas), packer(0, 0, side, side, side) {}
};

// Per process: the last font to go releases the pages, so none outlive the
// state whose fonts filled them.
struct {
  std::vector<std::unique_ptr<GlyphPage>> pages[2];  // linear, nearest
  int live_fonts = 0;
} GLYPH_PAGES;

std::vector<std::unique_ptr<GlyphPage>>& pages_for(KRTextureFilter filter) {
  return GLYPH_PAGES.pages[filter == KR_FILTER_NEAREST ? 1 : 0];
}

void release_pages() {
  for (auto& list : GLYPH_PAGES.pages) {
    for (auto& page : list) {
      if (--page->atlas->ref_count <= 0) delete page->atlas;
    }
    list.clear();
  }
}

GlyphPage* new_page(KRTextureFilter filter, int side) {
  std::vector<uint32_t> clear(static_cast<size_t>(side) * side, kClearInk);
  unsigned texture = krGenTexture();
  krTextureMinFilter(filter);
  krTextureMagFilter(filter);
  krTextureClampToEdge();
  krTexImage(side, side, clear.data());
  KRAtlas* atlas = new KRAtlas(texture);
  ++atlas->ref_count;
  auto& list = pages_for(filter);
  list.emplace_back(new GlyphPage(atlas, side));
  return list.back().get();
}

// The node of a page with room for the box, on a new page when none has
// one; a box too big for a normal page gets a page of its own. Null when no
// texture can hold it.
KRImagePacker* place_box(KRTextureFilter filter, std::unique_ptr<KRImageBuffer> box, GlyphPage** page) {
  auto try_page = [&box](GlyphPage* candidate) {
    KRImagePacker* node = krPackImageInPlace(&candidate->packer, box.get());
    if (node) candidate->boxes.push_back(std::move(box));
    return node;
  };
  for (auto& candidate : pages_for(filter)) {
    if (KRImagePacker* node = try_page(candidate.get())) {
      *page = candidate.get();
      return node;
    }
  }
  int side = kPageSide;
  while (side < box->bb_width() + 2 || side < box->bb_height() + 2) side *= 2;
  if (side > krMaxTextureSize()) return nullptr;
  *page = new_page(filter, side);
  return try_page(*page);
}

void upload(const KRGlyphBitmap& bitmap, const KRImagePacker& node, unsigned texture) {
  std::vector<uint32_t> pixels(static_cast<size_t>(bitmap.width) * bitmap.rows);
  for (int row = 0; row < bitmap.rows; ++row) {
    for (int column = 0; column < bitmap.width; ++column) {
      uint32_t alpha = bitmap.coverage[static_cast<size_t>(row) * bitmap.width + column];
      // Texture rows run from the bottom.
      pixels[static_cast<size_t>(bitmap.rows - 1 - row) * bitmap.width + column] = alpha << 24 | kClearInk;
    }
  }
  krBindTexture(texture);
  krTexSubImage(node.left, node.bottom, bitmap.width, bitmap.rows, pixels.data());
}

void set_corners(float* xy, float left, float bottom, float right, float top) {
  const float corners[8] = {left, bottom, right, bottom, right, top, left, top};
  memcpy(xy, corners, sizeof corners);
}

}  // namespace

int krGlyphPageCount() { return static_cast<int>(GLYPH_PAGES.pages[0].size() + GLYPH_PAGES.pages[1].size()); }

// --- kr.Font ---

KRFont::KRFont(std::unique_ptr<KRFontFace> font_face, std::string font_file, int size, float density,
               KRTextureFilter page_filter)
    : face(std::move(font_face)), file(std::move(font_file)), design_size(size), filter(page_filter) {
  ++GLYPH_PAGES.live_fonts;
  pixel_width = krGetPixelWidth() / density;
  pixel_height = krGetPixelHeight() / density;
  ascent = face->ascent * pixel_height;
  descent = face->descent * pixel_height;
  line_step = face->line_height * pixel_height;
  first_line_y = -ascent;
  box_line_height = ascent + descent;
  space = 0;
}

KRFont::~KRFont() {
  if (face && --GLYPH_PAGES.live_fonts == 0) release_pages();
}

KRFont::Glyph KRFont::rasterise(uint32_t code) {
  Glyph glyph;
  // Control characters draw nothing (a "\r" before each "\n" of a file
  // written on Windows would otherwise draw a box); a tab is four spaces.
  if (code < 0x20 || code == 0x7F) {
    if (code == '\t') glyph.advance = 4 * glyph_for(' ').advance;
    return glyph;
  }
  KRGlyphBitmap bitmap;
  std::string error;
  std::string character = krUtf8(code);
  if (!face->render(code, &bitmap, &error)) {
    krLog("kr.LoadFont: %s cannot draw U+%04X (\"%s\"): %s; it draws nothing", file.c_str(), code, character.c_str(),
          error.c_str());
    return glyph;
  }
  if (bitmap.missing) {
    krLog("kr.Text: font %s has no glyph for U+%04X (\"%s\"); it draws the font's replacement glyph", file.c_str(),
          code, character.c_str());
  }
  glyph.advance = bitmap.advance * pixel_width;
  if (bitmap.width == 0 || bitmap.rows == 0) return glyph;
  // The packer needs only the box's size; the pixels go straight to the page.
  std::unique_ptr<KRImageBuffer> box(new KRImageBuffer(file.c_str()));
  box->width = bitmap.width;
  box->height = bitmap.rows;
  box->bb_right = bitmap.width - 1;
  box->bb_top = bitmap.rows - 1;
  GlyphPage* page = nullptr;
  KRImagePacker* node = place_box(filter, std::move(box), &page);
  if (!node) {
    krLog("kr.LoadFont: %s: the glyph for U+%04X is %dx%d pixels, more than a texture holds; it draws nothing",
          file.c_str(), code, bitmap.width, bitmap.rows);
    return glyph;
  }
  upload(bitmap, *node, page->atlas->texture_id);
  float left = bitmap.left * pixel_width, top = bitmap.top * pixel_height;
  set_corners(glyph.xy, left, top - bitmap.rows * pixel_height, left + bitmap.width * pixel_width, top);
  int side = page->packer.width;
  int unit = kKRTexCoordUnit / side;
  int s0 = node->left * unit, t0 = node->bottom * unit;
  int s1 = s0 + bitmap.width * unit, t1 = t0 + bitmap.rows * unit;
  const int16_t coords[8] = {int16_t(s0), int16_t(t0), int16_t(s1), int16_t(t0),
                             int16_t(s1), int16_t(t1), int16_t(s0), int16_t(t1)};
  memcpy(glyph.st, coords, sizeof coords);
  glyph.page = page->atlas;
  return glyph;
}

const KRFont::Glyph& KRFont::glyph_for(uint32_t code) {
  auto found = glyphs.find(code);
  if (found == glyphs.end()) found = glyphs.emplace(code, rasterise(code)).first;
  return found->second;
}

bool KRFont::glyph(uint32_t code, KRLayoutGlyph* out) {
  if (!face) return false;
  const Glyph& g = glyph_for(code);
  *out = {g.xy, g.st, g.page ? g.page->texture_id : 0, g.page, 0, g.advance};
  return true;
}

float KRFont::gap(uint32_t code, const uint32_t* next) {
  return next && face ? face->kerning(code, *next) * pixel_width : 0;
}

static int font_new(lua_State* L) {
  return luaL_error(L, "kr.Font cannot be made directly: use kr.LoadFont(file, size [, options])");
}

KR_CLASS(KRFont, "kr.Font", "kr.Object",
         KR_METHOD(new, font_new),
         KR_PROPERTY_RO(file, get_file),
         KR_PROPERTY_RO(size, get_size),
         KR_PROPERTY_RO(line_height, get_line_height),
         KR_PROPERTY_RO(ascent, get_ascent),
         KR_PROPERTY_RO(descent, get_descent),
         KR_PROPERTY_RO(glyph_count, get_glyph_count));

// --- kr.LoadFont ---

namespace {

const KREnumName hinting_names[] = {
    {"normal", KR_HINTING_NORMAL}, {"light", KR_HINTING_LIGHT}, {"none", KR_HINTING_NONE}, {nullptr, 0}};

// The size asked for, in design pixels.
int read_size(lua_State* L, int index) {
  lua_Number size = luaL_checknumber(L, index);
  if (!(size >= 1 && size <= kMaxPixelSize)) {
    luaL_error(L, "kr.LoadFont: size must be from 1 to %d pixels, got %s", kMaxPixelSize, lua_tostring(L, index));
  }
  return static_cast<int>(std::lround(size));
}

KRFontFaceOptions read_options(lua_State* L, int options) {
  KRFontFaceOptions face_options;
  if (lua_isnoneornil(L, options)) return face_options;
  luaL_checktype(L, options, LUA_TTABLE);
  krLuaCheckOptions(L, options, "kr.LoadFont", {"hinting", "sharp"});
  lua_getfield(L, options, "hinting");
  if (!lua_isnil(L, -1)) {
    const char* name = lua_tostring(L, -1);
    const KREnumName* mode = hinting_names;
    while (mode->name && !(name && strcmp(name, mode->name) == 0)) ++mode;
    if (!mode->name) {
      luaL_error(L, "kr.LoadFont: hinting must be \"normal\", \"light\" or \"none\", got %s", krLuaValueName(L, -1));
    }
    face_options.hinting = static_cast<KRHinting>(mode->value);
  }
  lua_getfield(L, options, "sharp");
  face_options.sharp = lua_toboolean(L, -1);
  lua_pop(L, 2);
  return face_options;
}

// Window pixels per design pixel now, so glyphs are drawn at the window's
// resolution and stay sharp on a window larger than the design. Sharp fonts
// keep whole pixels: a pixel font drawn at 1.5 times its size is no longer one.
float window_density(bool sharp) {
  int screen_width, screen_height;
  krGetScreenSize(&screen_width, &screen_height);
  float world_width = krGetViewPortRightEdge() - krGetViewPortLeftEdge();
  float density = world_width > 0 ? krGetPixelWidth() * screen_width / world_width : 1;
  if (!(density > 0)) density = 1;
  return sharp ? std::max(1.0f, std::floor(density)) : std::min(density, 8.0f);
}

bool read_file(const char* path, std::vector<unsigned char>* bytes) {
  KRResource* resource = krOpenResource(path);
  if (!resource) return false;
  int size = 0;
  void* data = krReadResourceAll(resource, &size);
  krCloseResource(resource);
  if (!data) return false;
  const unsigned char* begin = static_cast<const unsigned char*>(data);
  bytes->assign(begin, begin + size);
  free(data);
  return true;
}

}  // namespace

KR_FUNCTION(LoadFont) {
  krLuaCheckNArgs(L, 2);
  const char* file = krLuaCheckText(L, 1, "kr.LoadFont: argument 1 must be the font's file name");
  int size = read_size(L, 2);
  KRFontFaceOptions options = read_options(L, 3);
  if (!krGLReady()) return luaL_error(L, "kr.LoadFont needs the window: call it from the start script or later");
  options.pixel_size = std::clamp(static_cast<int>(std::lround(size * window_density(options.sharp))), 1,
                                  kMaxPixelSize);
  float density = static_cast<float>(options.pixel_size) / size;
  char* path = krResourcePath(file, "");
  std::vector<unsigned char> bytes;
  bool read = read_file(path, &bytes);
  delete[] path;
  if (!read) {
    krLog("kr.LoadFont: cannot read %s; no font is returned", file);
    return 0;
  }
  std::string error;
  std::unique_ptr<KRFontFace> face = KRFontFace::open(std::move(bytes), options, &error);
  if (!face) {
    krLog("kr.LoadFont: %s is not a font FreeType can read (%s); no font is returned", file, error.c_str());
    return 0;
  }
  krLuaPushNew<KRFont>(L, std::move(face), std::string(file), size, density,
                       options.sharp ? KR_FILTER_NEAREST : KR_FILTER_LINEAR);
  return 1;
}
