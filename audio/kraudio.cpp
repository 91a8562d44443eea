// The audio device and context, the source pool, the audio update with the
// deferred deletion of buffers, suspension and teardown.
#include "audio/kraudio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <AL/alc.h>
#include <AL/alext.h>

#include "audio/kralcheck.h"
#include "base/krutil.h"

static struct {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::vector<KRAudioSource*> sources;  // creation order; freed only by teardown
  std::vector<ALuint> buffers_to_delete;
  std::vector<KRAudioSource*> suspended_sources;
  bool audio_is_suspended = false;
  bool exit_handler_installed = false;
  float master_volume = 1.0f;
} AUDIO;

bool krAudioAvailable() { return AUDIO.context != nullptr; }

// --- the source pool ---

KRAudioSource* krAcquireAudioSource(bool one_shot) {
  for (KRAudioSource* source : AUDIO.sources) {
    if (!source->available) continue;
    source->available = false;
    source->one_shot = one_shot;
    return source;
  }
  // A source OpenAL refuses still joins the pool: the refusal is logged here
  // and every later call on it fails and is logged.
  KRAudioSource* source = new KRAudioSource;
  if (krAudioAvailable()) {
    alGenSources(1, &source->id);
    KR_AL_CHECK();
  }
  source->one_shot = one_shot;
  AUDIO.sources.push_back(source);
  return source;
}

// OpenAL's own angles of a stereo sound's channels, counter-clockwise from
// straight ahead.
constexpr float kStereoLeft = static_cast<float>(M_PI / 6), kSide = static_cast<float>(M_PI / 2);

// Where a stereo sound's two channels sit at the pan: both swing towards the
// side, meeting there at -1 or 1.
static void set_stereo_angles(ALuint id, float pan) {
  if (!alIsExtensionPresent("AL_EXT_STEREO_ANGLES")) return;
  const float side = pan < 0 ? kSide : -kSide, t = std::abs(pan);
  const ALfloat angles[2] = {kStereoLeft + (side - kStereoLeft) * t, -kStereoLeft + (side + kStereoLeft) * t};
  alSourcefv(id, AL_STEREO_ANGLES, angles);
  KR_AL_CHECK();
}

static void reset_openal_source(ALuint id) {
  alSourceStop(id);
  KR_AL_CHECK();
  alSourcei(id, AL_BUFFER, 0);
  KR_AL_CHECK();
  alSourcef(id, AL_PITCH, 1.0f);
  KR_AL_CHECK();
  alSourcef(id, AL_GAIN, 1.0f);
  KR_AL_CHECK();
  alSourcei(id, AL_LOOPING, AL_FALSE);
  KR_AL_CHECK();
  alSource3f(id, AL_POSITION, 0, 0, 0);
  KR_AL_CHECK();
  set_stereo_angles(id, 0);
}

void krReleaseAudioSource(KRAudioSource* source) {
  if (krAudioAvailable()) reset_openal_source(source->id);
  KRAudioSource fresh;
  fresh.id = source->id;
  fresh.available = true;
  fresh.generation = source->generation + 1;
  *source = fresh;
  // Resumption must not start a source that has found a new user meanwhile.
  auto& suspended = AUDIO.suspended_sources;
  suspended.erase(std::remove(suspended.begin(), suspended.end(), source), suspended.end());
}

static void clear_rewind_flags(KRAudioSource* source) { source->stop_rewind = source->rewind_requested = false; }

void krSyncAudioSource(KRAudioSource* source) {
  if (!krAudioAvailable()) {
    source->applied_state = source->requested_state;
    clear_rewind_flags(source);
    return;
  }
  if (source->stop_rewind || source->rewind_requested) {
    alSourceRewind(source->id);
    KR_AL_CHECK();
  }
  if (source->requested_state == source->applied_state) {
    // A rewind leaves a source stopped at the head of its queue; only a
    // rewind of a playing source starts it again.
    if (source->requested_state != AL_PLAYING || !source->rewind_requested) {
      clear_rewind_flags(source);
      return;
    }
    alSourcePlay(source->id);
  } else if (source->requested_state == AL_PAUSED) {
    alSourcePause(source->id);
  } else if (source->requested_state == AL_STOPPED) {
    alSourceStop(source->id);
  } else {
    alSourcePlay(source->id);
  }
  KR_AL_CHECK();
  source->applied_state = source->requested_state;
  clear_rewind_flags(source);
}

bool krAudioSourcePlaying(KRAudioSource* source) {
  if (source->requested_state != source->applied_state) return source->requested_state == AL_PLAYING;
  // A silent source is done as soon as it starts.
  if (!krAudioAvailable()) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(source->id, AL_SOURCE_STATE, &state);
  KR_AL_CHECK();
  return state == AL_PLAYING;
}

void krSourceSetGain(KRAudioSource* source, float gain) {
  source->gain = gain;
  if (!krAudioAvailable()) return;
  alSourcef(source->id, AL_GAIN, gain);
  KR_AL_CHECK();
}

void krSourceSetPitch(KRAudioSource* source, float pitch) {
  source->pitch = pitch;
  if (!krAudioAvailable()) return;
  alSourcef(source->id, AL_PITCH, pitch);
  KR_AL_CHECK();
}

// A mono sound moves to a point on the unit circle in front of the
// listener: its distance, and so the distance gain, stay those of a source
// at the listener.
void krSourceSetPan(KRAudioSource* source, float pan) {
  pan = std::max(-1.0f, std::min(1.0f, pan));
  source->pan = pan;
  if (!krAudioAvailable()) return;
  alSourcei(source->id, AL_SOURCE_RELATIVE, AL_TRUE);
  KR_AL_CHECK();
  alSource3f(source->id, AL_POSITION, pan, 0, -std::sqrt(1 - pan * pan));
  KR_AL_CHECK();
  set_stereo_angles(source->id, pan);
}

