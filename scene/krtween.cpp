// Tween actions, tween records and sets, kr.AddTween and the cancelling
// functions. Builds on the actions of scene/kraction and the field lookups
// of the binding.
#include "scene/krtween.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

#include "base/krutil.h"
#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "scene/krscene.h"

// --- easing curves, in single precision ---

float krEase_linear(float t) { return t; }

float krEase_in(float t) { return t * t * t; }

// The cube of t - 1 runs from -1 to 0, and adding 1 makes it run from 0 to 1. At t = 0.5 the
// result is 0.875.
float krEase_out(float t) {
  float u = t - 1.0f;
  return u * u * u + 1.0f;
}

// Two half-size cubics meet at t = 0.5. At t = 0.25, u is 0.5 and the result 0.0625; at t = 0.75,
// u becomes -0.5 and the result is 0.9375.
float krEase_inout(float t) {
  float u = 2.0f * t;
  if (u < 1.0f) return u * u * u * 0.5f;
  u -= 2.0f;
  return u * u * u * 0.5f + 1.0f;
}

// Negative until t is about 0.63, so the field first moves away from the target: at t = 0.5 the
// result is about -0.088.
float krEase_backin(float t) { return t * t * (2.70158f * t - 1.70158f); }

// The mirror image of krEase_backin: it passes 1 and comes back, with about 1.088 at t = 0.5.
float krEase_backout(float t) {
  float u = t - 1.0f;
  return u * u * (2.70158f * u + 1.70158f) + 1.0f;
}

float krEase_elastic(float t) {
  // The ends are returned exactly, since the formula would give about 1.0005 at t = 1.
  if (t == 0.0f || t == 1.0f) return t;
  return powf(2.0f, -10.0f * t) * sinf((t - 0.075f) * 6.2831855f / 0.3f) + 1.0f;
}

