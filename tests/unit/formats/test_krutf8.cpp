/*
 * Checks krNextCodePoint and krUtf8 against byte tables and against each other. decode() runs a
 * string through krNextCodePoint up to its end, and expects each call to move forward without
 * passing it. Malformed bytes must turn into replacement characters while the rest still decodes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/krutf8.h"

namespace {

std::vector<uint32_t> decode(const std::string& s) {
  std::vector<uint32_t> codes;
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    const char* before = p;
    codes.push_back(krNextCodePoint(&p, end));
    EXPECT_GT(p, before);
    EXPECT_LE(p, end);
  }
  return codes;
}

const uint32_t R = kKRReplacementCharacter;

}  // namespace

// A sequence cut short costs one replacement in all, impossible forms one for each byte: E2 86 at
// the end gives one, the surrogate ED A0 80 gives three.
TEST(Utf8, DecodesEachLengthAndReplacesWhatIsMalformed) {
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<uint32_t> codes;
  } cases[] = {
      {"ASCII", "Ab 1", {'A', 'b', ' ', '1'}},
      {"two, three and four bytes", "\xC3\xA9\xE2\x86\x92\xF0\x9F\x98\x80", {0xE9, 0x2192, 0x1F600}},
      {"a stray continuation byte", "a\x80" "b", {'a', R, 'b'}},
      {"a lead byte cut short by the end", "a\xE2\x86", {'a', R}},
      {"a lead byte cut short by ASCII", "\xE2" "A", {R, 'A'}},
      {"overlong forms", "\xC0\xAF\xE0\x80\xAF", {R, R, R, R, R}},
      {"a surrogate", "\xED\xA0\x80", {R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"bytes that never start a sequence", "\xFF\xFE", {R, R}},
      {"a NUL byte is a character", std::string("a\0b", 3), {'a', 0, 'b'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(decode(c.bytes), c.codes);
  }
}

TEST(Utf8, EncodesWhatItDecodes) {
  // The list covers both sides of a change in length: 0x7FF takes two bytes and 0x800 three.
  for (uint32_t code : {0x41u, 0xE9u, 0x7FFu, 0x800u, 0x2192u, 0xFFFDu, 0x10000u, 0x10FFFFu}) {
    std::string bytes = krUtf8(code);
    EXPECT_EQ(decode(bytes), std::vector<uint32_t>{code}) << code;
  }
  EXPECT_EQ(krUtf8(0xD800), krUtf8(R));
  EXPECT_EQ(krUtf8(0x110000), krUtf8(R));
}
