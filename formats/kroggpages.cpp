#include "formats/kroggpages.h"

#include <cstdint>
#include <cstring>

namespace {

const int kHeaderSize = 27;  // up to the segment table
const int kChecksumAt = 22;

// The Ogg checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, no
// initial or final inversion.
struct ChecksumTable {
  uint32_t entries[256];
  ChecksumTable() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      entries[i] = r;
    }
  }
};

uint32_t page_checksum(const unsigned char* page, int size) {
  static const ChecksumTable table;
  uint32_t crc = 0;
  for (int i = 0; i < size; ++i) {
    // The checksum field itself counts as zeros.
    unsigned char byte = (i >= kChecksumAt && i < kChecksumAt + 4) ? 0 : page[i];
    crc = (crc << 8) ^ table.entries[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

// The size of the complete, intact page at data, or 0.
int page_size(const unsigned char* data, int left) {
  if (left < kHeaderSize || memcmp(data, "OggS", 4) != 0 || data[4] != 0) return 0;
  int segments = data[26];
  if (left < kHeaderSize + segments) return 0;
  int size = kHeaderSize + segments;
  for (int i = 0; i < segments; ++i) size += data[kHeaderSize + i];
  if (size > left) return 0;
  uint32_t stored = data[22] | data[23] << 8 | data[24] << 16 | static_cast<uint32_t>(data[25]) << 24;
  return page_checksum(data, size) == stored ? size : 0;
}

}  // namespace

int krOggPagesLength(const unsigned char* data, int size) {
  int at = 0;
  while (at < size) {
    int page = page_size(data + at, size - at);
    if (page == 0) break;
    at += page;
  }
  if (at == 0) return 0;
  // Past the pages there may be a tag, but no part of a page.
  bool page_follows = memmem(data + at, static_cast<size_t>(size - at), "OggS", 4) != nullptr;
  return page_follows ? 0 : at;
}
