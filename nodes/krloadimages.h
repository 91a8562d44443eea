// Packing images into atlases for scripts, as kr.LoadImages does.
#pragma once

#include <lua.hpp>

#include "formats/krtext.h"
#include "gfx/krtypes.h"

// The file for an image name in the variant that suits the current screen
// best (krImagePathForScreen); free with delete[].
char* krImagePath(const char* name);

// Packs the glyphs of one font (glyph buffers sharing the font's name) into
// atlases with the filter and pushes what kr.LoadImages would return for
// them: a table holding, under the font's name, its glyph images by
// character.
void krLuaPushGlyphImages(lua_State* L, KRGlyphList glyphs, KRTextureFilter filter);
