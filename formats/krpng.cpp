// PNG reading and writing with libpng. Decoded pixels arrive as 0xAARRGGBB
// words with the bottom row first, so an untrimmed or pre-trimmed file needs
// no copy at all; the "KRBB" text chunk carries the untrimmed geometry.
#include <png.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/krresource.h"
#include "base/krutil.h"
#include "formats/krimage.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "pixel words are decoded as blue, green, red, alpha bytes");

// Bigger pictures are refused before anything is allocated for them.
static const unsigned kMaxImageSide = 16384;
static const unsigned long kMaxImagePixels = 1ul << 26;

static const char kBoxKey[] = "KRBB";
static const char kBoxFormat[] = "w%dh%dl%db%dr%dt%d";

// --- decoding ---

// The whole file, read once, and what the decoder said about it: warnings
// are kept to be folded into the one line a damaged file gets.
struct PngInput {
  const char* path;
  const unsigned char* bytes;
  size_t size;
  size_t at;
  char warnings[256];
};

// Everything the decoder hands back. Plain data only: a libpng error jumps
// out of decode_png, which must not skip any destructor.
struct DecodedPng {
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint32_t* pixels = nullptr;  // new[], handed on to the buffer when it fits
  png_bytep* rows = nullptr;
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
};

static PngInput* input_of(png_structp png) { return static_cast<PngInput*>(png_get_error_ptr(png)); }

static void on_read_error(png_structp png, png_const_charp message) {
  PngInput* input = input_of(png);
  if (input->warnings[0]) {
    krLog("libpng error while reading %s: %s (after: %s)", input->path, message, input->warnings);
  } else {
    krLog("libpng error while reading %s: %s", input->path, message);
  }
  png_longjmp(png, 1);
}

static void on_read_warning(png_structp png, png_const_charp message) {
  PngInput* input = input_of(png);
  size_t used = strlen(input->warnings);
  snprintf(input->warnings + used, sizeof input->warnings - used, "%s%s", used ? "; " : "", message);
}

static void on_read_data(png_structp png, png_bytep data, png_size_t length) {
  PngInput* input = static_cast<PngInput*>(png_get_io_ptr(png));
  // Missing bytes end the decode: filling them in would let a chunk that
  // announces gigabytes be checksummed to the end.
  if (length > input->size - input->at) png_error(png, "the file ends early");
  memcpy(data, input->bytes + input->at, length);
  input->at += length;
}

// Walks the chunk headers after the signature up to IEND: the decoder
// allocates what a chunk announces before it reads it, so a chunk that
// runs past the end of the file is refused here, unallocated.
static bool chunks_fit(const PngInput& input) {
  size_t at = 8;
  while (input.size - at >= 8) {
    const unsigned char* header = input.bytes + at;
    uint32_t length = static_cast<uint32_t>(header[0]) << 24 | header[1] << 16 | header[2] << 8 | header[3];
    if (length > input.size - at - 8 || input.size - at - 8 - length < 4) {
      krLog("Error: %s is cut short: a chunk of %u bytes runs past its end", input.path, length);
      return false;
    }
    if (memcmp(header + 4, "IEND", 4) == 0) return true;
    at += 12 + static_cast<size_t>(length);
  }
  return true;
}

static bool decode_png(PngInput* input, DecodedPng* out) {
  if (setjmp(png_jmpbuf(out->png))) return false;
  png_set_read_fn(out->png, input, on_read_data);
  png_set_sig_bytes(out->png, 8);
  input->at = 8;
  png_set_user_limits(out->png, kMaxImageSide, kMaxImageSide);
  png_read_info(out->png, out->info);

  png_set_filler(out->png, 0xFF, PNG_FILLER_AFTER);
  png_set_strip_16(out->png);
  png_set_packing(out->png);
  png_set_expand(out->png);
  png_set_gray_to_rgb(out->png);
  png_set_bgr(out->png);
  // Interlaced files decode whole through png_read_image, which otherwise
  // warns that it had to turn this on itself.
  png_set_interlace_handling(out->png);
  png_read_update_info(out->png, out->info);
  png_get_IHDR(out->png, out->info, &out->width, &out->height, &out->bit_depth,
               &out->color_type, nullptr, nullptr, nullptr);
  if (out->bit_depth != 8) return true;

  if (static_cast<unsigned long>(out->width) * out->height > kMaxImagePixels ||
      png_get_rowbytes(out->png, out->info) != out->width * 4ul) {
    krLog("Error: %s is too large to decode (%ux%u).", input->path, out->width, out->height);
    return false;
  }
  out->pixels = new (std::nothrow) uint32_t[out->width * out->height];
  out->rows = new (std::nothrow) png_bytep[out->height];
  if (!out->pixels || !out->rows) {
    krLog("Error: not enough memory to decode %s (%ux%u).", input->path, out->width, out->height);
    return false;
  }
  for (png_uint_32 row = 0; row < out->height; ++row) {
    out->rows[row] = reinterpret_cast<png_bytep>(out->pixels + (out->height - 1 - row) * out->width);
  }
  png_read_image(out->png, out->rows);
  png_read_end(out->png, out->info);
  return true;
}

