// Samples, their loading into buffers and one-shot playback; the kr
// functions that load, play and measure them.
#include "audio/krsample.h"

#include "audio/kralcheck.h"
#include "audio/kraudio.h"
#include "audio/krsoundfile.h"
#include "binding/krfunctions.h"
#include "host/krresource.h"
#include "host/krutil.h"

static int sample_new(lua_State*) {
  krLog("Don't create a sample directly. Use kr.LoadSamples instead.");
  krAbort();
}

KR_CLASS(KRAudioSample, "kr.Sample", "kr.Object", KR_METHOD(new, sample_new));

KRAudioSample::~KRAudioSample() {
  if (buffer) krAudioDeleteBufferLater(buffer);
}

void KRAudioSample::play(float pitch, float gain) {
  KRAudioSource* source = aquire_source(true);
  alSourceQueueBuffers(source->id, 1, &buffer);
  KR_AL_CHECK();
  alSourcef(source->id, AL_PITCH, pitch);
  KR_AL_CHECK();
  source->gain = gain;
  alSourcef(source->id, AL_GAIN, gain);
  KR_AL_CHECK();
  source->requested_state = AL_PLAYING;
}

static int buffer_property(ALuint buffer, ALenum property) {
  ALint value = 0;
  alGetBufferi(buffer, property, &value);
  KR_AL_CHECK();
  return value;
}

int KRAudioSample::bytes() const { return buffer_property(buffer, AL_SIZE); }
int KRAudioSample::bitsPerDataPoint() const { return buffer_property(buffer, AL_BITS); }
int KRAudioSample::channels() const { return buffer_property(buffer, AL_CHANNELS); }
int KRAudioSample::dataPointsPerSec() const { return buffer_property(buffer, AL_FREQUENCY); }

// A buffer OpenAL no longer answers for reads as empty rather than dividing
// by zero.
int KRAudioSample::numDataPoints() const {
  int frame_bytes = bitsPerDataPoint() / 8 * channels();
  return frame_bytes > 0 ? bytes() / frame_bytes : 0;
}

double KRAudioSample::length() const {
  int rate = dataPointsPerSec();
  return rate > 0 ? static_cast<double>(numDataPoints()) / rate : 0.0;
}

KRAudioSample* krReadAudioSample(lua_State* L, const char* path, const char* name) {
  KRSoundData data;
  if (!krReadSoundFile(path, &data)) return nullptr;
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, data.format, data.bytes, data.size, data.frequency);
  ALenum error = alGetError();
  if (error != AL_NO_ERROR) {
    krLog("alBufferData returned error %x", error);
    alDeleteBuffers(1, &buffer);
    alGetError();
    return nullptr;
  }
  return krLuaPushNew<KRAudioSample>(L, buffer, name);
}

// --- kr functions ---

// The Ogg file of a name wins over its WAV file.
static char* sample_path(const char* name) {
  char* path = krResourcePath(name, ".ogg");
  if (krResourceExists(path)) return path;
  delete[] path;
  return krResourcePath(name, ".wav");
}

KR_FUNCTION(59, LoadSamples) {
  krLuaCheckNArgs(L, 1);
  lua_settop(L, 1);
  lua_newtable(L);
  const int result = 2, entry = 3;
  for (int i = 1;; ++i) {
    lua_pushinteger(L, i);
    lua_gettable(L, 1);
    int type = lua_type(L, entry);
    if (type == LUA_TNIL) break;
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return luaL_error(L, "Expecting an array of strings.");
    const char* name = lua_tostring(L, entry);
    char* path = sample_path(name);
    KRAudioSample* sample = krReadAudioSample(L, path, name);
    delete[] path;
    if (sample) {
      lua_pushvalue(L, entry);
      lua_insert(L, -2);
      lua_rawset(L, result);
    }
    lua_settop(L, result);
  }
  lua_settop(L, result);
  return 1;
}

KR_FUNCTION(60, PlaySampleOnce) {
  krLuaCheckNArgs(L, 1);
  KRAudioSample* sample = kr_expect_KRAudioSample(L, 1);
  float pitch = static_cast<float>(luaL_optnumber(L, 2, 1.0));
  float gain = static_cast<float>(luaL_optnumber(L, 3, 1.0));
  sample->play(pitch, gain);
  return 0;
}

KR_FUNCTION(71, SampleNumDataPoints) {
  krLuaCheckNArgs(L, 1);
  lua_pushinteger(L, kr_expect_KRAudioSample(L, 1)->numDataPoints());
  return 1;
}

KR_FUNCTION(72, SampleFrequency) {
  krLuaCheckNArgs(L, 1);
  lua_pushinteger(L, kr_expect_KRAudioSample(L, 1)->dataPointsPerSec());
  return 1;
}

KR_FUNCTION(73, SampleLength) {
  krLuaCheckNArgs(L, 1);
  lua_pushnumber(L, kr_expect_KRAudioSample(L, 1)->length());
  return 1;
}