float krEase_bounce(float t) {
  if (t < 0.36363637f) return 7.5625f * t * t;
  if (t < 0.72727275f) {
    t -= 0.54545456f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 0.90909094f) {
    t -= 0.8181818f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 0.95454544f;
  return 7.5625f * t * t + 0.984375f;
}

float krEase_accel(float t) { return t * t; }

float krEase_decel(float t) {
  float u = 1.0f - t;
  return 1.0f - u * u;
}

// Runs from about -0.002 to 0.95, so a tween arrives exactly because it writes the target itself
// at the end, not through the curve.
float krEase_zoomin(float t) { return (1.0f / (1.05f - t) - 1.0f) * 0.05f; }

// Starts at 0.05 and ends near 1.002, so the first written value is already slightly off the
// start.
float krEase_zoomout(float t) { return 1.05f - 0.05f / (t + 0.05f); }

// Half a sine wave, from its trough to its crest, scaled to 0..1. At t = 0.25 the result is about
// 0.146.
float krEase_revolve(float t) { return (sinf((t - 0.5f) * 3.1415927f) + 1.0f) * 0.5f; }

namespace {
struct NamedEase {
  const char* name;
  KREaseFunc func;
};
const NamedEase ease_names[] = {
    {"linear", krEase_linear},   {"in", krEase_in},           {"out", krEase_out},
    {"inout", krEase_inout},     {"backin", krEase_backin},   {"backout", krEase_backout},
    {"elastic", krEase_elastic}, {"bounce", krEase_bounce},   {"accel", krEase_accel},
    {"decel", krEase_decel},     {"zoomin", krEase_zoomin},   {"zoomout", krEase_zoomout},
    {"revolve", krEase_revolve},
};
}  // namespace

// The match is exact and case-sensitive, and name must not be null.
KREaseFunc krEaseByName(const char* name) {
  for (const NamedEase& entry : ease_names) {
    if (strcmp(entry.name, name) == 0) return entry.func;
  }
  return nullptr;
}

// --- tween actions ---

void KRTweenOnDone::on_cancel() {}

KRLuaTweenOnDone::KRLuaTweenOnDone(lua_State* L, int node_index, int function_index)
    : function(L, node_index, function_index) {}

void KRLuaTweenOnDone::done(KRAction*) {
  lua_State* L = krActionScriptState();
  // When push reports failure there is nothing to call, and the tween still finishes.
  if (!function.push(L)) return;
  // lua_call wants the function below its argument, so the top two values are swapped.
  lua_insert(L, -2);
  lua_call(L, 1, 0);
}

void KRLuaTweenOnDone::on_cancel() { function.release(); }

KRTweenBase::KRTweenBase(KRSceneNode* node, uintptr_t key, float start, float target, float duration,
                         float delay, KREaseFunc ease, KRTweenOnDone* on_done)
    : KRAction(node),
      start(start),
      target(target),
      delta(target - start),
      duration(duration),
      delay(delay),
      ease(ease),
      on_done(on_done) {
  // The parameter hides the inherited key, hence this->. The key identifies the tweened field, so
  // that a later tween of the same field on this node can replace this one.
  this->key = key;
  exclusive = true;
}

// The tween owns on_done, which may be null.
KRTweenBase::~KRTweenBase() { delete on_done; }

void KRTweenBase::on_cancel() {
  if (on_done) on_done->on_cancel();
}

bool KRTweenBase::do_action(float dt) {
  if (delay > 0) {
    delay -= dt;
    return false;
  }
  // A duration of zero or less reaches the target at once.
  float step = duration > 0 ? dt / duration : INFINITY;
  t += step;
  if (t < 1 - step) {
    write(start + delta * ease(t));
    return false;
  }
  write_target();
  if (on_done) on_done->done(this);
  return true;
}

KRTweenAction::KRTweenAction(KRSceneNode* node, uintptr_t key, KRFloatGetter getter, KRFloatSetter setter, float target,
                             float duration, float delay, KREaseFunc ease, KRTweenOnDone* on_done)
    : KRTweenBase(node, key, getter(node), target, duration, delay, ease, on_done),
      setter(setter) {}

void KRTweenAction::write(float value) { setter(node, value); }
void KRTweenAction::write_target() { setter(node, target); }

KRIntTweenAction::KRIntTweenAction(KRSceneNode* node, uintptr_t key, KRIntGetter getter, KRIntSetter setter, float target,
                                   float duration, float delay, KREaseFunc ease, KRTweenOnDone* on_done)
    : KRTweenBase(node, key, static_cast<float>(getter(node)), target, duration, delay, ease,
                  on_done),
      setter(setter) {}

void KRIntTweenAction::write(float value) { setter(node, static_cast<int>(roundf(value))); }
// With a target of 9.7, a running value of 9.6 is written as 10, while this last write gives 9.
void KRIntTweenAction::write_target() { setter(node, static_cast<int>(target)); }

// --- tween records and sets ---

void krInitTween(KRTween* tween, KRObject* object, KRFloatGetter getter, KRFloatSetter setter, float target,
                 float duration, float delay, KREaseFunc ease) {
  *tween = {object, getter, setter, 0, getter(object), target, duration, delay, ease};
}

bool krAdvanceTween(KRTween* tween, float dt) {
  if (tween->delay > 0) {
    tween->delay -= dt;
    return false;
  }
  // With duration 1 and dt 0.5, three calls write the values for t = 0, t = 0.5 and then the
  // target; only the third returns true.
  if (tween->t >= 1) {
    tween->setter(tween->object, tween->target);
    return true;
  }
  tween->setter(tween->object, tween->start + (tween->target - tween->start) * tween->ease(tween->t));
  // A duration of zero or less finishes on the next call.
  tween->t += tween->duration > 0 ? dt / tween->duration : 1;
  return false;
}

KRTweenSet::KRTweenSet() : tweens(new KRTween[capacity]) {}

KRTweenSet::~KRTweenSet() { delete[] tweens; }

int KRTweenSet::add(KRObject* object, KRFloatGetter getter, KRFloatSetter setter, float target,
                    float duration, float delay, KREaseFunc ease, int index) {
  if (index >= count) {
    krLog("KRTweenSet::add: no record %d", index);
    krAbort();
  }
  if (index < 0) {
    if (count == capacity) {
      capacity *= 2;
      KRTween* grown = new KRTween[capacity];
      std::copy(tweens, tweens + count, grown);
      delete[] tweens;
      tweens = grown;
    }
    index = count++;
    object_refs.emplace_back();
  }
  krInitTween(&tweens[index], object, getter, setter, target, duration, delay, ease);
  return index;
}

void KRTweenSet::advance(lua_State* L, int owner, float dt) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (krAdvanceTween(&tweens[i], dt)) {
      object_refs[i].clear(L, owner);
      continue;
    }
    if (kept != i) {
      tweens[kept] = tweens[i];
      object_refs[kept] = std::move(object_refs[i]);
    }
    ++kept;
  }
  count = kept;
  object_refs.resize(kept);
}

