// Decoding a whole Ogg Vorbis file held in memory into 16-bit samples with
// Xiph's libvorbisfile.
#pragma once

#include <cstddef>

#include "formats/krsoundfile.h"

// Mono or stereo only, every chained stream of the same shape, at most
// kKRMaxDecodedSampleBytes once decoded (checked before anything is
// allocated). Logs one line naming path and returns false otherwise.
bool krDecodeVorbis(const unsigned char* file, size_t size, const char* path, KRSoundData* out);
