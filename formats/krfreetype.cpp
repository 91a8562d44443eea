#include "formats/krfreetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H

struct KRFontFace::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<unsigned char> bytes;  // FreeType reads the face from them
  FT_Int32 load_flags = FT_LOAD_DEFAULT;
  FT_Render_Mode render_mode = FT_RENDER_MODE_NORMAL;
  FT_UInt kerning_mode = FT_KERNING_DEFAULT;
  unsigned pixel_size = 0;

  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// FreeType's own table of error texts, which FT_Error_String gives only in
// builds configured for it.
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
static const struct {
  int code;
  const char* text;
} kFreeTypeErrors[] =
#include FT_ERRORS_H

static std::string freetype_message(FT_Error error) {
  for (const auto& known : kFreeTypeErrors) {
    if (known.text && known.code == error) return known.text;
  }
  return "FreeType error " + std::to_string(error);
}

// No glyph of a sane font is more than a few ems wide or high; a hostile one
// must not make every character a texture of its own.
static const unsigned kMaxGlyphEms = 4;

static float from_26_6(FT_Pos value) { return static_cast<float>(value) / 64.0f; }

std::unique_ptr<KRFontFace> KRFontFace::open(std::vector<unsigned char> bytes, const KRFontFaceOptions& options,
                                             std::string* error) {
  std::unique_ptr<KRFontFace> font(new KRFontFace());
  font->impl_ = std::make_unique<Impl>();
  Impl& impl = *font->impl_;
  impl.bytes = std::move(bytes);
  FT_Error status = FT_Init_FreeType(&impl.library);
  if (!status) {
    status = FT_New_Memory_Face(impl.library, impl.bytes.data(), static_cast<FT_Long>(impl.bytes.size()), 0,
                                &impl.face);
  }
  impl.pixel_size = static_cast<unsigned>(options.pixel_size);
  if (!status) status = FT_Set_Pixel_Sizes(impl.face, 0, impl.pixel_size);
  if (status) {
    *error = freetype_message(status);
    return nullptr;
  }
  if (options.sharp) {
    impl.load_flags = options.hinting == KR_HINTING_NONE ? FT_LOAD_NO_HINTING : FT_LOAD_TARGET_MONO;
    impl.render_mode = FT_RENDER_MODE_MONO;
  } else if (options.hinting == KR_HINTING_LIGHT) {
    impl.load_flags = FT_LOAD_TARGET_LIGHT;
    impl.render_mode = FT_RENDER_MODE_LIGHT;
  } else if (options.hinting == KR_HINTING_NONE) {
    impl.load_flags = FT_LOAD_NO_HINTING;
  }
  // Unhinted outlines keep fractional advances, and so fractional kerning.
  if (options.hinting == KR_HINTING_NONE) impl.kerning_mode = FT_KERNING_UNFITTED;
  const FT_Size_Metrics& metrics = impl.face->size->metrics;
  font->ascent = from_26_6(metrics.ascender);
  font->descent = -from_26_6(metrics.descender);
  font->line_height = from_26_6(metrics.height);
  return font;
}

KRFontFace::~KRFontFace() = default;

bool KRFontFace::render(uint32_t code, KRGlyphBitmap* out, std::string* error) const {
  FT_Face face = impl_->face;
  FT_UInt index = FT_Get_Char_Index(face, code);
  out->missing = index == 0;
  FT_Error status = FT_Load_Glyph(face, index, impl_->load_flags);
  if (!status) status = FT_Render_Glyph(face->glyph, impl_->render_mode);
  if (status) {
    *error = freetype_message(status);
    return false;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  const unsigned most = kMaxGlyphEms * impl_->pixel_size + 16;
  if (bitmap.width > most || bitmap.rows > most || bitmap.pitch < 0) {
    *error = "its bitmap is " + std::to_string(bitmap.width) + "x" + std::to_string(bitmap.rows) + " pixels";
    return false;
  }
  out->width = static_cast<int>(bitmap.width);
  out->rows = static_cast<int>(bitmap.rows);
  out->left = slot->bitmap_left;
  out->top = slot->bitmap_top;
  out->advance = from_26_6(slot->advance.x);
  out->coverage.assign(static_cast<size_t>(out->width) * out->rows, 0);
  for (int row = 0; row < out->rows; ++row) {
    const unsigned char* source = bitmap.buffer + row * bitmap.pitch;
    unsigned char* target = &out->coverage[static_cast<size_t>(row) * out->width];
    for (int column = 0; column < out->width; ++column) {
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        target[column] = (source[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
      } else {
        target[column] = source[column];
      }
    }
  }
  return true;
}

float KRFontFace::kerning(uint32_t left, uint32_t right) const {
  FT_Face face = impl_->face;
  if (!FT_HAS_KERNING(face)) return 0;
  FT_Vector delta;
  if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), impl_->kerning_mode,
                     &delta)) {
    return 0;
  }
  return from_26_6(delta.x);
}