// set:Advance(dt): advances every record; finished ones leave the set.
static int tween_set_advance(lua_State* L) {
  KRTweenSet* set = kr_expect_KRTweenSet(L, 1);
  set->advance(L, 1, krLuaCheckFloat(L, 2));
  return 0;
}

KR_CLASS(KRTweenSet, "kr.TweenSet", "kr.Object",
         KR_METHOD(Advance, tween_set_advance));

// --- kr.AddTween ---

static KREaseFunc ease_at(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return krEase_linear;
  // The type is tested strictly because lua_tostring would also accept a number.
  if (lua_type(L, index) != LUA_TSTRING) luaL_error(L, "Ease func argument (%d) not nil or a string", index);
  KREaseFunc ease = krEaseByName(lua_tostring(L, index));
  if (!ease) luaL_error(L, "Invalid easing function: %s", lua_tostring(L, index));
  return ease;
}

// Whether the object's own class has a data field named by the key.
static bool has_data_field(lua_State* L, int object, int key) {
  if (!lua_getmetatable(L, object)) return false;
  lua_pushvalue(L, key);
  // The raw lookup keeps metamethods out of the answer. A data field is recognised by its light
  // userdata entry, so a method of that name does not count.
  lua_rawget(L, -2);
  bool found = lua_islightuserdata(L, -1);
  lua_pop(L, 2);
  return found;
}

// set form: kr.AddTween(set, object, field, target, time [, easing]) adds a
// record and returns true, or returns false when the object's own class has
// no such field.
static int add_tween_to_set(lua_State* L) {
  krLuaCheckNArgs(L, 5);
  KRTweenSet* set = kr_expect_KRTweenSet(L, 1);
  if (!kr_is_KRObject(L, 2) || !has_data_field(L, 2, 3)) {
    lua_pushboolean(L, false);
    return 1;
  }
  KRFloatGetter getter;
  KRFloatSetter setter;
  krLuaGetFloatGetterAndSetter(L, 2, 3, &getter, &setter);
  if (!getter) return luaL_error(L, "Field %s is not a float", krLuaValueName(L, 3));
  if (!setter) return luaL_error(L, "Field %s is read-only", krLuaValueName(L, 3));
  float target = krLuaCheckFloat(L, 4);
  float duration = krLuaCheckFloat(L, 5);
  KREaseFunc ease = ease_at(L, 6);
  KRObject* object = static_cast<KRObject*>(lua_touserdata(L, 2));
  int index = set->add(object, getter, setter, target, duration, 0, ease, -1);
  set->object_refs[index].set(L, 1, 2, object);
  lua_pushboolean(L, true);
  return 1;
}

namespace {
// The accessors of a numeric field, float or int.
struct TweenField {
  KRFloatGetter float_getter;
  KRFloatSetter float_setter;
  KRIntGetter int_getter;
  KRIntSetter int_setter;
  uintptr_t key;  // the field's identity: tweens of one field exclude each other
};
}  // namespace

