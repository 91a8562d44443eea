// Ogg files as kr.LoadSamples reads them: each input as it is, then with
// the checksum of every page it frames made right. Mutations seldom keep a
// checksum, so without the second read the Vorbis decoder, and the header
// check before it, would hardly ever see them.
#include <vector>

#include <ogg/ogg.h>

#include "fuzz/fuzz_sound.h"

namespace {

void set_page_checksums(std::vector<uint8_t>* file) {
  const size_t kHeaderSize = 27;
  for (size_t at = 0; file->size() - at >= kHeaderSize;) {
    uint8_t* header = file->data() + at;
    size_t header_size = kHeaderSize + header[26];
    if (header_size > file->size() - at) return;
    size_t body_size = 0;
    for (size_t i = 0; i < header[26]; ++i) body_size += header[kHeaderSize + i];
    if (body_size > file->size() - at - header_size) return;
    ogg_page page = {header, static_cast<long>(header_size), header + header_size, static_cast<long>(body_size)};
    ogg_page_checksum_set(&page);
    at += header_size + body_size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  krFuzzSoundFile("input.ogg", data, size);
  std::vector<uint8_t> checked(data, data + size);
  set_page_checksums(&checked);
  return krFuzzSoundFile("input.ogg", checked.data(), checked.size());
}
