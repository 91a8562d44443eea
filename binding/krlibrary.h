// How a library hands its script classes and kr functions to the set-up of
// a state. A library that has any keeps two lists in one file, one line per
// entry, and one entry function, krOpen<Library>, which the runtime's list of
// libraries calls in a fixed order (runtime/krlibraries.cpp), as Lua's
// linit.c calls each luaopen_*:
//
//   #define KR_SCENE_CLASSES(X) X(KRSceneNode) X(KRLayer)
//   #define KR_SCENE_FUNCTIONS(X) X(InsertLayerFront) X(InsertLayerBack)
//
//   void krOpenScene(KRRegistry* registry) {
//     KR_REGISTER(registry, KR_SCENE_CLASSES, KR_SCENE_FUNCTIONS);
//   }
//
// A class is defined by KR_CLASS (binding/krclass.h), a function by
// KR_FUNCTION (binding/krfunctions.h); a function's place in the kr table is
// in the runtime's list.
//
// What a library keeps for one run of a game (a setting a script changed,
// what points into the closing state, what a draw cut short left behind)
// goes back to how a fresh process has it through the reset functions its
// third list names; the runtime calls them after each state closes, in the
// order of the libraries, so that each finds the ones below it reset:
//
//   #define KR_SCENE_RUN_STATE(X) X(krResetActionRunState) X(krResetSceneRunState)
//
//   void krOpenScene(KRRegistry* registry) {
//     KR_REGISTER(registry, KR_SCENE_CLASSES, KR_SCENE_FUNCTIONS);
//     KR_REGISTER_RUN_STATE(registry, KR_SCENE_RUN_STATE);
//   }
//
// Every other file-scope or static variable of a library says "Per process:"
// and why in the comment above it (tools/check-run-state.py holds the tree
// to that).
#pragma once

#include <initializer_list>
#include <vector>

#include <lua.hpp>

#include "binding/krffi.h"

struct KRNamedFunction {
  const char* name;
  lua_CFunction function;
};

using KRRunStateReset = void (*)();

// The classes, kr functions and run-state resets of the libraries opened so
// far, in order.
class KRRegistry {
 public:
  void add(std::initializer_list<const KRClassDef*> classes, std::initializer_list<KRNamedFunction> functions) {
    classes_.insert(classes_.end(), classes);
    functions_.insert(functions_.end(), functions);
  }
  void add_run_state(std::initializer_list<KRRunStateReset> resets) {
    run_state_resets_.insert(run_state_resets_.end(), resets);
  }
  const std::vector<const KRClassDef*>& classes() const { return classes_; }
  const std::vector<KRNamedFunction>& functions() const { return functions_; }
  const std::vector<KRRunStateReset>& run_state_resets() const { return run_state_resets_; }

 private:
  std::vector<const KRClassDef*> classes_;
  std::vector<KRNamedFunction> functions_;
  std::vector<KRRunStateReset> run_state_resets_;
};

using KROpenFunction = void (*)(KRRegistry* registry);

#define KR_DECLARE_CLASS_DEF_(C) extern const KRClassDef kr_class_##C;
#define KR_DECLARE_FUNCTION_(Name) int kr_function_##Name(lua_State* L);
#define KR_CLASS_ENTRY_(C) &kr_class_##C,
#define KR_FUNCTION_ENTRY_(Name) KRNamedFunction{#Name, kr_function_##Name},

// Adds a library's lists; inside its krOpen<Library>.
#define KR_REGISTER(registry, classes, functions)     \
  classes(KR_DECLARE_CLASS_DEF_) functions(KR_DECLARE_FUNCTION_) \
  (registry)->add({classes(KR_CLASS_ENTRY_)}, {functions(KR_FUNCTION_ENTRY_)})

#define KR_DECLARE_RUN_STATE_(reset) void reset();
#define KR_RUN_STATE_ENTRY_(reset) &reset,

// Adds a library's run-state resets; inside its krOpen<Library>.
#define KR_REGISTER_RUN_STATE(registry, resets) \
  resets(KR_DECLARE_RUN_STATE_)                 \
  (registry)->add_run_state({resets(KR_RUN_STATE_ENTRY_)})
