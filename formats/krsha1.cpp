/*
 * Computes SHA-1 over input that may arrive in pieces of any size. update passes 64-byte chunks to
 * block, which folds them into h_, and holds back a remainder of at most 63 bytes in pending_.
 * finish sends the padding through update as if it were more data, then writes h_ out. That
 * padding stays mixed into the state, so an object gives one digest; krSHA1 uses a fresh one per
 * call.
 */
#include "formats/krsha1.h"

#include <cstdio>
#include <cstring>

// n must be 1 to 31, since shifting by 32 is undefined; the rounds use 1, 5 and 30.
static inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Assembling the word byte by byte makes the result independent of the host's byte order and of
// p's alignment.
static inline uint32_t load_be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

KRSHA1::KRSHA1() : h_{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u} {}

// One round of the compression; the schedule is a ring of 16 words. The
// rounds are unrolled so that the ring indices become constants.
#define KR_SHA1_ROUND(i, f, k)                                                      \
  do {                                                                              \
    uint32_t& word = w[(i) & 15];                                                   \
    if ((i) >= 16) {                                                                \
      word = rotl(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ word, 1); \
    }                                                                               \
    uint32_t t = rotl(a, 5) + (f) + e + (k) + word;                                 \
    e = d;                                                                          \
    d = c;                                                                          \
    c = rotl(b, 30);                                                                \
    b = a;                                                                          \
    a = t;                                                                          \
  } while (0)

void KRSHA1::block(const uint8_t* chunk) {
  // Round i needs only words i-3, i-8, i-14 and i-16, so sixteen slots suffice: round 16 mixes
  // slots 13, 8, 2 and 0, then overwrites slot 0.
  uint32_t w[16];
  for (int i = 0; i < 16; ++i) w[i] = load_be32(chunk + 4 * i);
  uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
#pragma GCC unroll 20
  // Takes each bit from c where b has a 1 and from d where it has a 0.
  for (int i = 0; i < 20; ++i) KR_SHA1_ROUND(i, d ^ (b & (c ^ d)), 0x5A827999u);
#pragma GCC unroll 20
  for (int i = 20; i < 40; ++i) KR_SHA1_ROUND(i, b ^ c ^ d, 0x6ED9EBA1u);
#pragma GCC unroll 20
  // Each bit is the majority of b, c and d.
  for (int i = 40; i < 60; ++i) KR_SHA1_ROUND(i, (b & c) | (d & (b | c)), 0x8F1BBCDCu);
#pragma GCC unroll 20
  for (int i = 60; i < 80; ++i) KR_SHA1_ROUND(i, b ^ c ^ d, 0xCA62C1D6u);
  h_[0] += a;
  h_[1] += b;
  h_[2] += c;
  h_[3] += d;
  h_[4] += e;
}

#undef KR_SHA1_ROUND

void KRSHA1::update(const void* data, size_t length) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  total_ += length;
  if (pending_size_ > 0) {
    // With 60 bytes held and 10 arriving, take is 4; the other 6 end up in pending_ below.
    size_t take = 64 - pending_size_ < length ? 64 - pending_size_ : length;
    memcpy(pending_ + pending_size_, in, take);
    pending_size_ += take;
    in += take;
    length -= take;
    if (pending_size_ < 64) return;
    block(pending_);
    pending_size_ = 0;
  }
  for (; length >= 64; in += 64, length -= 64) block(in);
  memcpy(pending_, in, length);
  pending_size_ = length;
}

void KRSHA1::finish(KRSHA1Digest* result) {
  // Must be read before the update below, which adds the padding's length to total_.
  uint64_t bits = total_ * 8;
  uint8_t padding[72] = {0x80};
  // The padding must end on a chunk boundary with 8 bytes for the length: 3 held bytes give pad 53
  // (3+53+8=64), while 56 give 64 (56+64+8=128), the most padding has to hold.
  size_t pad = (pending_size_ < 56 ? 56 : 120) - pending_size_;
  for (int i = 0; i < 8; ++i) padding[pad + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  update(padding, pad + 8);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j) result->bytes[4 * i + j] = static_cast<uint8_t>(h_[i] >> (24 - 8 * j));
  }
}

KRSHA1Digest* krSHA1(KRSHA1Digest* result, const void* data, size_t length) {
  KRSHA1 sha;
  sha.update(data, length);
  sha.finish(result);
  return result;
}

char* KRSHA1Digest::tostr() const {
  char* text = new char[41];
  // Each call's terminator is overwritten by the next pair of digits; the last lands at index 40.
  for (int i = 0; i < 20; ++i) snprintf(text + 2 * i, 3, "%02x", bytes[i]);
  return text;
}

void KRSHA1Digest::print_c() const {
  fputs("{{", stderr);
  for (int i = 0; i < 19; ++i) fprintf(stderr, "%u,", bytes[i]);
  fprintf(stderr, "%d}}\n", bytes[19]);
}
