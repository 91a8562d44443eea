// UTF-8 for text: decoding that never reads past the string and turns every
// malformed sequence into U+FFFD, and encoding back.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t kKRReplacementCharacter = 0xFFFD;

// The code point at *p, moving *p past it. A byte that cannot start a
// sequence, a sequence cut short, an overlong form, a surrogate or a value
// above U+10FFFF decodes as U+FFFD and moves past the bytes that were read
// as part of it (at least one). Requires *p < end.
uint32_t krNextCodePoint(const char** p, const char* end);

// Appends the UTF-8 form of a code point (U+FFFD for one that has none).
void krAppendUtf8(std::string* out, uint32_t code);
std::string krUtf8(uint32_t code);