// --- the box ---

// Reads one "<letter><int>" pair of the chunk text the way scanf's %d would,
// but refuses numbers that do not fit an int.
static bool parse_field(const char** text, char letter, int* value) {
  if (**text != letter) return false;
  const char* start = *text + 1;
  char* end = nullptr;
  errno = 0;
  long number = strtol(start, &end, 10);
  if (end == start || errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
  *value = static_cast<int>(number);
  *text = end;
  return true;
}

static bool parse_box(const char* text, KRImageBuffer* buffer) {
  return parse_field(&text, 'w', &buffer->width) && parse_field(&text, 'h', &buffer->height) &&
         parse_field(&text, 'l', &buffer->bb_left) && parse_field(&text, 'b', &buffer->bb_bottom) &&
         parse_field(&text, 'r', &buffer->bb_right) && parse_field(&text, 't', &buffer->bb_top);
}

static bool box_matches(const KRImageBuffer* b, png_uint_32 width, png_uint_32 height) {
  return 0 <= b->bb_left && b->bb_left <= b->bb_right && b->bb_right < b->width &&
         0 <= b->bb_bottom && b->bb_bottom <= b->bb_top && b->bb_top < b->height &&
         static_cast<long long>(b->bb_right) - b->bb_left + 1 == width &&
         static_cast<long long>(b->bb_top) - b->bb_bottom + 1 == height;
}

static const char* find_box_text(const DecodedPng& png) {
  png_textp texts = nullptr;
  int count = png_get_text(png.png, png.info, &texts, nullptr);
  for (int i = 0; i < count; ++i) {
    if (strcmp(texts[i].key, kBoxKey) == 0) return texts[i].text;
  }
  return nullptr;
}

// The smallest box around the visible pixels; the top-right pixel alone
// when nothing is visible.
static void find_visible_box(const DecodedPng& png, KRImageBuffer* buffer) {
  int width = static_cast<int>(png.width), height = static_cast<int>(png.height);
  int left = width, right = -1, bottom = height, top = -1;
  for (int row = 0; row < height; ++row) {
    const uint32_t* pixels = png.pixels + row * width;
    int first = 0;
    while (first < width && !krPixelVisible(pixels[first])) ++first;
    if (first == width) continue;
    int last = width - 1;
    while (!krPixelVisible(pixels[last])) --last;
    if (first < left) left = first;
    if (last > right) right = last;
    if (row < bottom) bottom = row;
    top = row;
  }
  if (right < 0) {
    left = right = width - 1;
    bottom = top = height - 1;
  }
  buffer->bb_left = left;
  buffer->bb_right = right;
  buffer->bb_bottom = bottom;
  buffer->bb_top = top;
}

static bool copy_box(DecodedPng* png, KRImageBuffer* buffer) {
  buffer->width = static_cast<int>(png->width);
  buffer->height = static_cast<int>(png->height);
  if (buffer->bb_width() == buffer->width && buffer->bb_height() == buffer->height) {
    buffer->bb_pixels.reset(png->pixels);
    png->pixels = nullptr;
    return true;
  }
  if (!buffer->allocate_pixels()) return false;
  int columns = buffer->bb_width();
  for (int r = 0; r < buffer->bb_height(); ++r) {
    memcpy(&buffer->bb_pixels[r * columns],
           png->pixels + (buffer->bb_bottom + r) * buffer->width + buffer->bb_left,
           columns * sizeof(uint32_t));
  }
  return true;
}

// Turns decoded pixels into a buffer; null, logged, when they cannot be one.
static KRImageBuffer* make_buffer(DecodedPng* png, const char* path, const char* name) {
  KRImageBuffer* buffer = new KRImageBuffer(name);
  buffer->scaling = krScalingFromPath(path);
  const char* box_text = find_box_text(*png);
  if (box_text) {
    if (!parse_box(box_text, buffer)) {
      krLog("Error: %s has an unreadable KRBB chunk \"%.80s\".", path, box_text);
      delete buffer;
      return nullptr;
    }
    if (!box_matches(buffer, png->width, png->height)) {
      krLog("Error: %s has a KRBB chunk \"%.80s\" that does not match its %ux%u pixels.", path,
            box_text, png->width, png->height);
      delete buffer;
      return nullptr;
    }
    buffer->bb_pixels.reset(png->pixels);
    png->pixels = nullptr;
    return buffer;
  }
  if (png->color_type & PNG_COLOR_MASK_ALPHA) {
    find_visible_box(*png, buffer);
  } else {
    buffer->bb_right = static_cast<int>(png->width) - 1;
    buffer->bb_top = static_cast<int>(png->height) - 1;
  }
  if (!copy_box(png, buffer)) {
    krLog("Error: not enough memory to trim %s.", path);
    delete buffer;
    return nullptr;
  }
  return buffer;
}

KRImageBuffer* krReadImage(const char* path, const char* name) {
  KRResource* resource = krOpenResource(path);
  if (!resource) {
    krLog("Error: Unable to open %s for reading: %s", path, strerror(errno));
    return nullptr;
  }
  int size = 0;
  auto* bytes = static_cast<unsigned char*>(krReadResourceAll(resource, &size));
  krCloseResource(resource);
  if (!bytes || size < 8) {
    free(bytes);
    krLog("Unable to read first 8 bytes of %s", path);
    return nullptr;
  }
  PngInput input = {path, bytes, static_cast<size_t>(size), 0, {}};
  if (png_sig_cmp(bytes, 0, 8) != 0) {
    free(bytes);
    krLog("%s has an invalid PNG signature", path);
    return nullptr;
  }
  if (!chunks_fit(input)) {
    free(bytes);
    return nullptr;
  }

  DecodedPng png;
  png.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, on_read_error, on_read_warning);
  if (png.png) png.info = png_create_info_struct(png.png);
  bool decoded = png.info && decode_png(&input, &png);
  free(bytes);
  if (!png.info) krLog("Error: not enough memory to decode %s.", path);

  KRImageBuffer* buffer = nullptr;
  if (decoded && png.bit_depth != 8) {
    krLog("Error: %s does not have bit depth 8 (in fact %d).", path, png.bit_depth);
  } else if (decoded) {
    buffer = make_buffer(&png, path, name);
    // A picture that reads despite damage (a bad checksum in a text chunk,
    // say) says so in one line.
    if (buffer && input.warnings[0]) krLog("libpng warning while reading %s: %s", path, input.warnings);
  }
  delete[] png.pixels;
  delete[] png.rows;
  png_destroy_read_struct(&png.png, &png.info, nullptr);
  return buffer;
}

