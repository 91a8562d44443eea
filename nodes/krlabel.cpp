// kr.Label and the bitmap font tables it reads. A table font is read through
// Lua at every layout, as scripts may change its fields between layouts.
#include "nodes/krlabel.h"

#include <cstring>
#include <string>

#include "base/krutil.h"
#include "binding/krguard.h"
#include "formats/krutf8.h"
#include "gfx/kropengl.h"
#include "nodes/krfont.h"
#include "nodes/krimagenode.h"

namespace {

const char kMissingGlyphsKey[] = "kr.MissingGlyphs";

float number_field(lua_State* L, int table, const char* name, float fallback) {
  lua_getfield(L, table, name);
  float value = lua_toboolean(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : fallback;
  lua_pop(L, 1);
  return value;
}

void push_key(lua_State* L, uint32_t code) {
  std::string key = krUtf8(code);
  lua_pushlstring(L, key.data(), key.size());
}

// Whether the font (at index) has already reported the character, marking
// it reported; the record forgets fonts the game has dropped.
bool reported_before(lua_State* L, int font, uint32_t code) {
  lua_getfield(L, LUA_REGISTRYINDEX, kMissingGlyphsKey);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kMissingGlyphsKey);
  }
  lua_pushvalue(L, font);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, font);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_pushnumber(L, code);
  lua_rawget(L, -2);
  bool seen = lua_toboolean(L, -1);
  lua_pop(L, 1);
  if (!seen) {
    lua_pushnumber(L, code);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
  }
  lua_pop(L, 2);
  return seen;
}

// A font table: one-character strings to glyph images, with the option
// fields space, hmove, vmove, kern and fixed in units of its em glyph.
class TableFont : public KRLayoutFont {
 public:
  TableFont(lua_State* state, int font_table) : L(state), table(font_table) {
    float em_width = 0.1f, em_height = 0.1f;
    for (const char* name : {"m", "M", "0"}) {
      lua_getfield(L, table, name);
      if (lua_toboolean(L, -1)) {
        em_width = number_field(L, -1, "width", 0);
        em_height = number_field(L, -1, "height", 0);
        lua_pop(L, 1);
        break;
      }
      lua_pop(L, 1);
    }
    em = em_width;
    space = em_width * number_field(L, table, "space", 0.3f);
    hmove = em_width * number_field(L, table, "hmove", 0.05f);
    line_step = em_height * number_field(L, table, "vmove", 1.2f);
    lua_getfield(L, table, "fixed");
    fixed = lua_toboolean(L, -1);
    lua_getfield(L, table, "kern");
    kerned = lua_toboolean(L, -1);
    lua_pop(L, 2);
    first_line_y = -em_height / 2;
    box_line_height = em_height;
  }

  bool glyph(uint32_t code, KRLayoutGlyph* out) override {
    KRImage* image = find(code);
    if (!image) {
      if (code != ' ' && !reported_before(L, table, code)) {
        krLog("kr.Text: the font has no glyph for U+%04X (\"%s\"); it leaves a gap", code, krUtf8(code).c_str());
      }
      return false;
    }
    float w = fixed ? em : image->world_width;
    *out = {image->world_vertices, image->tex_coords, image->texture_id, image->atlas, w / 2, w};
    return true;
  }

  float gap(uint32_t code, const uint32_t* next) override {
    if (!kerned) return hmove;
    lua_getfield(L, table, "kern");
    push_pair(code, next);
    lua_gettable(L, -2);
    float result = lua_toboolean(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) * em : hmove;
    lua_pop(L, 2);
    return result;
  }

 private:
  // Apart from gap: the string is gone before a metamethod can raise an error.
  void push_pair(uint32_t code, const uint32_t* next) {
    std::string pair = krUtf8(code);
    if (next) krAppendUtf8(&pair, *next);
    lua_pushlstring(L, pair.data(), pair.size());
  }

  // font[c], else its upper case, else its lower case (ASCII letters have one).
  KRImage* find(uint32_t code) {
    uint32_t other = code >= 'a' && code <= 'z' ? code - 32 : code >= 'A' && code <= 'Z' ? code + 32 : code;
    bool found = false;
    KRImage* image = lookup(code, &found);
    if (!found && other != code) image = lookup(other, &found);
    return image;
  }

  // The glyph image under the character; *found says whether the entry was
  // there at all (a value that is not an image draws nothing).
  KRImage* lookup(uint32_t code, bool* found) {
    push_key(L, code);
    lua_gettable(L, table);
    *found = lua_toboolean(L, -1);
    KRImage* image = kr_is_KRImage(L, -1) ? kr_expect_KRImage(L, -1) : nullptr;
    lua_pop(L, 1);
    return image;
  }

  lua_State* L;
  int table;
  float em = 0, hmove = 0;
  bool fixed = false, kerned = false;
};

