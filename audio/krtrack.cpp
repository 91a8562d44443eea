// Tracks and the kr functions that control them.
#include "audio/krtrack.h"

#include <vector>

#include "audio/kralcheck.h"
#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "base/kroutside.h"

KR_CLASS(KRTrack, "kr.Track", "kr.SceneNode",
         KR_PROPERTY(gain, get_gain, set_gain),
         KR_PROPERTY(pitch, get_pitch, set_pitch),
         KR_PROPERTY(loop, get_loop, set_loop),
         KR_PROPERTY(pan, get_pan, set_pan));

// Not a one-shot, so the source does not go back to the pool when it stops; the track holds it
// until it is destroyed.
KRTrack::KRTrack() : source(krAcquireAudioSource(false)) {}

KRTrack::~KRTrack() {
  // Teardown frees the pool's records before the last objects can go.
  if (krAudioSourceInPool(source)) krReleaseAudioSource(source);
}

// --- playback requests ---

void KRTrack::play() {
  if (active) {
    source->requested_state = AL_PLAYING;
    play_on_activate = false;
  } else {
    // An inactive track only notes the wish and leaves its source alone; on_activate turns the
    // note into a request.
    play_on_activate = true;
  }
}

void KRTrack::pause() {
  source->requested_state = AL_PAUSED;
  // Also cancels a play still waiting for activation, including one that on_deactivate noted.
  play_on_activate = false;
}

void KRTrack::stop() {
  source->requested_state = AL_STOPPED;
  source->stop_rewind = true;
  play_on_activate = false;
}

// Leaves the requested state alone, so a playing track is still asked to play; krSyncAudioSource
// handles the flag.
void KRTrack::rewind() { source->rewind_requested = true; }

void KRTrack::on_activate() {
  if (!play_on_activate) return;
  source->requested_state = AL_PLAYING;
  play_on_activate = false;
}

void KRTrack::on_deactivate() {
  // Has to be read before the pause is requested: requests count as done, so afterwards the answer
  // would be false and the track would not play on. A track that was already paused gives false
  // and stays paused when it is activated again.
  play_on_activate = krAudioSourcePlaying(source);
  source->requested_state = AL_PAUSED;
}

// --- source properties ---

float KRTrack::get_gain() const { return source->gain; }
void KRTrack::set_gain(float gain) { krSourceSetGain(source, gain); }
float KRTrack::get_pan() const { return source->pan; }
void KRTrack::set_pan(float pan) { krSourceSetPan(source, pan); }

// Without a device the record answers; with one, OpenAL does, as it may
// have refused the last value.
float KRTrack::get_pitch() const {
  if (!krAudioAvailable()) return source->pitch;
  // The value returned if the query fails and writes nothing.
  ALfloat pitch = 1.0f;
  alGetSourcef(source->id, AL_PITCH, &pitch);
  KR_AL_CHECK();
  return pitch;
}

void KRTrack::set_pitch(float pitch) { krSourceSetPitch(source, pitch); }

bool KRTrack::get_loop() const {
  if (!krAudioAvailable()) return source->looping;
  ALint loop = AL_FALSE;
  alGetSourcei(source->id, AL_LOOPING, &loop);
  KR_AL_CHECK();
  return loop == 1;
}

