// Cutting a font image into one buffer per glyph.
#pragma once

#include <memory>
#include <vector>

#include "formats/krimage.h"

using KRGlyphList = std::vector<std::unique_ptr<KRImageBuffer>>;

// One glyph per run of inked columns, left to right, each taking the next
// character (UTF-8) of the glyph string; surplus runs or characters get
// nothing. When the counts differ, one warning names the file, both counts
// and the first glyph that looks wrong.
KRGlyphList krImageBufferToGlyphs(const KRImageBuffer* font, const char* glyphs, const char* file);
