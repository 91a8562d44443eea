// kr.LoadImages: reads images and fonts, packs them into as few atlases as
// it can and returns a table of image nodes.
//
// The call's packer and the buffers not yet uploaded live in a userdata
// with a collector, so a script error raised halfway loses nothing.
#include <cstring>
#include <string>
#include <utility>

#include "base/krresource.h"
#include "base/krutil.h"
#include "binding/krfunctions.h"
#include "binding/krguard.h"
#include "binding/krobject.h"
#include "binding/kroptiontables.h"
#include "formats/krtext.h"
#include "formats/krutf8.h"
#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "nodes/kratlas.h"
#include "nodes/krimagenode.h"
#include "nodes/krloadimages.h"

char* krImagePath(const char* name) {
  int screen_width, screen_height;
  float design_width, design_height;
  krGetScreenSize(&screen_width, &screen_height);
  krGetDesignScreenSize(&design_width, &design_height);
  return krImagePathForScreen(name, screen_width, screen_height, design_width, design_height);
}

namespace {

const int kFirstAtlasSide = 64;
const int kMaxAtlasSide = 2048;

struct ImageLoad {
  KRImagePacker packer{0, 0, kFirstAtlasSide, kFirstAtlasSide, kMaxAtlasSide};
  KRGlyphList unplaced;  // glyphs of the current font not packed yet
  KRTextureFilter min_filter = KR_FILTER_LINEAR;
  KRTextureFilter mag_filter = KR_FILTER_LINEAR;
  int result = 0;  // stack index of the result table

  ~ImageLoad() { packer.delete_occupants(); }
};

KRTextureFilter check_filter(lua_State* L, int position, int nargs) {
  if (position > nargs) return KR_FILTER_LINEAR;
  if (!lua_isstring(L, position)) luaL_error(L, "Expecting a string in argument %d", position);
  const char* name = lua_tostring(L, position);
  for (const KREnumName* filter = kr_texture_filter_names; filter->name; ++filter) {
    if (strcmp(name, filter->name) == 0) return static_cast<KRTextureFilter>(filter->value);
  }
  return static_cast<KRTextureFilter>(luaL_error(L, "Unrecognised texture filter: %s", name));
}

// Stores one image node of a finished atlas under its name; a glyph goes
// into its font's table under its character.
void store_image(lua_State* L, int result, const KRImageBuffer& buffer) {
  if (!buffer.is_glyph) {
    lua_setfield(L, result, buffer.name.c_str());
    return;
  }
  lua_getfield(L, result, buffer.name.c_str());
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, result, buffer.name.c_str());
  }
  std::string key = krUtf8(buffer.glyph_char);
  lua_pushlstring(L, key.data(), key.size());
  lua_pushvalue(L, -3);
  lua_settable(L, -3);
  lua_pop(L, 2);
}

void add_packer_images_to_lua_table(lua_State* L, int result, int atlas_width, int atlas_height,
                                    const KRImagePacker& packer, KRAtlas* atlas) {
  packer.visit_occupied([&](const KRImagePacker& node) {
    krLuaPushNew<KRImage>(L, atlas, atlas_width, atlas_height, node);
    store_image(L, result, *node.occupant);
  });
}

// Uploads what the packer holds as one atlas and starts an empty one.
void flush_atlas(lua_State* L, ImageLoad* load) {
  // An atlas is a texture: before the window there is no context to make it in.
  if (!krGLReady()) luaL_error(L, "kr.LoadImages needs the window: call it from the start script or later");
  KRImagePacker& packer = load->packer;
  KRAtlas* atlas = new KRAtlas(&packer, load->min_filter, load->mag_filter);
  add_packer_images_to_lua_table(L, load->result, packer.width, packer.height, packer, atlas);
  packer.delete_occupants();
  packer.width = packer.height = kFirstAtlasSide;
}

