#include "scene/kraction.h"

#include "host/krutil.h"

static struct {
  std::list<KRAction*> action_list;
  // The position the running pass visits next; end() outside a pass.
  std::list<KRAction*>::iterator next_action = action_list.end();
  std::vector<KRAction*> cancelled_actions;
} ACTIONS;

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
  ACTIONS.action_list.push_front(this);
  position = ACTIONS.action_list.begin();
  scheduled = true;
}

void KRAction::unschedule() {
  if (!scheduled) {
    krLog("KRAction::unschedule: not scheduled");
    krAbort();
  }
  if (position == ACTIONS.next_action) ++ACTIONS.next_action;
  ACTIONS.action_list.erase(position);
  scheduled = false;
}

void KRAction::cancel() {
  if (cancelled) return;
  ACTIONS.cancelled_actions.push_back(this);
  cancelled = true;
  on_cancel();
}

void krDeleteNodeActions(KRActionList* actions) {
  if (!actions) return;
  for (KRAction* action : *actions) {
    action->node = nullptr;
    if (!action->cancelled) delete action;
  }
  delete actions;
}
