// PNG files as kr.LoadImages reads them, "KRBB" chunk included, and the
// font cutting that runs on a decoded font image: each input as it is, then
// with the checksum of every chunk it frames made right. Mutations seldom
// keep a checksum, so without the second read libpng would refuse nearly
// all of them at the first chunk.
#include <vector>

#include <zlib.h>

#include "formats/krimage.h"
#include "formats/krtext.h"
#include "fuzz/krfuzz.h"

namespace {

void read_png(const uint8_t* data, size_t size) {
  std::string path = krFuzzWriteFile("input.png", data, size);
  KRImageBuffer* buffer = krReadImage(path.c_str(), "fuzz");
  if (buffer) {
    krFuzzRequire(buffer->bb_left >= 0 && buffer->bb_right < buffer->width && buffer->bb_bottom >= 0 &&
                      buffer->bb_top < buffer->height && buffer->num_bb_pixels() > 0,
                  "a decoded box lies inside its picture");
    krImageBufferToGlyphs(buffer, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "fuzz input");
  }
  delete buffer;
}

// After the 8-byte signature: length, type, data, then the CRC-32 of the
// type and data, big-endian.
void set_chunk_checksums(std::vector<uint8_t>* file) {
  for (size_t at = 8; file->size() >= at + 12;) {
    uint8_t* chunk = file->data() + at;
    size_t length = static_cast<size_t>(chunk[0]) << 24 | chunk[1] << 16 | chunk[2] << 8 | chunk[3];
    if (length > file->size() - at - 12) return;
    uLong crc = crc32(crc32(0L, Z_NULL, 0), chunk + 4, static_cast<uInt>(length + 4));
    uint8_t* stored = chunk + 8 + length;
    for (int i = 0; i < 4; ++i) stored[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  read_png(data, size);
  std::vector<uint8_t> checked(data, data + size);
  set_chunk_checksums(&checked);
  read_png(checked.data(), checked.size());
  return 0;
}