bool krAudioSourceInPool(const KRAudioSource* source) {
  return std::find(AUDIO.sources.begin(), AUDIO.sources.end(), source) != AUDIO.sources.end();
}

const std::vector<KRAudioSource*>& krAudioSources() { return AUDIO.sources; }

// --- buffers ---

void krAudioDeleteBufferLater(ALuint buffer) { AUDIO.buffers_to_delete.push_back(buffer); }

const std::vector<ALuint>& krAudioBuffersToDelete() { return AUDIO.buffers_to_delete; }

// OpenAL refuses to delete a buffer that a source still holds; that one
// waits for a later update.
static void buffers_gc() {
  std::vector<ALuint>& pending = AUDIO.buffers_to_delete;
  size_t kept = 0;
  for (ALuint buffer : pending) {
    alDeleteBuffers(1, &buffer);
    ALenum error = alGetError();
    if (error == AL_INVALID_OPERATION) {
      pending[kept++] = buffer;
    } else if (error != AL_NO_ERROR) {
      krALLogError(krALErrorName(error), __FILE__, __LINE__);
    }
  }
  pending.resize(kept);
}

// --- the audio update ---

// A one-shot paused through its handle waits to be resumed.
static bool one_shot_finished(KRAudioSource* source) {
  return source->requested_state != AL_PAUSED && !krAudioSourcePlaying(source);
}

void krAudioGC() {
  if (!AUDIO.audio_is_suspended) {
    for (KRAudioSource* source : AUDIO.sources) {
      if (source->available) continue;
      if (source->one_shot && one_shot_finished(source)) {
        krReleaseAudioSource(source);
      } else {
        krSyncAudioSource(source);
      }
    }
  }
  buffers_gc();
}

// --- device lifecycle ---

void krAudioInit() {
  if (AUDIO.device) return;
  // A fatal error ends the process without the runtime's teardown; OpenAL
  // would then complain on the way out about a device left open.
  if (!AUDIO.exit_handler_installed) {
    std::atexit(krAudioTeardown);
    AUDIO.exit_handler_installed = true;
  }
  AUDIO.device = alcOpenDevice(nullptr);
  if (!AUDIO.device) {
    krLog("Unable to open audio device");
    return;
  }
  AUDIO.context = alcCreateContext(AUDIO.device, nullptr);
  if (!AUDIO.context) {
    krLog("Unable to create audio context");
    return;
  }
  alcMakeContextCurrent(AUDIO.context);
  KR_ALC_CHECK(AUDIO.device);
  krAudioSetMasterVolume(AUDIO.master_volume);
}

void krAudioSetMasterVolume(float volume) {
  AUDIO.master_volume = volume;
  if (!krAudioAvailable()) return;
  alListenerf(AL_GAIN, volume);
  KR_AL_CHECK();
}

float krAudioMasterVolume() { return AUDIO.master_volume; }

void krAudioSuspend() {
  if (AUDIO.audio_is_suspended) return;
  if (AUDIO.context) {
    for (KRAudioSource* source : AUDIO.sources) {
      if (!krAudioSourcePlaying(source)) continue;
      source->requested_state = AL_PAUSED;
      AUDIO.suspended_sources.push_back(source);
      krSyncAudioSource(source);
    }
    alcMakeContextCurrent(nullptr);
    KR_ALC_CHECK(AUDIO.device);
    alcSuspendContext(AUDIO.context);
    KR_ALC_CHECK(AUDIO.device);
  }
  AUDIO.audio_is_suspended = true;
}

void krAudioResume() {
  if (!AUDIO.audio_is_suspended) return;
  if (AUDIO.context) {
    alcMakeContextCurrent(AUDIO.context);
    KR_ALC_CHECK(AUDIO.device);
    alcProcessContext(AUDIO.context);
    KR_ALC_CHECK(AUDIO.device);
    for (KRAudioSource* source : AUDIO.suspended_sources) {
      source->requested_state = AL_PLAYING;
      krSyncAudioSource(source);
    }
  }
  AUDIO.suspended_sources.clear();
  AUDIO.audio_is_suspended = false;
}

bool krAudioIsSuspended() { return AUDIO.audio_is_suspended; }

void krAudioTeardown() {
  // Suspension leaves no context current; the sources and buffers to delete
  // live in this one.
  if (AUDIO.context) alcMakeContextCurrent(AUDIO.context);
  for (KRAudioSource* source : AUDIO.sources) {
    krReleaseAudioSource(source);
    if (krAudioAvailable()) {
      alDeleteSources(1, &source->id);
      KR_AL_CHECK();
    }
    delete source;
  }
  AUDIO.sources.clear();
  AUDIO.suspended_sources.clear();
  buffers_gc();
  // Whatever is left names buffers of the closing device; in the next
  // context those names could belong to new samples.
  AUDIO.buffers_to_delete.clear();
  if (AUDIO.context) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(AUDIO.context);
    AUDIO.context = nullptr;
  }
  if (AUDIO.device) {
    alcCloseDevice(AUDIO.device);
    AUDIO.device = nullptr;
  }
}

// The device, its sources and buffers go with krAudioTeardown; the volume a
// game set goes with the game, and the next device opens at full volume.
void krResetAudioRunState() { AUDIO.master_volume = 1.0f; }
