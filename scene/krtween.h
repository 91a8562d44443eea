// Tweens: an action that moves one numeric field of a node towards a target
// along an easing curve, the easing curves themselves, and the plain tween
// record with the set of records that script animators drive.
#pragma once

#include <vector>

#include "binding/krobject.h"
#include "scene/kraction.h"

using KREaseFunc = float (*)(float t);

float krEase_linear(float t);
float krEase_in(float t);
float krEase_out(float t);
float krEase_inout(float t);
float krEase_backin(float t);
float krEase_backout(float t);
float krEase_elastic(float t);
float krEase_bounce(float t);
float krEase_accel(float t);
float krEase_decel(float t);
float krEase_zoomin(float t);
float krEase_zoomout(float t);
float krEase_revolve(float t);

// The curve scripts select by name ("linear", "in", ...), or null.
KREaseFunc krEaseByName(const char* name);

// --- tween actions ---

// Told when its tween reaches the target; owned by the tween.
class KRTweenOnDone {
 public:
  virtual ~KRTweenOnDone() = default;
  virtual void done(KRAction* action) = 0;
  virtual void on_cancel();
};

// Calls a script function(node) when the tween is done.
class KRLuaTweenOnDone : public KRTweenOnDone {
 public:
  KRLuaTweenOnDone(lua_State* L, int node_index, int function_index);
  void done(KRAction* action) override;
  void on_cancel() override;

  KRNodeFunction function;
};

// What both tween kinds share: progress, delay, curve and completion. The
// tween finishes as soon as no more than one further step remains.
class KRTweenBase : public KRAction {
 public:
  KRTweenBase(KRSceneNode* node, uintptr_t key, float start, float target, float duration, float delay,
              KREaseFunc ease, KRTweenOnDone* on_done);
  ~KRTweenBase() override;
  void on_cancel() override;
  bool do_action(float dt) override;

  float t = 0;
  float start;
  float target;
  float delta;
  float duration;
  float delay;
  KREaseFunc ease;
  KRTweenOnDone* on_done;

 private:
  virtual void write(float value) = 0;
  virtual void write_target() = 0;
};

class KRTweenAction : public KRTweenBase {
 public:
  KRTweenAction(KRSceneNode* node, uintptr_t key, KRFloatGetter getter, KRFloatSetter setter, float target,
                float duration, float delay, KREaseFunc ease, KRTweenOnDone* on_done);

  KRFloatSetter setter;

 private:
  void write(float value) override;
  void write_target() override;
};

// Writes rounded values while running and the target truncated toward zero.
class KRIntTweenAction : public KRTweenBase {
 public:
  KRIntTweenAction(KRSceneNode* node, uintptr_t key, KRIntGetter getter, KRIntSetter setter, float target,
                   float duration, float delay, KREaseFunc ease, KRTweenOnDone* on_done);

  KRIntGetter getter;
  KRIntSetter setter;

 private:
  void write(float value) override;
  void write_target() override;
};

// --- tween records ---

// Unlike the action, a record writes the eased value before advancing and
// finishes on the call after its progress reaches 1.
struct KRTween {
  KRObject* object;
  KRFloatGetter getter;
  KRFloatSetter setter;
  float t;
  float start;
  float target;
  float duration;
  float delay;
  KREaseFunc ease;
};

void krInitTween(KRTween* tween, KRObject* object, KRFloatGetter getter, KRFloatSetter setter, float target,
                 float duration, float delay, KREaseFunc ease);
// True when finished.
bool krAdvanceTween(KRTween* tween, float dt);

// Script class "kr.TweenSet": tween records advanced together by its Advance
// method. Each record's object is kept alive by the set.
class KRTweenSet : public KRObject {
 public:
  KRTweenSet();
  ~KRTweenSet() override;
  KRTweenSet(const KRTweenSet&) = delete;
  KRTweenSet& operator=(const KRTweenSet&) = delete;

  // Fills record index, or appends one for a negative index; returns the
  // index used. The caller sets the record's object_refs entry.
  int add(KRObject* object, KRFloatGetter getter, KRFloatSetter setter, float target, float duration,
          float delay, KREaseFunc ease, int index);
  // Advances every record by dt; finished ones leave the set, which is at
  // owner on the stack, and the others keep their order.
  void advance(lua_State* L, int owner, float dt);

  int capacity = 4;
  int count = 0;
  KRTween* tweens;
  std::vector<KRRef<KRObject>> object_refs;  // what keeps each record's object alive
};
KR_DECLARE_CLASS(KRTweenSet);
