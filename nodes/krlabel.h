// kr.Label: a text node that draws its glyph quads itself, laid out once per
// change of its text or font, with a bitmap font table or a kr.Font.
#pragma once

#include <string>
#include <vector>

#include "binding/krobject.h"
#include "nodes/kratlas.h"
#include "nodes/krtextlayout.h"
#include "scene/krscene.h"

class KRLabel : public KRSceneNode {
 public:
  ~KRLabel() override;
  void draw() override;

  // Lays the text out with the font at index font (a table or a kr.Font),
  // keeping the font in the label's environment; the label is at self.
  void lay_out(lua_State* L, int self, int font, const char* text, size_t length);

  const char* get_text() const { return text.c_str(); }
  float get_width() const { return box.width; }
  float get_height() const { return box.height; }
  float get_left() const { return box.left; }
  float get_bottom() const { return box.bottom; }
  float get_right() const { return box.right; }
  float get_top() const { return box.top; }
  int get_glyph_count() const { return static_cast<int>(glyphs.size()); }

  std::string text;
  KRTextAlign align;
  KRTextBox box;
  std::vector<KRPlacedGlyph> glyphs;
  std::vector<KRAtlas*> atlases;  // counted: the textures the glyphs draw from
  KRValueRef font;  // a kr.Font or a font table

 protected:
  KRBounds compute_bounds() override;

 private:
  void keep_atlases(const std::vector<KRAtlas*>& used);
};
KR_DECLARE_CLASS(KRLabel);
