// Audio costs on the step path: the update with many playing tracks, and a
// one-shot from request to release once the pool is warm (it must generate
// no source). Also the load of a short Ogg file and the decode of a long one. The device is OpenAL
// Soft's null output under the benchmark display.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <lua.hpp>

#include "audio/kraudio.h"
#include "audio/krsample.h"
#include "audio/krtrack.h"
#include "base/krresource.h"
#include "base/krutil.h"
#include "formats/krsoundfile.h"
#include "support/bench_lua.h"
#include "tests/unit/support/ogg_tone.h"

namespace {

std::string le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A mono 16-bit tone at 22050 Hz.
std::string tone_wav(int frames) {
  std::string data;
  for (int i = 0; i < frames; ++i) {
    auto v = static_cast<int16_t>(10000 * std::sin(i * 0.1));
    data += le(static_cast<uint16_t>(v), 2);
  }
  std::string fmt = le(1, 2) + le(1, 2) + le(22050, 4) + le(44100, 4) + le(2, 2) + le(16, 2);
  std::string body = "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "data" + le(data.size(), 4) + data;
  return "RIFF" + le(body.size(), 4) + body;
}

// A game directory of sounds and the device open over it.
class AudioDevice {
 public:
  AudioDevice() {
    char pattern[] = "/tmp/karvel-bench-audio.XXXXXX";
    dir_ = mkdtemp(pattern);
    krSetResourcePrefix(dir_.c_str());
    std::ofstream(dir_ + "/tone.wav", std::ios::binary) << tone_wav(22050 * 30);
    std::ofstream(dir_ + "/blip.wav", std::ios::binary) << tone_wav(64);
    krAudioInit();
  }
  ~AudioDevice() {
    krAudioTeardown();
    krSetResourcePrefix("");
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// The device and a Lua state with the engine's classes and functions; the
// state closes first, as the runtime tears them down.
class AudioBench : public AudioDevice, public BenchLuaState {};

// The update of one step with n tracks playing a long sample in an active
// layer: nothing to apply, so no OpenAL call.
void BM_AudioUpdatePlayingTracks(benchmark::State& state) {
  AudioBench bench;
  bench.run("s = kr.LoadSamples{'tone'}; layer = kr.Layer(); layer:Activate()\n"
            "for i = 1, " + std::to_string(state.range(0)) + " do\n"
            "  local t = kr.Track(); kr.QueueSampleInTrack(t, s.tone); kr.InsertLayerFront(layer, t); kr.PlayTrack(t)\n"
            "end");
  krAudioGC();
  for (auto _ : state) krAudioGC();
  state.counters["sources"] = static_cast<double>(krAudioSources().size());
}
BENCHMARK(BM_AudioUpdatePlayingTracks)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

// The same with n one-shots of the long sample: each asks OpenAL whether it
// still plays.
void BM_AudioUpdatePlayingOneShots(benchmark::State& state) {
  AudioBench bench;
  bench.run("s = kr.LoadSamples{'tone'}\n"
            "for i = 1, " + std::to_string(state.range(0)) + " do kr.PlaySampleOnce(s.tone) end");
  krAudioGC();
  for (auto _ : state) krAudioGC();
  state.counters["sources"] = static_cast<double>(krAudioSources().size());
}
BENCHMARK(BM_AudioUpdatePlayingOneShots)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

// kr.PlaySampleOnce through the script function, the update that starts it,
// and the update that returns it to the pool once it has stopped (stopped
// here directly, so the run does not wait for the mixer).
void BM_OneShotRequestToRelease(benchmark::State& state) {
  AudioBench bench;
  bench.run("s = kr.LoadSamples{'blip'}");
  lua_getglobal(bench.L, "kr");
  lua_getfield(bench.L, -1, "PlaySampleOnce");
  lua_getglobal(bench.L, "s");
  lua_getfield(bench.L, -1, "blip");
  const int play = 2, sample = 4;
  for (auto _ : state) {
    lua_pushvalue(bench.L, play);
    lua_pushvalue(bench.L, sample);
    lua_call(bench.L, 1, 0);
    krAudioGC();
    alSourceStop(krAudioSources()[0]->id);
    krAudioGC();
  }
  state.counters["sources"] = static_cast<double>(krAudioSources().size());
}
BENCHMARK(BM_OneShotRequestToRelease)->Unit(benchmark::kMicrosecond);

// Reading and decoding the half-second stereo Ogg file of the script tests
// into a buffer.
void BM_LoadOggSample(benchmark::State& state) {
  AudioBench bench;
  std::string here = __FILE__;
  std::ifstream in(here.substr(0, here.rfind('/')) + "/../../tests/script/audio/stereo.ogg", std::ios::binary);
  std::string ogg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(bench.dir() + "/music.ogg", std::ios::binary) << ogg;
  for (auto _ : state) {
    bench.run("kr.LoadSamples{'music'}");
    lua_gc(bench.L, LUA_GCCOLLECT, 0);
    krAudioGC();
  }
  state.counters["ogg_bytes"] = static_cast<double>(ogg.size());
}
BENCHMARK(BM_LoadOggSample)->Unit(benchmark::kMicrosecond);

// Decoding a 30-second 44.1 kHz stereo Ogg file whole into 16-bit samples,
// file reading included, without OpenAL: the decoder's own speed.
// "realtime" is seconds of sound decoded per second of CPU.
void BM_DecodeLongOgg(benchmark::State& state) {
  const double seconds = 30;
  char pattern[] = "/tmp/karvel-bench-ogg.XXXXXX";
  std::string dir = mkdtemp(pattern);
  std::string path = dir + "/long.ogg";
  std::string ogg = ogg_tone::encode(seconds, 44100);
  std::ofstream(path, std::ios::binary) << ogg;
  for (auto _ : state) {
    KRSoundData data;
    if (!krReadSoundFile(path.c_str(), &data)) krAbort();
    benchmark::DoNotOptimize(data.bytes);
  }
  state.counters["ogg_bytes"] = static_cast<double>(ogg.size());
  state.counters["realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
  std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_DecodeLongOgg)->Unit(benchmark::kMillisecond);

}  // namespace
