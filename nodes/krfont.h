// Vector fonts for scripts: kr.LoadFont and the kr.Font it returns. Glyphs
// are rasterised on first use into glyph pages shared by every vector font
// of the same filtering, so a font costs only the glyphs drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "binding/krobject.h"
#include "nodes/kratlas.h"
#include "formats/krfreetype.h"
#include "nodes/krtextlayout.h"
#include "gfx/krtypes.h"

class KRFont : public KRObject, public KRLayoutFont {
 public:
  KRFont() = default;
  // density: window pixels per design pixel, the scale glyphs are drawn at.
  KRFont(std::unique_ptr<KRFontFace> face, std::string file, int design_size, float density, KRTextureFilter filter);
  ~KRFont() override;

  bool glyph(uint32_t code, KRLayoutGlyph* out) override;
  float gap(uint32_t code, const uint32_t* next) override;

  int get_size() const { return design_size; }
  float get_line_height() const { return line_step; }
  float get_ascent() const { return ascent; }
  float get_descent() const { return descent; }
  const char* get_file() const { return file.c_str(); }
  int get_glyph_count() const { return static_cast<int>(glyphs.size()); }

  struct Glyph {
    float xy[8];  // around the pen on the baseline, world units
    int16_t st[8];
    KRAtlas* page = nullptr;  // null: nothing to draw
    float advance = 0;
  };

 private:
  // The cached glyph, rasterised on first use.
  const Glyph& glyph_for(uint32_t code);
  Glyph rasterise(uint32_t code);

  std::unique_ptr<KRFontFace> face;
  std::string file;
  int design_size = 0;
  KRTextureFilter filter = KR_FILTER_LINEAR;
  float pixel_width = 0, pixel_height = 0;  // world units per glyph pixel
  float ascent = 0, descent = 0;
  std::unordered_map<uint32_t, Glyph> glyphs;
};
KR_DECLARE_CLASS(KRFont);

// The number of glyph pages that exist now, for tests and benchmarks.
int krGlyphPageCount();
