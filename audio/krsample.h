// Samples: whole sounds decoded into one OpenAL buffer each, played once
// through pooled sources. Scripts get them only from kr.LoadSamples. Their
// shape is kept from the file, so it reads the same without a device.
#pragma once

#include <string>

#include <AL/al.h>
#include <lua.hpp>

#include "audio/kraudio.h"
#include "binding/krobject.h"
#include "formats/krsoundfile.h"

class KRAudioSample : public KRObject {
 public:
  KRAudioSample() = default;
  // buffer_name is 0 without a device.
  KRAudioSample(ALuint buffer_name, const char* sample_name, const KRSoundData& data);
  // The buffer is deleted by a later audio update: a source may still play it.
  ~KRAudioSample() override;

  // Plays the whole sample once on a source of its own, from the next audio
  // update on, and returns that source; null, playing nothing, without a
  // device.
  KRAudioSource* play(float pitch, float gain, float pan);

  int bytes() const;
  int bits_per_data_point() const;
  int channels() const;
  int data_points_per_sec() const;
  // Frames, not single channel values.
  int num_data_points() const;
  double length() const;

  ALuint buffer = 0;
  std::string name;

 private:
  int size_ = 0;
  int frequency_ = 0;
  int channels_ = 0;
  int bits_ = 0;
};
KR_DECLARE_CLASS(KRAudioSample);

// Decodes the file at path into a new sample, pushed onto the stack; null,
// with nothing pushed and one line logged, when it cannot be read (or, with
// a device, OpenAL refuses it).
KRAudioSample* krReadAudioSample(lua_State* L, const char* path, const char* name);
