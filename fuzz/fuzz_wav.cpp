/*
 * Runs the shared sound-file check on the input under a .wav name.
 */
#include "fuzz/fuzz_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return krFuzzSoundFile("input.wav", data, size);
}
