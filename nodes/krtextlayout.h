// Laying a UTF-8 string out in lines of glyph quads, for any font that can
// say what each character draws and how far it moves the pen. Knows no Lua
// and no OpenGL: bitmap font tables and vector fonts answer through
// KRLayoutFont.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KRAtlas;

// One glyph as the label draws it, in the label's own coordinates.
// Corners 0 to 3: left-bottom, right-bottom, right-top, left-top.
struct KRPlacedGlyph {
  float xy[8];
  int16_t st[8];
  unsigned texture;
};

// What a font draws for one character: a quad around an anchor that sits
// `anchor` right of the pen on the line's reference height.
struct KRLayoutGlyph {
  const float* xy;  // 8 values
  const int16_t* st;
  unsigned texture;
  KRAtlas* atlas;
  float anchor;
  float advance;
};

class KRLayoutFont {
 public:
  virtual ~KRLayoutFont() = default;
  // False when the font has nothing to draw for the character.
  virtual bool glyph(uint32_t code, KRLayoutGlyph* out) = 0;
  // The space after a glyph, before the next character (none at the end).
  virtual float gap(uint32_t code, const uint32_t* next) = 0;

  float space = 0;             // the advance of a character without a glyph
  float line_step = 0;         // from one line's reference height to the next
  float first_line_y = 0;      // the first line's reference height
  float box_line_height = 0;   // how much height one line adds to the box
};

struct KRTextBox {
  float width = 0, height = 0, left = 0, bottom = 0, right = 0, top = 0;
};

// halign: 0 puts each line's left end at the origin, -1 its right end,
// -0.5 its middle; valign: 0 puts the block's top at the origin, 1 its
// bottom, 0.5 its middle.
struct KRTextAlign {
  float h = 0, v = 0.5f;
};

struct KRTextLayout {
  std::vector<KRPlacedGlyph> glyphs;
  std::vector<KRAtlas*> atlases;  // each one once, not counted
  KRTextBox box;
};

// "\n" starts a line; a backslash then "+" or "-" grows or shrinks what
// follows by a tenth, and swallows any other character after it.
void krLayOutText(const char* text, size_t length, KRLayoutFont* font, KRTextAlign align, KRTextLayout* out);
