// A fixture over the real OpenAL device (OpenAL Soft's null output on the
// test display): the device is opened before the Lua state and torn down
// after it, as the runtime does, over a game directory of generated sounds.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include <AL/al.h>

#include "audio/kraudio.h"
#include "audio/krsample.h"
#include "audio/krtrack.h"
#include "base/krresource.h"
#include "support/log_capture.h"
#include "support/lua_state.h"
#include "support/temp_dir.h"
#include "wav_fixture.h"

// The committed Ogg Vorbis fixtures of the audio game directory.
inline std::string audio_fixture(const std::string& name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../../script/audio/" + name;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Polls until the condition holds; false when the time runs out first.
// Playback advances in real time on OpenAL's own mixing thread.
inline bool wait_until(const std::function<bool()>& condition, double seconds = 5.0) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline ALint source_state(ALuint id) {
  ALint state = 0;
  alGetSourcei(id, AL_SOURCE_STATE, &state);
  return state;
}

inline ALint source_int(ALuint id, ALenum property) {
  ALint value = 0;
  alGetSourcei(id, property, &value);
  return value;
}

inline float source_float(ALuint id, ALenum property) {
  ALfloat value = 0;
  alGetSourcef(id, property, &value);
  return value;
}

class AudioDevice {
 public:
  AudioDevice() { krAudioInit(); }
  ~AudioDevice() { krAudioTeardown(); }
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;
};

class AudioTest : public testing::Test {
 protected:
  AudioTest() { krSetResourcePrefix(dir.path().c_str()); }
  ~AudioTest() override { krSetResourcePrefix(""); }

  void write(const std::string& file, const std::string& bytes) { dir.write(file, bytes); }
  void copy_fixture(const std::string& file) { write(file, read_file(audio_fixture(file))); }

  // Loads the names into the global table samples.
  void load(const std::string& names) { ASSERT_EQ(lua.run("samples = kr.LoadSamples{" + names + "}"), ""); }

  KRAudioSample* sample(const std::string& expression) { return lua.object<KRAudioSample>(expression); }
  KRTrack* track(const std::string& expression) { return lua.object<KRTrack>(expression); }

  int num_available() const {
    int n = 0;
    for (const KRAudioSource* source : krAudioSources()) n += source->available;
    return n;
  }

  TempDir dir;
  AudioDevice device;
  LuaState lua;
};
