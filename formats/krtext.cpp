#include "formats/krtext.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/krutil.h"
#include "formats/krutf8.h"

namespace {

// Where each glyph of the strip starts and how many columns it takes: a run
// of ink, and for every glyph after the first the empty column just left of
// it. An empty first column gives an empty first glyph.
struct Strip {
  std::vector<int> starts, widths;
};

Strip find_glyphs(const KRImageBuffer* font) {
  int columns = font->bb_width();
  std::vector<bool> inked(columns, false);
  for (int row = 0; row < font->bb_height(); ++row) {
    const uint32_t* pixels = &font->bb_pixels[row * columns];
    for (int column = 0; column < columns; ++column) {
      if (krPixelVisible(pixels[column])) inked[column] = true;
    }
  }
  Strip strip;
  int start = 0, i = 0;
  for (;;) {
    while (i < columns && inked[i]) ++i;
    strip.starts.push_back(start);
    strip.widths.push_back(i - start);
    if (i >= columns) break;
    while (i < columns && !inked[i]) ++i;
    if (i >= columns) break;
    start = i - 1;
  }
  return strip;
}

std::vector<uint32_t> decode(const char* text) {
  std::vector<uint32_t> codes;
  const char* end = text + strlen(text);
  while (text < end) codes.push_back(krNextCodePoint(&text, end));
  return codes;
}

// A gap inside a glyph splits it into two narrow runs of ink; glyphs that
// touch make one wide run. The first glyph far from the usual width, on the
// side the counts point to, is where the strip and the string most likely
// part; else the first one left over.
size_t first_suspect(const Strip& strip, size_t matched, bool more_glyphs) {
  std::vector<int> ink;
  for (size_t i = 0; i < strip.widths.size(); ++i) ink.push_back(strip.widths[i] - (i > 0 ? 1 : 0));
  std::vector<int> sorted = ink;
  std::sort(sorted.begin(), sorted.end());
  int median = sorted[sorted.size() / 2];
  for (size_t i = 0; i < matched; ++i) {
    if (more_glyphs ? 2 * ink[i] < median : 2 * ink[i] > 3 * median) return i;
  }
  return matched;
}

void warn_mismatch(const char* file, const Strip& strip, const std::vector<uint32_t>& codes) {
  size_t matched = std::min(strip.widths.size(), codes.size());
  size_t suspect = first_suspect(strip, matched, strip.widths.size() > codes.size());
  std::string name = suspect < codes.size() ? "\"" + krUtf8(codes[suspect]) + "\"" : "the glyph after the last character";
  krLog("Warning: font %s: its strip has %zu glyphs but its glyph string names %zu characters; from glyph %zu (%s) "
        "on they may be shifted",
        file, strip.widths.size(), codes.size(), suspect + 1, name.c_str());
}

KRImageBuffer* cut_glyph(const KRImageBuffer* font, int start, int columns, uint32_t character) {
  KRImageBuffer* glyph = krCreateEmptyImageBuffer(font->name.c_str(), columns, font->bb_height());
  if (!glyph) return nullptr;
  glyph->is_glyph = true;
  glyph->glyph_char = character;
  glyph->scaling = font->scaling;
  int stride = font->bb_width();
  for (int row = 0; row < glyph->height; ++row) {
    memcpy(&glyph->bb_pixels[row * columns], &font->bb_pixels[row * stride + start], columns * sizeof(uint32_t));
  }
  return glyph;
}

}  // namespace

KRGlyphList krImageBufferToGlyphs(const KRImageBuffer* font, const char* glyphs, const char* file) {
  KRGlyphList list;
  std::vector<uint32_t> codes = decode(glyphs);
  if (font->bb_width() <= 0 || codes.empty()) return list;
  Strip strip = find_glyphs(font);
  if (strip.widths.size() != codes.size()) warn_mismatch(file, strip, codes);
  size_t count = std::min(strip.widths.size(), codes.size());
  for (size_t i = 0; i < count; ++i) {
    KRImageBuffer* glyph = cut_glyph(font, strip.starts[i], strip.widths[i], codes[i]);
    if (!glyph) {
      krLog("Error: not enough memory to cut the glyphs of %s.", font->name.c_str());
      return list;
    }
    list.emplace_back(glyph);
  }
  return list;
}