// Takes the buffer; a full atlas is flushed first, and a buffer that does
// not fit even an empty one is a script error.
void pack_image(lua_State* L, ImageLoad* load, KRImageBuffer* buffer) {
  if (krPackImage(&load->packer, buffer)) return;
  if (load->packer.size() > 0) flush_atlas(L, load);
  if (krPackImage(&load->packer, buffer)) return;
  lua_pushfstring(L, "Image %s is too large (%dx%d).", buffer->name.c_str(), buffer->bb_width(),
                  buffer->bb_height());
  delete buffer;
  luaL_error(L, "%s", lua_tostring(L, -1));
}

// A misspelt name otherwise shows up only later, as a nil field of the result.
void log_missing_image(const char* name, const char* path) {
  const char* slash = strrchr(path, '/');
  std::string directory = slash ? std::string(path, slash) : std::string(".");
  krLog("kr.LoadImages: %s not found in %s (nor any resolution variant); \"%s\" is left out of the result",
        slash ? slash + 1 : path, directory.c_str(), name);
}

// The file read is left in *file unless file is null.
KRImageBuffer* read_named_image(const char* name, std::string* file) {
  char* path = krImagePath(name);
  bool found = krResourceExists(path);
  KRImageBuffer* buffer = krReadImage(path, name);
  if (!found) log_missing_image(name, path);
  if (file) *file = path;
  delete[] path;
  return buffer;
}

void pack_glyphs(lua_State* L, ImageLoad* load) {
  for (auto& glyph : load->unplaced) pack_image(L, load, glyph.release());
  load->unplaced.clear();
}

// Apart from load_font: the file name must be gone before a Lua error can jump.
KRGlyphList read_font_glyphs(const char* name, const char* glyphs) {
  std::string file;
  KRImageBuffer* font = read_named_image(name, &file);
  if (!font) return {};
  KRGlyphList list = krImageBufferToGlyphs(font, glyphs, file.c_str());
  delete font;
  return list;
}

void load_font(lua_State* L, ImageLoad* load, int entry) {
  krLuaCheckOptions(L, entry, "kr.LoadImages", {"font", "glyphs"});
  lua_getfield(L, entry, "font");
  if (!lua_isstring(L, -1)) luaL_error(L, "Expecting a font field in table entry.");
  lua_getfield(L, entry, "glyphs");
  if (!lua_isstring(L, -1)) luaL_error(L, "Expecting a glyphs field in table entry.");
  load->unplaced = read_font_glyphs(lua_tostring(L, -2), lua_tostring(L, -1));
  lua_pop(L, 2);
  pack_glyphs(L, load);
}

}  // namespace

void krLuaPushGlyphImages(lua_State* L, KRGlyphList glyphs, KRTextureFilter filter) {
  lua_newtable(L);
  int result = lua_gettop(L);
  ImageLoad* load = krLuaPushGuarded<ImageLoad>(L);
  load->min_filter = load->mag_filter = filter;
  load->result = result;
  load->unplaced = std::move(glyphs);
  pack_glyphs(L, load);
  if (load->packer.size() > 0) flush_atlas(L, load);
  lua_settop(L, result);
}

KR_FUNCTION(LoadImages) {
  int nargs = krLuaCheckNArgs(L, 1);
  luaL_checktype(L, 1, LUA_TTABLE);
  KRTextureFilter min_filter = check_filter(L, 2, nargs);
  KRTextureFilter mag_filter = check_filter(L, 3, nargs);
  lua_settop(L, 1);
  lua_newtable(L);
  ImageLoad* load = krLuaPushGuarded<ImageLoad>(L);
  load->min_filter = min_filter;
  load->mag_filter = mag_filter;
  load->result = 2;

  for (int i = 1;; ++i) {
    lua_rawgeti(L, 1, i);
    int entry = lua_gettop(L);
    int type = lua_type(L, entry);
    if (type == LUA_TNIL) break;
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
      if (KRImageBuffer* buffer = read_named_image(lua_tostring(L, entry), nullptr)) pack_image(L, load, buffer);
    } else if (type == LUA_TTABLE) {
      load_font(L, load, entry);
    } else {
      luaL_error(L, "Entries must be strings or tables");
    }
    lua_settop(L, 3);
  }
  if (load->packer.size() > 0) flush_atlas(L, load);
  lua_settop(L, 2);
  return 1;
}
