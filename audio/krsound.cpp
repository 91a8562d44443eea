// Sound handles and their methods; the master volume.
#include "audio/krsound.h"

#include <cmath>

#include "binding/krargs.h"
#include "binding/krfunctions.h"

// Copies the values so that the getters can still answer once the source is gone. The generation
// marks which use of the record belongs to this handle; with null the defaults stay.
KRSound::KRSound(KRAudioSource* source) : source_(source) {
  if (!source) return;
  generation_ = source->generation;
  gain_ = source->gain;
  pitch_ = source->pitch;
  pan_ = source->pan;
}

KRSound::~KRSound() {
  // stop goes through own_source, so a source that now serves another playback is left alone. A
  // sound that is not paused plays on to its end without its handle.
  if (paused_) stop();
}

// The record is checked against the pool before it is read: teardown frees
// records, though handles normally die with the script state before that.
KRAudioSource* KRSound::own_source() const {
  if (!source_ || !krAudioSourceInPool(source_)) return nullptr;
  // Each test catches a different fate of the record: back in the pool, taken by a track, or
  // reused by another one-shot. A handle made at generation 4 no longer matches once a release has
  // moved the record to 5.
  if (source_->available || !source_->one_shot || source_->generation != generation_) return nullptr;
  return source_;
}

void KRSound::stop() {
  if (KRAudioSource* source = own_source()) krReleaseAudioSource(source);
}

void KRSound::pause() {
  KRAudioSource* source = own_source();
  if (!source) return;
  source->requested_state = AL_PAUSED;
  paused_ = true;
}

void KRSound::resume() {
  KRAudioSource* source = own_source();
  // Only a pause made through this handle can be undone here; for a sound that is not paused, no
  // new play request is made.
  if (!source || !paused_) return;
  source->requested_state = AL_PLAYING;
  paused_ = false;
}

bool KRSound::is_playing() const {
  KRAudioSource* source = own_source();
  // A requested pause reads as not playing at once, before the audio update has applied it.
  return source && source->requested_state != AL_PAUSED && krAudioSourcePlaying(source);
}

void KRSound::set_gain(float gain) {
  gain_ = gain;
  if (KRAudioSource* source = own_source()) krSourceSetGain(source, gain);
}

void KRSound::set_pitch(float pitch) {
  pitch_ = pitch;
  if (KRAudioSource* source = own_source()) krSourceSetPitch(source, pitch);
}

void KRSound::set_pan(float pan) {
  if (KRAudioSource* source = own_source()) {
    krSourceSetPan(source, pan);
    // Reads the pan back from the record, so the handle reports what the setter stored. The other
    // branch has no record to ask and limits the value itself: 1.5 becomes 1 and -3 becomes -1.
    pan_ = source->pan;
  } else {
    pan_ = pan < -1 ? -1 : pan > 1 ? 1 : pan;
  }
}

// --- script access ---

static int sound_new(lua_State* L) {
  return luaL_error(L, "Sounds come from playing a sample: sample:Play() or kr.PlaySampleOnce");
}

static int sound_stop(lua_State* L) {
  kr_expect_KRSound(L, 1)->stop();
  return 0;
}

static int sound_pause(lua_State* L) {
  kr_expect_KRSound(L, 1)->pause();
  return 0;
}

static int sound_resume(lua_State* L) {
  kr_expect_KRSound(L, 1)->resume();
  return 0;
}

KR_CLASS(KRSound, "kr.Sound", "kr.Object",
         KR_METHOD(new, sound_new),
         KR_METHOD(Stop, sound_stop),
         KR_METHOD(Pause, sound_pause),
         KR_METHOD(Resume, sound_resume),
         KR_PROPERTY_RO(playing, is_playing),
         KR_PROPERTY(gain, get_gain, set_gain),
         KR_PROPERTY(pitch, get_pitch, set_pitch),
         KR_PROPERTY(pan, get_pan, set_pan));

void krPushSound(lua_State* L, KRAudioSource* source) { krLuaPushNew<KRSound>(L, source); }

// --- the master volume ---

KR_FUNCTION(SetMasterVolume) {
  krLuaCheckNArgs(L, 1);
  const float volume = krLuaCheckFloat(L, 1);
  // Written as a negation so that NaN, for which every such comparison is false, is refused along
  // with negative numbers. Infinity passes that test and needs its own.
  if (!(volume >= 0) || std::isinf(volume)) return luaL_error(L, "Master volume must be a number of 0 or more");
  krAudioSetMasterVolume(volume);
  return 0;
}

KR_FUNCTION(GetMasterVolume) {
  lua_pushnumber(L, krAudioMasterVolume());
  return 1;
}
