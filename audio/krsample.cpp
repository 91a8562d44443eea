// Samples, their loading into buffers and one-shot playback; the kr
// functions that load, play and measure them.
#include "audio/krsample.h"

#include "audio/kralcheck.h"
#include "audio/kraudio.h"
#include "audio/krsound.h"
#include "base/krresource.h"
#include "base/krutil.h"
#include "binding/krargs.h"
#include "binding/krfunctions.h"

// Kept as a method so that a script calling it gets a message naming the loader, not a bare
// missing-method error.
static int sample_new(lua_State* L) { return luaL_error(L, "Don't create a sample directly. Use kr.LoadSamples instead."); }

KR_CLASS(KRAudioSample, "kr.Sample", "kr.Object", KR_METHOD(new, sample_new));

// make_buffer hands data.format to alBufferData unconverted, and the two helpers below compare it
// with OpenAL's constants, so the values have to be equal.
static_assert(KR_SOUND_MONO8 == AL_FORMAT_MONO8 && KR_SOUND_MONO16 == AL_FORMAT_MONO16 &&
                  KR_SOUND_STEREO8 == AL_FORMAT_STEREO8 && KR_SOUND_STEREO16 == AL_FORMAT_STEREO16,
              "decoded sounds name their layout by OpenAL's format values");

static bool is_stereo(ALenum format) { return format == AL_FORMAT_STEREO8 || format == AL_FORMAT_STEREO16; }
static bool is_16_bit(ALenum format) { return format == AL_FORMAT_MONO16 || format == AL_FORMAT_STEREO16; }

// Keeps the size and layout of data but none of its bytes. 16-bit stereo, for instance, is stored
// as 2 channels and 16 bits, from which the frame size is worked out later.
KRAudioSample::KRAudioSample(ALuint buffer_name, const char* sample_name, const KRSoundData& data)
    : buffer(buffer_name),
      name(sample_name),
      size_(data.size),
      frequency_(data.frequency),
      channels_(is_stereo(data.format) ? 2 : 1),
      bits_(is_16_bit(data.format) ? 16 : 8) {}

KRAudioSample::~KRAudioSample() {
  if (buffer) krAudioDeleteBufferLater(buffer);
}

KRAudioSource* KRAudioSample::play(float pitch, float gain, float pan) {
  if (!krAudioAvailable()) return nullptr;
  KRAudioSource* source = krAcquireAudioSource(true);
  alSourceQueueBuffers(source->id, 1, &buffer);
  KR_AL_CHECK();
  krSourceSetPitch(source, pitch);
  krSourceSetGain(source, gain);
  // A released source has its defaults back, so a pan of 0 is already in place.
  if (pan != 0) krSourceSetPan(source, pan);
  // Only a request, which krAudioGC applies. It counts as done from now on, so the new handle
  // already reads as playing.
  source->requested_state = AL_PLAYING;
  return source;
}

int KRAudioSample::bytes() const { return size_; }
int KRAudioSample::bits_per_data_point() const { return bits_; }
int KRAudioSample::channels() const { return channels_; }
int KRAudioSample::data_points_per_sec() const { return frequency_; }
// Only a default-constructed sample has no frame size; a rate of 0 only
// passes without a device, where OpenAL cannot refuse it.
int KRAudioSample::num_data_points() const {
  // 16-bit stereo has frames of 16 / 8 * 2 = 4 bytes, so 176400 bytes hold 44100 data points. The
  // division drops an incomplete last frame.
  int frame_bytes = bits_ / 8 * channels_;
  return frame_bytes > 0 ? size_ / frame_bytes : 0;
}

double KRAudioSample::length() const {
  // 44100 data points at 22050 per second last 2.0 seconds. The cast keeps the fraction that an
  // integer division would lose.
  return frequency_ > 0 ? static_cast<double>(num_data_points()) / frequency_ : 0.0;
}

// Without a device the sample keeps its shape and has no buffer.
static bool make_buffer(const KRSoundData& data, ALuint* buffer) {
  // Leaves *buffer as the caller set it, at 0, which the destructor takes as nothing to delete.
  if (!krAudioAvailable()) return true;
  alGenBuffers(1, buffer);
  alBufferData(*buffer, data.format, data.bytes, data.size, data.frequency);
  ALenum error = alGetError();
  if (error == AL_NO_ERROR) return true;
  krLog("alBufferData returned error %x", error);
  alDeleteBuffers(1, buffer);
  // Clears any error the delete itself raised, so that a later check does not blame another call
  // for it.
  alGetError();
  return false;
}

KRAudioSample* krReadAudioSample(lua_State* L, const char* path, const char* name) {
  KRSoundData data;
  if (!krReadSoundFile(path, &data)) return nullptr;
  ALuint buffer = 0;
  // The buffer is made before the object is pushed, so a refusal leaves the Lua stack as it was.
  if (!make_buffer(data, &buffer)) return nullptr;
  return krLuaPushNew<KRAudioSample>(L, buffer, name, data);
}

// --- kr functions ---

// The Ogg file of a name wins over its WAV file.
static char* sample_path(const char* name) {
  // The caller frees the returned path with delete[]. The WAV path is returned without checking
  // that it exists; a missing file is reported when krReadSoundFile tries to open it.
  char* path = krResourcePath(name, ".ogg");
  if (krResourceExists(path)) return path;
  delete[] path;
  return krResourcePath(name, ".wav");
}

// Returns a table from name to sample: {"a", "b"} gives a and b as keys. The array is read up to
// its first nil, and a name whose file cannot be loaded is logged and left out instead of raising
// an error.
KR_FUNCTION(LoadSamples) {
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
    // lua_tostring turns a number into a string in its stack slot, so the entry 7 is stored under
    // the key "7". The slot also keeps name alive while it is in use.
    const char* name = lua_tostring(L, entry);
    char* path = sample_path(name);
    KRAudioSample* sample = krReadAudioSample(L, path, name);
    delete[] path;
    if (sample) {
      // The sample lies on top of the entry. Copying the name and moving it below the sample gives
      // the key and value order that lua_rawset pops.
      lua_pushvalue(L, entry);
      lua_insert(L, -2);
      lua_rawset(L, result);
    }
    // Drops the entry, loaded or not, so that the next one lands in slot 3 again.
    lua_settop(L, result);
  }
  lua_settop(L, result);
  return 1;
}

KR_FUNCTION(PlaySampleOnce) {
  krLuaCheckNArgs(L, 1);
  KRAudioSample* sample = kr_expect_KRAudioSample(L, 1);
  float pitch = krLuaOptFloat(L, 2, 1.0f);
  float gain = krLuaOptFloat(L, 3, 1.0f);
  float pan = krLuaOptFloat(L, 4, 0.0f);
  // A handle is pushed even when play returns null, so scripts need no check for a missing device.
  krPushSound(L, sample->play(pitch, gain, pan));
  return 1;
}

KR_FUNCTION(SampleNumDataPoints) {
  krLuaCheckNArgs(L, 1);
  lua_pushinteger(L, kr_expect_KRAudioSample(L, 1)->num_data_points());
  return 1;
}

KR_FUNCTION(SampleFrequency) {
  krLuaCheckNArgs(L, 1);
  lua_pushinteger(L, kr_expect_KRAudioSample(L, 1)->data_points_per_sec());
  return 1;
}

KR_FUNCTION(SampleLength) {
  krLuaCheckNArgs(L, 1);
  lua_pushnumber(L, kr_expect_KRAudioSample(L, 1)->length());
  return 1;
}
