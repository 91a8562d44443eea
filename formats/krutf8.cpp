/*
 * Converts between UTF-8 bytes and code points. Decoding picks the length and the allowed range of
 * the second byte from the lead byte, then adds six bits per continuation byte. Encoding picks the
 * length from the size of the code point, and both directions use U+FFFD for what has no valid
 * form.
 */
#include "formats/krutf8.h"

static bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

uint32_t krNextCodePoint(const char** p, const char* end) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(*p);
  const unsigned char* stop = reinterpret_cast<const unsigned char*>(end);
  unsigned char lead = *s++;
  *p = reinterpret_cast<const char*>(s);
  if (lead < 0x80) return lead;
  int length;
  uint32_t code;
  // The smallest value each length may encode, and what the second byte may
  // be, rule out overlong forms and surrogates before reading further.
  unsigned char low = 0x80, high = 0xBF;
  // C0 and C1 are left out because they could only encode values below 0x80, which take one byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kKRReplacementCharacter;
  }
  for (int i = 1; i < length; ++i) {
    // The offending byte is not consumed, so the next call starts on it: E2 82 41 gives U+FFFD,
    // then "A".
    if (s >= stop || !continuation(*s) || (i == 1 && (*s < low || *s > high))) {
      return kKRReplacementCharacter;
    }
    // For E2 82 AC, code goes from 0x2 to 0x82 to 0x20AC.
    code = code << 6 | (*s++ & 0x3F);
    *p = reinterpret_cast<const char*>(s);
  }
  return code;
}

void krAppendUtf8(std::string* out, uint32_t code) {
  // Replaced before the length is chosen, so the substitute is written as an ordinary three-byte
  // character.
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = kKRReplacementCharacter;
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | code >> 6));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | code >> 12));
    out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | code >> 18));
    out->push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string krUtf8(uint32_t code) {
  std::string out;
  krAppendUtf8(&out, code);
  return out;
}