// Pushes the node that owns the field named at index 2, along the child
// chain from the object at index 1, and returns the field's accessors.
static TweenField find_tween_field(lua_State* L) {
  krLuaFindFieldOwner(L, 1, 2);
  if (lua_isnil(L, -1)) luaL_error(L, "Field %s does not exist, or object not a scene node", krLuaValueName(L, 2));
  TweenField field;
  krLuaGetFloatGetterAndSetter(L, -1, 2, &field.float_getter, &field.float_setter);
  krLuaGetIntGetterAndSetter(L, -1, 2, &field.int_getter, &field.int_setter);
  if (!field.float_getter && !field.int_getter) luaL_error(L, "Field %s is not a number", krLuaValueName(L, 2));
  field.key = krLuaDataFieldIdentity(L, -1, 2);
  return field;
}

KR_FUNCTION(AddTween) {
  if (kr_is_KRTweenSet(L, 1)) return add_tween_to_set(L);
  krLuaCheckNArgs(L, 7);
  TweenField field = find_tween_field(L);
  const int owner = lua_gettop(L);
  auto [float_getter, float_setter, int_getter, int_setter, key] = field;
  if (!float_setter && !int_setter) return luaL_error(L, "Field %s is read-only", krLuaValueName(L, 2));
  float target = krLuaCheckFloat(L, 3);
  float duration = krLuaCheckFloat(L, 4);
  float delay = krLuaCheckFloat(L, 5);
  KREaseFunc ease = ease_at(L, 6);
  if (!lua_isnil(L, 7) && !lua_isfunction(L, 7)) return luaL_error(L, "Argument 7 not a function or nil");

  KRSceneNode* node = kr_expect_KRSceneNode(L, owner);
  KRTweenOnDone* on_done = lua_isfunction(L, 7) ? new KRLuaTweenOnDone(L, owner, 7) : nullptr;
  KRAction* tween;
  if (float_getter) {
    tween = new KRTweenAction(node, key, float_getter, float_setter, target, duration, delay, ease, on_done);
  } else {
    tween = new KRIntTweenAction(node, key, int_getter, int_setter, target, duration, delay, ease, on_done);
  }
  // Replacing an earlier tween of the field cancels it, which releases its
  // script references.
  lua_State* previous = krActionScriptBegin(L);
  node->add_action(tween);
  krActionScriptEnd(previous);
  return 0;
}

// --- cancelling ---

// Cancels the running tweens of the node with the key, or all of them for
// key 0; the fields keep their values and no on-done function runs. Returns
// how many were stopped.
static int cancel_tweens(lua_State* L, KRSceneNode* node, uintptr_t key) {
  if (!node->actions) return 0;
  int stopped = 0;
  lua_State* previous = krActionScriptBegin(L);
  for (KRAction* action : *node->actions) {
    // A cancelled action can still be in the list; skipping it keeps the count right. Actions that
    // are not tweens are left running.
    if (action->cancelled || !dynamic_cast<KRTweenBase*>(action)) continue;
    if (key != 0 && action->key != key) continue;
    action->cancel();
    ++stopped;
  }
  krActionScriptEnd(previous);
  return stopped;
}

KR_FUNCTION(CancelTween) {
  krLuaCheckNArgs(L, 2);
  uintptr_t key = find_tween_field(L).key;
  lua_pushboolean(L, cancel_tweens(L, kr_expect_KRSceneNode(L, -1), key) > 0);
  return 1;
}

// The node's tweens and those of the nodes along its child chain, where
// kr.AddTween puts the tweens of fields the node itself lacks.
KR_FUNCTION(RemoveTweens) {
  KRSceneNode* node = kr_expect_KRSceneNode(L, 1);
  std::unordered_set<KRSceneNode*> seen;
  int stopped = 0;
  while (node && seen.insert(node).second) {
    stopped += cancel_tweens(L, node, 0);
    KRWrapNode* wrapper = dynamic_cast<KRWrapNode*>(node);
    node = wrapper ? wrapper->child.get() : nullptr;
  }
  lua_pushinteger(L, stopped);
  return 1;
}
