// The script classes, kr functions and run-state resets of audio, one line each, in the
// order set-up adds them (binding/krlibrary.h).
#include "audio/kraudiolib.h"

#define KR_AUDIO_CLASSES(X) \
  X(KRAudioSample)          \
  X(KRSound)                \
  X(KRTrack)

#define KR_AUDIO_FUNCTIONS(X) \
  X(LoadSamples)              \
  X(PlaySampleOnce)           \
  X(SampleNumDataPoints)      \
  X(SampleFrequency)          \
  X(SampleLength)             \
  X(PlayTrack)                \
  X(PauseTrack)               \
  X(StopTrack)                \
  X(RewindTrack)              \
  X(QueueSampleInTrack)       \
  X(SetTrackLoop)             \
  X(TrackQueueSize)           \
  X(TrackNumPlayed)           \
  X(TrackNumPending)          \
  X(TrackDequeuePlayed)       \
  X(SetMasterVolume)          \
  X(GetMasterVolume)

#define KR_AUDIO_RUN_STATE(X) X(krResetAudioRunState)

void krOpenAudio(KRRegistry* registry) {
  KR_REGISTER(registry, KR_AUDIO_CLASSES, KR_AUDIO_FUNCTIONS);
  KR_REGISTER_RUN_STATE(registry, KR_AUDIO_RUN_STATE);
}
