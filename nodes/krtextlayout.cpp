/*
 * Turns a string into positioned glyph quads and the box around them. The text is decoded to code
 * points first; one pass then moves a pen over them, placing glyphs as if left-aligned and noting
 * where each line begins and how wide it is. The alignment needs the finished widths and the line
 * count, so a second pass shifts the placed glyphs afterwards.
 */
#include "nodes/krtextlayout.h"

#include <algorithm>

#include "formats/krutf8.h"

namespace {

struct Line {
  size_t first_glyph;
  double width;
};

void decode(const char* text, size_t length, std::vector<uint32_t>* codes) {
  const char* end = text + length;
  while (text < end) codes->push_back(krNextCodePoint(&text, end));
}

void note_atlas(KRTextLayout* out, KRAtlas* atlas) {
  if (atlas && std::find(out->atlases.begin(), out->atlases.end(), atlas) == out->atlases.end()) {
    out->atlases.push_back(atlas);
  }
}

// A glyph with nothing to draw (a space of a vector font) only advances.
void place(KRTextLayout* out, const KRLayoutGlyph& glyph, double x, double y, double scale) {
  if (!glyph.texture) return;
  KRPlacedGlyph placed;
  for (int i = 0; i < 8; i += 2) {
    placed.xy[i] = static_cast<float>(x + glyph.anchor + scale * glyph.xy[i]);
    placed.xy[i + 1] = static_cast<float>(y + scale * glyph.xy[i + 1]);
    placed.st[i] = glyph.st[i];
    placed.st[i + 1] = glyph.st[i + 1];
  }
  placed.texture = glyph.texture;
  out->glyphs.push_back(placed);
  note_atlas(out, glyph.atlas);
}

// Moves each line along x by its share of its width and the block along y.
void align_lines(KRTextLayout* out, const std::vector<Line>& lines, KRTextAlign align, double top) {
  for (size_t l = 0; l < lines.size(); ++l) {
    // A line's glyphs end where the next line's begin, so a line without glyphs gives an empty
    // range.
    size_t end = l + 1 < lines.size() ? lines[l + 1].first_glyph : out->glyphs.size();
    double dx = align.h * lines[l].width;
    for (size_t g = lines[l].first_glyph; g < end; ++g) {
      float* xy = out->glyphs[g].xy;
      for (int i = 0; i < 8; i += 2) {
        xy[i] = static_cast<float>(xy[i] + dx);
        xy[i + 1] = static_cast<float>(xy[i + 1] + top);
      }
    }
  }
}

}  // namespace

void krLayOutText(const char* text, size_t length, KRLayoutFont* font, KRTextAlign align, KRTextLayout* out) {
  out->glyphs.clear();
  out->atlases.clear();
  std::vector<uint32_t> codes;
  decode(text, length, &codes);
  // The first line exists before any character is read, so empty text still has one line and its
  // height.
  std::vector<Line> lines{{0, 0}};
  double x = 0, y = font->first_line_y, gap = 0, scale = 1;
  for (size_t i = 0; i < codes.size(); ++i) {
    uint32_t c = codes[i];
    if (c == '\n') {
      lines.back().width = x - gap;
      lines.push_back({out->glyphs.size(), 0});
      y -= font->line_step;
      x = 0;
      continue;
    }
    if (c == '\\') {
      // The character after the backslash is consumed here and does not move the pen; a backslash
      // ending the text is dropped. The scale is not reset at a line break, so it holds until the
      // next change.
      if (++i < codes.size()) {
        if (codes[i] == '+') scale += 0.1;
        if (codes[i] == '-') scale -= 0.1;
      }
      continue;
    }
    KRLayoutGlyph glyph;
    double dx;
    if (font->glyph(c, &glyph)) {
      place(out, glyph, x, y, scale);
      gap = font->gap(c, i + 1 < codes.size() ? &codes[i + 1] : nullptr);
      dx = gap + glyph.advance;
    } else {
      dx = gap = font->space;
    }
    x += scale * dx;
  }
  lines.back().width = x - gap;

  double width = 0;
  for (const Line& line : lines) width = std::max(width, line.width);
  // Three lines with a step of 20 and a box line height of 24 give 2 * 20 + 24 = 64. There is at
  // least one line, so the unsigned subtraction cannot wrap.
  double height = (lines.size() - 1) * static_cast<double>(font->line_step) + font->box_line_height;
  double top = align.v * height;
  align_lines(out, lines, align, top);
  out->glyphs.shrink_to_fit();
  KRTextBox& box = out->box;
  box.width = static_cast<float>(width);
  box.height = static_cast<float>(height);
  box.left = static_cast<float>(align.h * width);
  box.right = static_cast<float>(align.h * width + width);
  box.top = static_cast<float>(top);
  box.bottom = static_cast<float>(top - height);
}
