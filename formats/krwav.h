// Reading a WAV file into samples for an OpenAL buffer.
#pragma once

#include "base/krresource.h"
#include "formats/krsoundfile.h"

// Mono or stereo; 8- or 16-bit integer PCM as it is, 24- and 32-bit integer
// PCM and 32-bit float turned into 16-bit samples; a plain, extended or
// WAVE_FORMAT_EXTENSIBLE fmt chunk (16 bytes or more); any other chunks
// before, between and after fmt and data; a trailing part of a frame
// dropped. Reads the open resource from its start to its end; logs one line
// naming path and returns false otherwise.
bool krReadWav(KRResource* resource, const char* path, KRSoundData* out);
