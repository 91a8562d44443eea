// Event propagation: hit tests, the walk that queues matching handlers, and
// the dispatch that calls them until one consumes the event.
//
// Handlers may change the scene, collect nodes or propagate again while they
// run. A queued handler is never deleted before its copies are dispatched:
// its node's destructor only marks it (krReleaseEventHandler), and the last
// dispatched copy deletes it.
#include "scene/krevent.h"

#include <vector>

#include "binding/krfunctions.h"
#include "binding/krluacall.h"
#include "scene/krscene.h"

static struct {
  // Copies waiting for dispatch. A nested propagation queues behind the
  // copies of the one it runs in and takes its own away when done.
  std::vector<KREvent> queue;
  unsigned propagations = 0;  // numbers each propagation, for queued_by
} EVENTS;

// --- hit test ---

static bool inside(const KREventBox& box, float x, float y) {
  return box.x1 <= x && x <= box.x2 && box.y1 <= y && y <= box.y2;
}

static bool has_all(int bits, int wanted) { return (bits & wanted) == wanted; }

bool KREventHandler::hit(KREvent* event) const {
  if ((event->code & KR_EVENT_WHEEL) && !takes_wheel()) return false;
  if (event->code & (KR_EVENT_WINDOW | KR_EVENT_TEXT) & ~filter) return false;
  if (box && has_all(event->code, KR_EVENT_POINTER | KR_EVENT_MOVE)) {
    bool now = inside(*box, event->x, event->y);
    bool before = inside(*box, event->prev_x, event->prev_y);
    if (has_all(filter, KR_EVENT_POINTER_ENTER) && !before && now) {
      event->code |= KR_EVENT_POINTER_ENTER;
      return has_all(event->code, filter);
    }
    if (has_all(filter, KR_EVENT_POINTER_EXIT) && before && !now) {
      event->code |= KR_EVENT_POINTER_EXIT;
      return has_all(event->code, filter);
    }
  }
  if (!has_all(event->code, filter)) return false;
  return !box || inside(*box, event->x, event->y);
}

// --- the walk ---

namespace {

class KREventVisitor : public KRSceneNodeVisitor {
 public:
  KREventVisitor(KREvent* event, unsigned propagation)
      : event_(event), exclusive_(kr_exclusive_receiver), allowed_(!exclusive_), propagation_(propagation) {}

  void visit(KRSceneNode* node) override {
    if (node->action_speed == 0) return;
    KRSceneDepthGuard guard;
    bool was_allowed = allowed_;
    if (node == exclusive_) allowed_ = true;
    if (allowed_ && node->event_handlers && queue_hits(node)) {
      allowed_ = was_allowed;
      return;
    }
    KREvent& e = *event_;
    float x = e.x, y = e.y, prev_x = e.prev_x, prev_y = e.prev_y;
    bool pointer = e.code & KR_EVENT_POINTER;
    if (!pointer || (node->inverse_transform(&e.prev_x, &e.prev_y) && node->inverse_transform(&e.x, &e.y))) {
      node->visit_children(this, true);
    }
    e.x = x, e.y = y, e.prev_x = prev_x, e.prev_y = prev_y;
    allowed_ = was_allowed;
  }

 private:
  // Queues a copy for every handler of the node that matches, newest
  // handler first; true if any did.
  bool queue_hits(KRSceneNode* node) {
    bool any = false;
    const std::vector<KREventHandler*>& handlers = *node->event_handlers;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
      KREventHandler* handler = *it;
      int code = event_->code;
      if (handler->hit(event_)) {
        any = true;
        // A node reachable twice offers its handlers twice; one call is enough.
        if (handler->queued_by != propagation_) {
          EVENTS.queue.push_back(*event_);
          EVENTS.queue.back().node = node;
          EVENTS.queue.back().handler = handler;
          EVENTS.queue.back().relay_depth = event_->relay_depth + 1;
          handler->queued_by = propagation_;
          ++handler->running;
        }
      }
      event_->code = code;
    }
    return any;
  }

