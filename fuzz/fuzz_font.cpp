// TrueType and OpenType files as kr.LoadFont reads them: the face at one
// size, then glyphs, including ones the font lacks, and kerning pairs.
#include <vector>

#include "formats/krfreetype.h"
#include "fuzz/krfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  std::unique_ptr<KRFontFace> face = KRFontFace::open(std::vector<unsigned char>(data, data + size), {}, &error);
  if (!face) {
    krFuzzRequire(!error.empty(), "a refused font says why");
    return 0;
  }
  const uint32_t codes[] = {'A', 'V', 'g', ' ', 0xE9, 0x2192, 0xFFFD, 0, 0x10FFFF};
  for (uint32_t code : codes) {
    KRGlyphBitmap bitmap;
    if (face->render(code, &bitmap, &error)) {
      krFuzzRequire(bitmap.coverage.size() == static_cast<size_t>(bitmap.width) * bitmap.rows,
                    "coverage holds one byte per pixel");
    }
    face->kerning(code, 'V');
  }
  return 0;
}