KRTextAlign read_align(lua_State* L, int h, int v) {
  auto is = [L](int index, const char* name) {
    return lua_type(L, index) == LUA_TSTRING && strcmp(lua_tostring(L, index), name) == 0;
  };
  KRTextAlign align;
  align.h = lua_isnoneornil(L, h) || is(h, "left") ? 0.0f : is(h, "right") ? -1.0f : -0.5f;
  align.v = is(v, "top") ? 0.0f : is(v, "bottom") ? 1.0f : 0.5f;
  return align;
}

void check_font(lua_State* L, int index, const char* function) {
  if (lua_istable(L, index) || kr_is_KRFont(L, index)) return;
  luaL_error(L, "%s: argument %d must be a font (a kr.Font from kr.LoadFont or a glyph table from kr.LoadImages), got %s",
             function, index, luaL_typename(L, index));
}

}  // namespace

KRLabel::~KRLabel() { keep_atlases({}); }

void KRLabel::keep_atlases(const std::vector<KRAtlas*>& used) {
  for (KRAtlas* atlas : used) ++atlas->ref_count;
  for (KRAtlas* atlas : atlases) {
    if (--atlas->ref_count <= 0) delete atlas;
  }
  atlases = used;
}

void KRLabel::lay_out(lua_State* L, int self, int font, const char* new_text, size_t length) {
  this->font.set(L, self, font);
  // On the Lua stack: a font table's metamethods may raise a Lua error.
  KRTextLayout& layout = *krLuaPushGuarded<KRTextLayout>(L);
  if (KRFont* vector_font = kr_is_KRFont(L, font) ? kr_expect_KRFont(L, font) : nullptr) {
    krLayOutText(new_text, length, vector_font, align, &layout);
  } else {
    TableFont table_font(L, font);
    krLayOutText(new_text, length, &table_font, align, &layout);
  }
  text.assign(new_text, length);
  glyphs = std::move(layout.glyphs);
  box = layout.box;
  keep_atlases(layout.atlases);
  lua_pop(L, 1);
  mark_bounds_dirty();
}

KRBounds KRLabel::compute_bounds() {
  KRBounds all = KRBounds::empty();
  for (const KRPlacedGlyph& glyph : glyphs) {
    if (glyph.texture) all.add(KRBounds::of_points(glyph.xy, 4));
  }
  return all;
}

void KRLabel::draw() {
  for (const KRPlacedGlyph& glyph : glyphs) {
    if (!glyph.texture) continue;
    krEnableTexture(glyph.texture);
    if (krBatchFan(glyph.xy, 4, glyph.st)) continue;
    krBindVertBuffer(0);
    krVertexPointer(2, KR_VERT_FLOAT, 0, glyph.xy);
    krTexCoordPointer(2, KR_VERT_SHORT, 0, glyph.st);
    krDrawArrays(KR_DRAW_TRIANGLE_FAN, 0, 4);
  }
}

// --- script functions ---

// kr.Label(str, font [, halign [, valign]])
static int label_new(lua_State* L) {
  krLuaCheckNArgs(L, 2);
  size_t length;
  const char* text = luaL_checklstring(L, 1, &length);
  check_font(L, 2, "kr.Label");
  KRTextAlign align = read_align(L, 3, 4);
  KRLabel* label = krLuaPushNew<KRLabel>(L);
  label->align = align;
  label->lay_out(L, lua_gettop(L), 2, text, length);
  return 1;
}

// label:SetText(str): nothing to do when the text is the same.
static int label_set_text(lua_State* L) {
  krLuaCheckNArgs(L, 2);
  KRLabel* label = kr_expect_KRLabel(L, 1);
  size_t length;
  const char* text = luaL_checklstring(L, 2, &length);
  if (label->text.size() == length && memcmp(label->text.data(), text, length) == 0) return 0;
  label->font.push(L, 1);
  label->lay_out(L, 1, lua_gettop(L), text, length);
  return 0;
}

// label:SetFont(font)
static int label_set_font(lua_State* L) {
  krLuaCheckNArgs(L, 2);
  KRLabel* label = kr_expect_KRLabel(L, 1);
  check_font(L, 2, "SetFont");
  // A Lua copy, which an error in lay_out cannot leak.
  lua_pushlstring(L, label->text.data(), label->text.size());
  size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  label->lay_out(L, 1, 2, text, length);
  return 0;
}

KR_CLASS(KRLabel, "kr.Label", "kr.SceneNode",
         KR_METHOD(new, label_new),
         KR_METHOD(SetText, label_set_text),
         KR_METHOD(SetFont, label_set_font),
         KR_PROPERTY_RO(text, get_text),
         KR_PROPERTY_RO(width, get_width),
         KR_PROPERTY_RO(height, get_height),
         KR_PROPERTY_RO(left, get_left),
         KR_PROPERTY_RO(bottom, get_bottom),
         KR_PROPERTY_RO(right, get_right),
         KR_PROPERTY_RO(top, get_top),
         KR_PROPERTY_RO(glyph_count, get_glyph_count));
