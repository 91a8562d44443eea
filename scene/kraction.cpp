/*
 * Runs timed actions attached to scene nodes, one pass per kr.ExecuteActions call. Scheduled
 * actions sit in one global list; a pass walks it, scales the time by each node's speed, and
 * cancels those that report they are done. Cancelling only marks and queues an action, and the
 * queue is deleted at the end of a pass, so an action can be cancelled while its own code runs.
 * Script actions call a Lua function through the state that kr.ExecuteActions sets for the length
 * of the pass.
 */
#include "scene/kraction.h"

#include "base/krutil.h"
#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "binding/krluacall.h"
#include "binding/krobject.h"
#include "scene/krscene.h"

static struct {
  std::list<KRAction*> action_list;
  // The position the running pass visits next; end() outside a pass.
  std::list<KRAction*>::iterator next_action = action_list.end();
  // Cancelled actions waiting for deletion; krDeleteNodeActions leaves these to the queue.
  std::vector<KRAction*> cancelled_actions;
  bool running = false;
  // Null unless a kr.ExecuteActions call is under way.
  lua_State* script_state = nullptr;
} ACTIONS;

// --- the global list ---

KRAction::KRAction(KRSceneNode* node) : node(node) {}

KRAction::~KRAction() {
  if (scheduled) unschedule();
}

void KRAction::on_cancel() {}

void KRAction::schedule() {
  if (scheduled) {
    krLog("KRAction::schedule: already scheduled");
    krAbort();
  }
  // Goes in at the front, behind a running pass, so an action added during a pass first runs in
  // the next one.
  ACTIONS.action_list.push_front(this);
  position = ACTIONS.action_list.begin();
  scheduled = true;
}

void KRAction::unschedule() {
  if (!scheduled) {
    krLog("KRAction::unschedule: not scheduled");
    krAbort();
  }
  // Erasing would leave the pass holding a dead iterator if this action is the one it visits next.
  if (position == ACTIONS.next_action) ++ACTIONS.next_action;
  ACTIONS.action_list.erase(position);
  scheduled = false;
}

void KRAction::cancel() {
  // A second cancel must not queue the action again, or it would be deleted twice.
  if (cancelled) return;
  ACTIONS.cancelled_actions.push_back(this);
  cancelled = true;
  on_cancel();
}

void krDeleteNodeActions(KRActionList* actions) {
  if (!actions) return;
  for (KRAction* action : *actions) {
    action->node = nullptr;
    // A cancelled action is still in the queue, which deletes it later and, with node null, no
    // longer touches the node's list.
    if (!action->cancelled) delete action;
  }
  delete actions;
}

// --- the execution pass ---

static void delete_cancelled_actions() {
  std::vector<KRAction*> cancelled;
  // Swapped out first, so the loop is not disturbed if a destructor cancels something.
  cancelled.swap(ACTIONS.cancelled_actions);
  for (KRAction* action : cancelled) {
    if (action->scheduled) action->unschedule();
    if (KRSceneNode* node = action->node) {
      KRActionList& list = *node->actions;
      for (size_t i = list.size(); i-- > 0;) {
        if (list[i] == action) list.erase(list.begin() + static_cast<long>(i));
      }
    }
    delete action;
  }
}

void krExecuteActions(float dt) {
  if (ACTIONS.running) {
    krLog("krExecuteActions: a pass is already running");
    krAbort();
  }
  ACTIONS.running = true;
  ACTIONS.next_action = ACTIONS.action_list.begin();
  while (ACTIONS.next_action != ACTIONS.action_list.end()) {
    KRAction* action = *ACTIONS.next_action;
    // Moves on before the action runs, so whatever it does to its own place in the list cannot
    // strand the pass.
    ++ACTIONS.next_action;
    // Tested before the node is read, because a cancelled action's node may be gone and its
    // pointer null.
    if (action->cancelled) continue;
    float speed = action->node->action_speed;
    if (speed == 0) continue;
    // The action sees its node's time: dt 0.02 at speed 0.5 arrives as 0.01.
    if (action->do_action(speed * dt) && !action->cancelled) action->cancel();
  }
  ACTIONS.next_action = ACTIONS.action_list.end();
  delete_cancelled_actions();
  ACTIONS.running = false;
}

