// The build settings of the script integrity check.
#pragma once

#include <cstdint>

#include "formats/krsha1.h"

// Module names without ".lua", ended by a null entry.
extern const char* const kr_verified_modules[];
extern const KRSHA1Digest kr_verified_digest;
extern const int32_t kr_build_secret[8];
