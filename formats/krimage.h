// Image buffers: decoded PNG pixels trimmed to their visible box, with the
// geometry of the untrimmed picture, and the choice of resolution variant.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Pixels are 0xAARRGGBB words, rows from the bottom, the layout textures are
// uploaded in. Only the box's pixels are stored.
class KRImageBuffer {
 public:
  explicit KRImageBuffer(const char* name);
  virtual ~KRImageBuffer();
  KRImageBuffer(const KRImageBuffer&) = delete;
  KRImageBuffer& operator=(const KRImageBuffer&) = delete;

  int bb_width() const { return bb_right - bb_left + 1; }
  int bb_height() const { return bb_top - bb_bottom + 1; }
  int num_bb_pixels() const { return bb_width() * bb_height(); }
  // Replaces the pixel array with num_bb_pixels() zero words; false when
  // the memory cannot be had.
  bool allocate_pixels();

  int width = 0;
  int height = 0;
  int bb_left = 0;
  int bb_top = 0;
  int bb_right = 0;
  int bb_bottom = 0;
  std::unique_ptr<uint32_t[]> bb_pixels;
  std::string name;
  bool is_glyph = false;
  uint32_t glyph_char = 0;  // a code point
  float scaling = 1;
};

inline bool krPixelVisible(uint32_t pixel) { return (pixel >> 24) != 0; }

// The file for an image name in the variant that suits a screen and design
// size best; free with delete[]. Never null: with no variant on disk it logs
// a warning and names the plain ".png" file.
char* krImagePathForScreen(const char* name, int screen_width, int screen_height,
                           float design_width, float design_height);
// name + suffix + ".png", or else + ".png_", under the resource prefix;
// null when neither exists. Free with delete[].
char* krFindImageFile(const char* name, const char* suffix);
// The variant factor a path names ("_2x." gives 2), 1 when it names none.
float krScalingFromPath(const char* path);

// Null, with the reason logged, when the file cannot be decoded.
KRImageBuffer* krReadImage(const char* path, const char* name);
// Writes the box as a PNG whose "KRBB" chunk remembers the untrimmed
// geometry, so reading it back gives the same buffer.
void krWriteImage(const char* path, const KRImageBuffer* buffer);
// The same PNG appended to png; name is for messages. False, with the
// reason logged, when it cannot be encoded.
bool krEncodeImage(const char* name, const KRImageBuffer* buffer, std::string* png);
// Overwrites the destination's pixels at column x, row y (from the bottom).
void krPasteImage(const KRImageBuffer* source, KRImageBuffer* destination, int x, int y);
// A width x height picture of transparent black; null if it cannot be allocated.
KRImageBuffer* krCreateEmptyImageBuffer(const char* name, int width, int height);
