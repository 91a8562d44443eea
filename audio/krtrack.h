// Tracks: scene nodes that play a queue of samples through a source of their
// own, only while the node is active. Play, pause, stop and rewind are
// requests that the next audio update applies; queueing, loop, pitch and
// gain reach OpenAL at once. Without a device a track keeps only its records.
#pragma once

#include <list>

#include <lua.hpp>

#include "audio/kraudio.h"
#include "audio/krsample.h"
#include "scene/krscene.h"

class KRTrack : public KRSceneNode {
 public:
  KRTrack();
  ~KRTrack() override;
  void on_activate() override;
  // A playing track pauses and plays on at the next activation.
  void on_deactivate() override;

  void play();
  void pause();
  // Rewinds too, so the next play starts at the head of the queue.
  void stop();
  void rewind();

  float get_gain() const;
  void set_gain(float gain);
  float get_pan() const;
  void set_pan(float pan);
  float get_pitch() const;
  void set_pitch(float pitch);
  bool get_loop() const;
  void set_loop(bool loop);

  // Queues the buffer of the sample at sample_index, which the track at
  // track_index then holds. False, with nothing queued, when OpenAL refuses
  // the buffer (a format that differs from the queue's), so the entries stay
  // in step with OpenAL's queue.
  bool queue_sample(lua_State* L, int track_index, int sample_index);
  int num_samples() const;
  int num_processed_samples() const;
  int num_pending_samples() const;
  // Unqueues n played buffers from the head and releases their references;
  // the track is at track_index on the stack.
  void dequeue_samples(lua_State* L, int track_index, int n);

  KRAudioSource* source = nullptr;
  std::list<KRRef<KRAudioSample>> queue;
  bool play_on_activate = false;
};
KR_DECLARE_CLASS(KRTrack);