  KREvent* event_;
  KRSceneNode* exclusive_;
  bool allowed_;
  unsigned propagation_;
};

}  // namespace

// --- dispatch ---

void krReleaseEventHandler(KREventHandler* handler) {
  if (handler->running) {
    handler->delete_pending = true;
  } else {
    delete handler;
  }
}

static void finish_copy(KREventHandler* handler) {
  if (--handler->running == 0) {
    handler->queued_by = 0;
    if (handler->delete_pending) delete handler;
  }
}

struct ConsumeCall {
  KREvent* copy;
  bool consumed;
};

static int consume_protected(lua_State* L) {
  ConsumeCall* call = static_cast<ConsumeCall*>(lua_touserdata(L, 1));
  lua_pop(L, 1);
  call->consumed = call->copy->handler->consume(L, call->copy->node, call->copy);
  return 0;
}

void krPropagateEvent(lua_State* L, KRSceneNode* node, KREvent* event) {
  unsigned propagation = ++EVENTS.propagations;
  if (propagation == 0) propagation = ++EVENTS.propagations;
  const size_t first = EVENTS.queue.size();
  KREventVisitor visitor(event, propagation);
  try {
    visitor.visit(node);
  } catch (...) {
    for (size_t i = first; i < EVENTS.queue.size(); ++i) finish_copy(EVENTS.queue[i].handler);
    EVENTS.queue.resize(first);
    throw;
  }
  const size_t end = EVENTS.queue.size();

  bool consumed = false;
  bool failed = false;
  for (size_t i = first; i < end; ++i) {
    // A copy of the copy: handlers that propagate again may grow the queue.
    KREvent copy = EVENTS.queue[i];
    KREventHandler* handler = copy.handler;
    if (!handler->delete_pending && !consumed && !failed) {
      ConsumeCall call{&copy, false};
      failed = krLuaCPCall(L, consume_protected, &call) != 0;
      consumed = call.consumed;
    }
    finish_copy(handler);
  }
  EVENTS.queue.resize(first);
  if (failed) lua_error(L);
}

// --- script handlers ---

KRLuaEventHandler::KRLuaEventHandler(lua_State* L, int filter, std::optional<KREventBox> box, int node_index,
                                     int function_index)
    : KREventHandler(filter, box) {
  node.set(L, node_index);
  function.set(L, node_index, function_index);
}

bool KRLuaEventHandler::consume(lua_State* L, KRSceneNode* target, KREvent* event) {
  // The node is gone once the collector takes it, which may be a moment
  // before its destructor marks this handler.
  if (!node.push(L)) return false;
  if (node.target() != target) {
    lua_pop(L, 1);
    return false;
  }
  int node_index = lua_gettop(L);
  function.push(L, node_index);
  krLuaPushEvent(L, *event);
  lua_pushvalue(L, node_index);
  lua_call(L, 2, 1);
  bool passed_on = lua_isboolean(L, -1) && !lua_toboolean(L, -1);
  lua_pop(L, 2);
  return !passed_on;
}

// A handler may pass the event it got on once more; copies that came through
// such a relay stop there. Without a bound, two handlers that relay what they
// get call each other without end.
static const int kMaxEventRelays = 1;

KR_FUNCTION(PropagateEvent) {
  KRSceneNode* node = kr_expect_KRSceneNode(L, 1);
  KREvent* event = kr_expect_KREvent(L, 2);
  if (event->relay_depth > kMaxEventRelays) {
    return luaL_error(
        L, "kr.PropagateEvent: this event was already passed on by a handler; the event a handler gets can be propagated again only one level deep");
  }
  krPropagateEvent(L, node, event);
  return 0;
}

// Copies a propagation cut short by an error left queued.
void krResetEventRunState() {
  EVENTS.queue.clear();
  EVENTS.propagations = 0;
}
