// Actions: per-step work owned by scene nodes. One execution pass per step
// runs every scheduled action; the global list may change while the pass
// walks it (actions finish, cancel others, add new ones, and activation
// schedules and unschedules them), and cancelled actions are deleted only at
// the end of a pass, so pointers to them stay valid while scripts run.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include <lua.hpp>

#include "binding/krref.h"

class KRSceneNode;
class KRAction;

// A node's own actions, in the order they were added. A node keeps one as
// `KRActionList* actions`, null until its first action, and owns the actions
// in it; its `action_speed` scales their time steps.
using KRActionList = std::vector<KRAction*>;

class KRAction {
 public:
  explicit KRAction(KRSceneNode* node);
  // A scheduled action leaves the global list when deleted.
  virtual ~KRAction();
  virtual void on_cancel();
  // Advances by dt seconds; true when finished.
  virtual bool do_action(float dt) = 0;

  // Into the global list, at the front. Only for an unscheduled action.
  void schedule();
  // Out of the global list. Only for a scheduled action.
  void unschedule();
  // Marks it finished; it never runs again and is deleted at the end of the
  // next pass. Cancelling twice does nothing.
  void cancel();

  std::list<KRAction*>::iterator position;  // valid while scheduled
  KRSceneNode* node;  // cleared when the node dies while this waits for deletion
  uintptr_t key = 0;  // identity for exclusivity; 0 for most actions
  bool exclusive = false;
  bool cancelled = false;
  bool scheduled = false;
};

// One execution pass over the scheduled actions.
void krExecuteActions(float dt);

// For the node's destructor: deletes the node's actions, except those already
// cancelled, which forget the node and are deleted by the next pass; then
// deletes the list itself.
void krDeleteNodeActions(KRActionList* actions);

// --- script-side actions ---

// The script state of the script call under way (an execution pass run by
// kr.ExecuteActions, or a kr function adding actions), or null. Script
// actions call into it and release their references through it.
lua_State* krActionScriptState();

// Makes L the state at hand until the matching end; scopes nest.
lua_State* krActionScriptBegin(lua_State* L);
void krActionScriptEnd(lua_State* previous);

// A script function kept by its node, with a weak reference to the node so
// that the engine side does not keep it alive.
struct KRNodeFunction {
  // The node and the function are at the given stack indices of L.
  KRNodeFunction(lua_State* L, int node_index, int function_index);
  // Pushes the node and then the function; pushes nothing and returns false
  // once the node is collected (or waiting for its finalizer).
  bool push(lua_State* L) const;
  // Gives both references back, through the script state at hand; without
  // one they stay until the node dies.
  void release();

  KRWeakRef<KRSceneNode> node;
  KRValueRef function;  // the node's
  bool released = false;
};

// A script function owned by a node and called every step as
// function(dt, node), until it returns true. A number n returned asks to be
// called again once n more seconds have passed, within the same step if
// enough time has accumulated.
class KRLuaAction : public KRAction {
 public:
  KRLuaAction(lua_State* L, KRSceneNode* node, int node_index, int function_index);
  void on_cancel() override;
  bool do_action(float dt) override;

  KRNodeFunction function;
  double accumulated = 0;
};
