// SHA-1 digests (FIPS 180).
#pragma once

#include <cstddef>
#include <cstdint>

struct KRSHA1Digest {
  uint8_t bytes[20];

  // 40 lower-case hexadecimal digits; free with delete[].
  char* tostr() const;
  // Writes the digest to standard error as a C initialiser, "{{1,2,...,20}}".
  void print_c() const;
};

// Digest of a stream fed in pieces.
class KRSHA1 {
 public:
  KRSHA1();
  void update(const void* data, size_t length);
  void finish(KRSHA1Digest* result);

 private:
  void block(const uint8_t* chunk);
  uint32_t h_[5];
  uint8_t pending_[64];
  size_t pending_size_ = 0;
  uint64_t total_ = 0;
};

KRSHA1Digest* krSHA1(KRSHA1Digest* result, const void* data, size_t length);
