// Sounds: the handle a one-shot's play returns. It controls that playback
// while it lasts; once the one-shot has finished, been stopped or its
// source has gone to another playback, the handle only answers with what
// it last knew and changes nothing.
#pragma once

#include "audio/kraudio.h"
#include "binding/krobject.h"

class KRSound : public KRObject {
 public:
  KRSound() = default;
  explicit KRSound(KRAudioSource* source);
  // A one-shot paused through this handle is released with it: nothing
  // could resume it any more.
  ~KRSound() override;

  // The source when it still serves this playback, else null.
  KRAudioSource* own_source() const;
  // Silent at once; the source goes back to the pool.
  void stop();
  void pause();
  void resume();
  bool is_playing() const;

  float get_gain() const { return gain_; }
  void set_gain(float gain);
  float get_pitch() const { return pitch_; }
  void set_pitch(float pitch);
  float get_pan() const { return pan_; }
  void set_pan(float pan);

 private:
  KRAudioSource* source_ = nullptr;
  unsigned generation_ = 0;
  float gain_ = 1.0f, pitch_ = 1.0f, pan_ = 0.0f;
  bool paused_ = false;
};
KR_DECLARE_CLASS(KRSound);

// Pushes a new handle for the playback on source (null: a silent one).
void krPushSound(lua_State* L, KRAudioSource* source);
