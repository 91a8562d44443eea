// The script integrity check and the token derived from it.
#pragma once

#include <string_view>

#include "formats/krsha1.h"

// One digest over the texts of the named modules (name.lua in the game
// directory), in order; each text read is also put in the module cache, so
// the code that runs is the code that was hashed.
KRSHA1Digest* krSHA1LuaModules(KRSHA1Digest* result, const char* const* names, int count);

// Digests the modules of a null-terminated list and updates the secret:
// a match increases its first integer, a mismatch clears all eight.
void krVerifyModules(const char* const* names, const KRSHA1Digest& expected);
// The check over the built-in list; run by every runtime set-up.
void krDoVerify();

// SHA-1 of the text's bytes (zero bytes included) followed by the secret as
// "{a,b,c,d,e,f,g,h}", as 40 hexadecimal digits; free with delete[].
char* krSecret(std::string_view text);