void KRTrack::set_loop(bool loop) {
  // Recorded before the device check, because get_loop answers from the record when there is no
  // device.
  source->looping = loop;
  if (!krAudioAvailable()) return;
  alSourcei(source->id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  KR_AL_CHECK();
}

// --- the queue ---

bool KRTrack::queue_sample(lua_State* L, int track_index, int sample_index) {
  if (krAudioAvailable()) {
    auto* sample = static_cast<KRAudioSample*>(lua_touserdata(L, sample_index));
    alSourceQueueBuffers(source->id, 1, &sample->buffer);
    if (!KR_AL_CHECK()) return false;
  }
  queue.emplace_back().set(L, track_index, sample_index);
  return true;
}

static int source_count(const KRAudioSource* source, ALenum property) {
  ALint count = 0;
  alGetSourcei(source->id, property, &count);
  KR_AL_CHECK();
  return count;
}

// A silent track keeps its queue as built and never finishes an entry, so
// scripts that refill on played entries neither spin nor grow the queue.
int KRTrack::num_samples() const {
  return krAudioAvailable() ? source_count(source, AL_BUFFERS_QUEUED) : static_cast<int>(queue.size());
}
// How far playback got depends on the sound device's clock.
int KRTrack::num_processed_samples() const {
  int live = krAudioAvailable() ? source_count(source, AL_BUFFERS_PROCESSED) : 0;
  return static_cast<int>(krOutsideNumber("kr.Track played", live));
}
// With 5 buffers queued and 2 played, 3 are pending. The buffer now sounding is among them, since
// OpenAL counts a buffer as processed only once it has finished.
int KRTrack::num_pending_samples() const { return num_samples() - num_processed_samples(); }

// n must not exceed the number of played buffers, because OpenAL refuses to unqueue one that is
// still pending.
void KRTrack::dequeue_samples(lua_State* L, int track_index, int n) {
  if (n < 1) return;
  // OpenAL insists on returning the buffer names, but they are not needed: the buffers belong to
  // the samples.
  std::vector<ALuint> buffers(static_cast<size_t>(n));
  alSourceUnqueueBuffers(source->id, n, buffers.data());
  KR_AL_CHECK();
  for (int i = 0; i < n && !queue.empty(); ++i) {
    // Both queues run oldest first, so the front entry matches the buffer just unqueued. Its
    // reference is released through the Lua state before the entry goes.
    queue.front().clear(L, track_index);
    queue.pop_front();
  }
}

// --- kr functions ---

static KRTrack* track_arg(lua_State* L, int nargs) {
  krLuaCheckNArgs(L, nargs);
  return kr_expect_KRTrack(L, 1);
}

KR_FUNCTION(PlayTrack) {
  track_arg(L, 1)->play();
  return 0;
}

KR_FUNCTION(PauseTrack) {
  track_arg(L, 1)->pause();
  return 0;
}

KR_FUNCTION(StopTrack) {
  track_arg(L, 1)->stop();
  return 0;
}

KR_FUNCTION(RewindTrack) {
  track_arg(L, 1)->rewind();
  return 0;
}

KR_FUNCTION(QueueSampleInTrack) {
  KRTrack* track = track_arg(L, 2);
  // queue_sample casts this argument without a check, so a wrong type has to be stopped here.
  kr_expect_KRAudioSample(L, 2);
  int count = static_cast<int>(luaL_optinteger(L, 3, 1));
  for (int i = 0; i < count; ++i) {
    // The same buffer would be refused again, so the loop ends at the first refusal; what was
    // queued before it stays. A count of 0 or less queues nothing.
    if (!track->queue_sample(L, 1, 2)) break;
  }
  return 0;
}

KR_FUNCTION(SetTrackLoop) {
  track_arg(L, 2)->set_loop(lua_toboolean(L, 2));
  return 0;
}

KR_FUNCTION(TrackQueueSize) {
  lua_pushinteger(L, track_arg(L, 1)->num_samples());
  return 1;
}

KR_FUNCTION(TrackNumPlayed) {
  lua_pushinteger(L, track_arg(L, 1)->num_processed_samples());
  return 1;
}

KR_FUNCTION(TrackNumPending) {
  lua_pushinteger(L, track_arg(L, 1)->num_pending_samples());
  return 1;
}

KR_FUNCTION(TrackDequeuePlayed) {
  KRTrack* track = track_arg(L, 1);
  int n = track->num_processed_samples();
  if (!lua_isnoneornil(L, 2)) {
    int maximum = krLuaCheckInt(L, 2);
    // The maximum only lowers the number: with 4 played, a maximum of 2 removes 2 and one of 10
    // removes 4. A negative one removes nothing, as dequeue_samples ignores n below 1.
    if (n > maximum) n = maximum;
  }
  track->dequeue_samples(L, 1, n);
  return 0;
}
