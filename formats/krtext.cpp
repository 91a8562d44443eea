#include "formats/krtext.h"

#include <cstring>

#include "base/krutil.h"

static std::vector<bool> inked_columns(const KRImageBuffer* font) {
  int columns = font->bb_width();
  std::vector<bool> inked(columns, false);
  for (int row = 0; row < font->bb_height(); ++row) {
    const uint32_t* pixels = &font->bb_pixels[row * columns];
    for (int column = 0; column < columns; ++column) {
      if (krPixelVisible(pixels[column])) inked[column] = true;
    }
  }
  return inked;
}

static KRImageBuffer* cut_glyph(const KRImageBuffer* font, int start, int columns,
                                unsigned char character) {
  KRImageBuffer* glyph = krCreateEmptyImageBuffer(font->name.c_str(), columns, font->bb_height());
  if (!glyph) return nullptr;
  glyph->is_glyph = true;
  glyph->glyph_char = character;
  glyph->scaling = font->scaling;
  int stride = font->bb_width();
  for (int row = 0; row < glyph->height; ++row) {
    memcpy(&glyph->bb_pixels[row * columns], &font->bb_pixels[row * stride + start],
           columns * sizeof(uint32_t));
  }
  return glyph;
}

KRGlyphList krImageBufferToGlyphs(const KRImageBuffer* font, const char* glyphs) {
  KRGlyphList list;
  int columns = font->bb_width();
  if (columns <= 0 || !*glyphs) return list;
  std::vector<bool> inked = inked_columns(font);
  const char* character = glyphs;
  int start = 0, i = 0;
  for (;;) {
    while (i < columns && inked[i]) ++i;
    KRImageBuffer* glyph = cut_glyph(font, start, i - start, *character);
    if (!glyph) {
      krLog("Error: not enough memory to cut the glyphs of %s.", font->name.c_str());
      return list;
    }
    list.emplace_back(glyph);
    if (i >= columns) break;
    while (i < columns && !inked[i]) ++i;
    if (i >= columns || !*++character) break;
    // Each later glyph keeps the empty column just left of its ink.
    start = i - 1;
  }
  return list;
}
