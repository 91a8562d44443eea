// Actions: per-step work owned by scene nodes. One execution pass per step
// runs every scheduled action; the global list may change while the pass
// walks it (actions finish, cancel others, add new ones, and activation
// schedules and unschedules them), and cancelled actions are deleted only at
// the end of a pass, so pointers to them stay valid while scripts run.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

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
  virtual bool doAction(float dt) = 0;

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
