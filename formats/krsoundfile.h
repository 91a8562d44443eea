// Reading WAV and Ogg Vorbis files from the game directory into PCM data
// ready for an OpenAL buffer. Every failure is one log line.
#pragma once

#include <cstdlib>

// The values are OpenAL's AL_FORMAT_* ones, which audio/ hands straight to
// alBufferData (it checks that they match).
enum KRSoundFormat {
  KR_SOUND_MONO8 = 0x1100,
  KR_SOUND_MONO16 = 0x1101,
  KR_SOUND_STEREO8 = 0x1102,
  KR_SOUND_STEREO16 = 0x1103,
};

struct KRSoundData {
  KRSoundData() = default;
  KRSoundData(const KRSoundData&) = delete;
  KRSoundData& operator=(const KRSoundData&) = delete;
  ~KRSoundData() { free(bytes); }

  KRSoundFormat format{};  // none until a read succeeds
  int frequency = 0;
  void* bytes = nullptr;  // malloc'ed
  int size = 0;
};

// The most one decoded Ogg sample may hold: 256 MiB, about 25 minutes of
// 44.1 kHz stereo. A file is refused before decoding when its own length
// says it would decode to more.
constexpr int kKRMaxDecodedSampleBytes = 256 << 20;

// Chooses the reader by the path's extension (".wav" or ".ogg", exactly).
bool krReadSoundFile(const char* path, KRSoundData* out);