// --- encoding ---

// Where the encoded bytes go: a file, or the end of a string.
struct PngOutput {
  const char* path;
  FILE* file;
  std::string* bytes;
};

static void on_write_error(png_structp png, png_const_charp message) {
  krLog("libpng error while writing %s: %s", static_cast<const char*>(png_get_error_ptr(png)),
        message);
  png_longjmp(png, 1);
}

static void on_write_warning(png_structp png, png_const_charp message) {
  krLog("libpng warning while writing %s: %s", static_cast<const char*>(png_get_error_ptr(png)),
        message);
}

static void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

static void flush_nothing(png_structp) {}

static bool encode_png(png_structp png, png_infop info, const PngOutput& output,
                       const KRImageBuffer* buffer, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (output.file) {
    png_init_io(png, output.file);
  } else {
    png_set_write_fn(png, output.bytes, append_bytes, flush_nothing);
  }
  png_set_IHDR(png, info, buffer->bb_width(), buffer->bb_height(), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  char box[128];
  snprintf(box, sizeof box, kBoxFormat, buffer->width, buffer->height, buffer->bb_left,
           buffer->bb_bottom, buffer->bb_right, buffer->bb_top);
  png_text text = {};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = const_cast<char*>(kBoxKey);
  text.text = box;
  text.text_length = strlen(box);
  png_set_text(png, info, &text, 1);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_BGR, nullptr);
  return true;
}

static bool write_png(const PngOutput& output, const KRImageBuffer* buffer) {
  int columns = buffer->bb_width(), count = buffer->bb_height();
  png_bytep* rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * count));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, const_cast<char*>(output.path),
                                            on_write_error, on_write_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (rows && info) {
    for (int i = 0; i < count; ++i) {
      rows[i] = reinterpret_cast<png_bytep>(&buffer->bb_pixels[(count - 1 - i) * columns]);
    }
    written = encode_png(png, info, output, buffer, rows);
  } else {
    krLog("Error: not enough memory to write %s.", output.path);
  }
  png_destroy_write_struct(&png, &info);
  free(rows);
  return written;
}

void krWriteImage(const char* path, const KRImageBuffer* buffer) {
  FILE* file = fopen(path, "wb");
  if (!file) {
    krLog("Error: Unable to open %s for writing: %s.", path, strerror(errno));
    return;
  }
  bool written = write_png({path, file, nullptr}, buffer);
  if (fclose(file) != 0 && written) {
    krLog("Error: could not finish writing %s: %s.", path, strerror(errno));
    written = false;
  }
  if (!written) remove(path);
}

bool krEncodeImage(const char* name, const KRImageBuffer* buffer, std::string* png) {
  return write_png({name, nullptr, png}, buffer);
}
