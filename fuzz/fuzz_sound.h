// WAV and Ogg files as kr.LoadSamples reads them; the extension picks the
// reader.
#pragma once

#include "formats/krsoundfile.h"
#include "fuzz/krfuzz.h"

inline int krFuzzSoundFile(const char* name, const uint8_t* data, size_t size) {
  std::string path = krFuzzWriteFile(name, data, size);
  KRSoundData sound;
  if (krReadSoundFile(path.c_str(), &sound)) {
    krFuzzRequire(sound.size >= 0 && (sound.size == 0 || sound.bytes), "decoded samples have their bytes");
  }
  return 0;
}
