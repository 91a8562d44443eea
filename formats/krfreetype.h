// Vector font faces through FreeType: metrics, kerning and glyph coverage
// at one pixel size. Knows no Lua and no OpenGL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum KRHinting { KR_HINTING_NORMAL, KR_HINTING_LIGHT, KR_HINTING_NONE };

// A glyph's coverage, rows from the top, 0 to 255 per pixel, and where it
// sits: left and top are pixels from the pen on the baseline.
struct KRGlyphBitmap {
  int width = 0, rows = 0, left = 0, top = 0;
  float advance = 0;  // pixels
  bool missing = false;  // the font's replacement glyph stands in
  std::vector<unsigned char> coverage;
};

struct KRFontFaceOptions {
  int pixel_size = 16;  // of the em
  KRHinting hinting = KR_HINTING_NORMAL;
  bool sharp = false;  // one bit of coverage per pixel, no smoothing
};

class KRFontFace {
 public:
  // Null, with the reason in *error, when FreeType cannot use the bytes.
  static std::unique_ptr<KRFontFace> open(std::vector<unsigned char> bytes, const KRFontFaceOptions& options,
                                          std::string* error);
  ~KRFontFace();
  KRFontFace(const KRFontFace&) = delete;
  KRFontFace& operator=(const KRFontFace&) = delete;

  // False, with the reason in *error, when FreeType fails on the glyph.
  bool render(uint32_t code, KRGlyphBitmap* out, std::string* error) const;
  // Pixels to add between the two characters' advances (usually negative).
  float kerning(uint32_t left, uint32_t right) const;

  float ascent = 0, descent = 0, line_height = 0;  // pixels; descent is positive

 private:
  KRFontFace() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