// A script error leaves the pass half done: the next pass starts afresh,
// and actions cancelled so far are deleted at its end.
static void abandon_pass() {
  ACTIONS.next_action = ACTIONS.action_list.end();
  ACTIONS.running = false;
}

// --- script state ---

lua_State* krActionScriptState() { return ACTIONS.script_state; }

lua_State* krActionScriptBegin(lua_State* L) {
  lua_State* previous = ACTIONS.script_state;
  ACTIONS.script_state = L;
  return previous;
}

void krActionScriptEnd(lua_State* previous) { ACTIONS.script_state = previous; }

// --- script actions ---

KRNodeFunction::KRNodeFunction(lua_State* L, int node_index, int function_index) {
  node.set(L, node_index);
  function.set(L, node_index, function_index);
}

bool KRNodeFunction::push(lua_State* L) const {
  if (!L) {
    krLog("KRNodeFunction::push: no script state; script actions run only through kr.ExecuteActions");
    krAbort();
  }
  // On success the node lies below the function, the layout do_action counts on.
  if (!node.push(L)) return false;
  function.push(L, -1);
  return true;
}

void KRNodeFunction::release() {
  lua_State* L = krActionScriptState();
  if (!L || released) return;
  if (node.push(L)) {
    function.clear(L, -1);
    lua_pop(L, 1);
  }
  released = true;
}

KRLuaAction::KRLuaAction(lua_State* L, KRSceneNode* node, int node_index, int function_index)
    : KRAction(node), function(L, node_index, function_index) {}

void KRLuaAction::on_cancel() { function.release(); }

bool KRLuaAction::do_action(float dt) {
  lua_State* L = krActionScriptState();
  accumulated += dt;
  bool finished = false;
  // A returned number is the wait until the next call. From zero, dt 0.5 with waits of 0.2 calls
  // three times and leaves -0.1, which later passes must make up first. Any other true value
  // finishes the action; nil or false calls it again next pass.
  while (accumulated > 0) {
    if (!function.push(L)) return false;
    lua_pushnumber(L, dt);
    // The stack is node, function, dt, so -3 is the node, passed as second argument.
    lua_pushvalue(L, -3);
    lua_call(L, 2, 1);
    if (lua_type(L, -1) == LUA_TNUMBER) {
      double wait = lua_tonumber(L, -1);
      lua_pop(L, 2);
      // A wait of zero or less would call it again without end.
      if (wait > 0) {
        accumulated -= wait;
        continue;
      }
    } else {
      finished = lua_toboolean(L, -1);
      lua_pop(L, 2);
    }
    accumulated = 0;
  }
  return finished;
}

// --- script functions ---

static int run_pass(lua_State* L) {
  krExecuteActions(*static_cast<float*>(lua_touserdata(L, 1)));
  return 0;
}

KR_FUNCTION(ExecuteActions) {
  float dt = krLuaCheckFloat(L, 1);
  // Raises a script error here, since krExecuteActions would abort the process.
  if (ACTIONS.running) return luaL_error(L, "kr.ExecuteActions called while actions are running");
  lua_State* previous = krActionScriptBegin(L);
  int status = krLuaCPCall(L, krLuaBarrier<run_pass>, &dt);
  // Restored before the error is raised again, because lua_error does not return.
  krActionScriptEnd(previous);
  if (status != 0) {
    abandon_pass();
    return lua_error(L);
  }
  return 0;
}

KR_FUNCTION(AddAction) {
  KRSceneNode* node = kr_expect_KRSceneNode(L, 1);
  if (!lua_isfunction(L, 2)) return luaL_error(L, "argument not a function");
  node->add_action(new KRLuaAction(L, node, 1, 2));
  lua_settop(L, 1);
  return 1;
}

// The actions themselves went with their nodes; a pass cut short by an
// error leaves its place and its cancellations.
void krResetActionRunState() {
  ACTIONS.next_action = ACTIONS.action_list.end();
  ACTIONS.cancelled_actions.clear();
  ACTIONS.running = false;
  ACTIONS.script_state = nullptr;
}
