// Cutting a font image into one buffer per glyph.
#pragma once

#include <memory>
#include <vector>

#include "formats/krimage.h"

using KRGlyphList = std::vector<std::unique_ptr<KRImageBuffer>>;

// One glyph per run of inked columns, left to right, each taking the next
// byte of the glyph string; surplus runs or characters get nothing.
KRGlyphList krImageBufferToGlyphs(const KRImageBuffer* font, const char* glyphs);
