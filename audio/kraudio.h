// The audio device and the pool of OpenAL sources that every playback takes
// its source from. Playback requests only change a source's record; the
// audio update after each step applies them and reclaims finished one-shots.
#pragma once

#include <vector>

#include <AL/al.h>

// Opens the default device with a context and makes it current.
void krAudioInit();
// False while there is no context (no device, or none could be created):
// playback then runs silent, keeping its records, and calls no OpenAL.
bool krAudioAvailable();
// The audio update: applies requested states, returns finished one-shots to
// the pool and deletes the buffers no source plays any more.
void krAudioGC();
// Pauses every sounding source until krAudioResume plays exactly those on.
void krAudioSuspend();
void krAudioResume();
// Deletes every source and pending buffer and closes the device.
void krAudioTeardown();

struct KRAudioSource {
  ALuint id = 0;
  bool available = false;  // in the pool and free for reuse
  bool one_shot = false;   // returns to the pool when it stops
  ALint applied_state = AL_STOPPED;
  ALint requested_state = AL_STOPPED;
  bool stop_rewind = false;
  bool rewind_requested = false;
  // As last set through the engine.
  float gain = 1.0f;
  float pitch = 1.0f;
  float pan = 0.0f;
  bool looping = false;
  // Counts the releases, so that a handle to an earlier use of the record
  // sees that the source is no longer its own.
  unsigned generation = 0;
};

// The first available source, or a new one; never null.
KRAudioSource* krAcquireAudioSource(bool one_shot);
// Stops the source, detaches its buffers, restores its defaults and makes it
// available.
void krReleaseAudioSource(KRAudioSource* source);
// Applies the requested state and any rewind to OpenAL.
void krSyncAudioSource(KRAudioSource* source);
// A request not yet applied counts as done.
bool krAudioSourcePlaying(KRAudioSource* source);

// Store the value in the record and set it on the OpenAL source at once.
void krSourceSetGain(KRAudioSource* source, float gain);
void krSourceSetPitch(KRAudioSource* source, float pitch);
// -1 is all left, 1 all right; a mono sound moves between the channels
// at an even loudness, a stereo one's two channels swing together to the
// side.
void krSourceSetPan(KRAudioSource* source, float pan);

// The listener's gain, which scales every source; kept across devices.
void krAudioSetMasterVolume(float volume);
float krAudioMasterVolume();

// The buffer of a destroyed sample; deleted by an audio update once no
// source holds it.
void krAudioDeleteBufferLater(ALuint buffer);
bool krAudioSourceInPool(const KRAudioSource* source);

// What the pool and the deletion list hold, for tests and benchmarks.
const std::vector<KRAudioSource*>& krAudioSources();
const std::vector<ALuint>& krAudioBuffersToDelete();
bool krAudioIsSuspended();
