// Scene nodes and counted activation; the wrapper and hidden nodes; the
// node methods and kr functions that activate, pause and draw.
#include "scene/krscene.h"

#include <memory>
#include <typeinfo>
#include <unordered_set>

#include "base/krutil.h"
#include "binding/krfunctions.h"
#include "scene/kraction.h"
#include "scene/krevent.h"
#include "scene/krparentcounts.h"

KRSceneNode* kr_exclusive_receiver = nullptr;
// Per process: the render targets' form, handed down when they open.
static lua_CFunction draw_scene_node_into_target = nullptr;

void krSetDrawIntoTarget(lua_CFunction draw) { draw_scene_node_into_target = draw; }

static struct {
  char roots_key = 0;  // its address keys the roots table in the registry
  int depth = 0;       // of the scene recursion in progress
  std::vector<KRSceneLinks*> marking;  // the nodes mark_bounds_dirty has yet to walk up from
} SCENE;

// Far below what overflows the stack, far above any real scene.
static const int kMaxSceneDepth = 5000;

KRSceneDepthGuard::KRSceneDepthGuard() {
  if (SCENE.depth >= kMaxSceneDepth) {
    throw KRScriptError("Scene graph nested more than " + std::to_string(kMaxSceneDepth) + " deep");
  }
  ++SCENE.depth;
}

KRSceneDepthGuard::~KRSceneDepthGuard() { --SCENE.depth; }

// --- the node's actions ---
// Actions run only while their node is active: they are scheduled when the
// node's count leaves 0 and unscheduled when it returns there.

static void schedule_actions(KRSceneNode* node) {
  if (!node->actions) return;
  for (KRAction* action : *node->actions) action->schedule();
}

static void unschedule_actions(KRSceneNode* node) {
  if (!node->actions) return;
  for (KRAction* action : *node->actions) action->unschedule();
}

void KRSceneNode::add_action(KRAction* action) {
  if (!actions) actions = new KRActionList();
  // An action bound to another node would be scheduled by the wrong node's activation, so this is
  // treated as a programming error and ends the program.
  if (action->node != this) {
    krLog("KRSceneNode::add_action: invalid node");
    krAbort();
  }
  // An exclusive action cancels those with the same key before it joins the list, or it would
  // cancel itself.
  if (action->exclusive) {
    for (KRAction* other : *actions) {
      if (other->key == action->key) other->cancel();
    }
  }
  actions->push_back(action);
  // On an inactive node the action just waits in the list until schedule_actions starts it on
  // activation.
  if (active) action->schedule();
}

// --- visitors ---

namespace {

class EnterVisitor : public KRSceneNodeVisitor {
 public:
  explicit EnterVisitor(int count) : count_(count) {}
  void visit(KRSceneNode* node) override {
    KRSceneDepthGuard guard;
    // The count is still 0 during on_activate, so an action added there is not scheduled by
    // add_action but by the call that follows, once.
    if (node->active == 0) {
      node->on_activate();
      schedule_actions(node);
    }
    // Added on every visit, so a node reachable by two paths from the entered one gains the count
    // twice, and ExitVisitor takes it off twice.
    node->active += count_;
    node->visit_children(this, false);
  }

 private:
  int count_;
};

class ExitVisitor : public KRSceneNodeVisitor {
 public:
  explicit ExitVisitor(int count) : count_(count) {}
  void visit(KRSceneNode* node) override {
    KRSceneDepthGuard guard;
    // Children leave before their parent, the reverse of entering, so on_deactivate runs when the
    // whole subtree has already been counted down.
    node->visit_children(this, false);
    node->active -= count_;
    if (node->active == 0) {
      unschedule_actions(node);
      node->on_deactivate();
      // An exclusive receiver outside the active scene would keep events from every handler the
      // walk could reach, so the role ends with activity.
      if (kr_exclusive_receiver == node) kr_exclusive_receiver = nullptr;
    }
  }

 private:
  int count_;
};

class SpeedVisitor : public KRSceneNodeVisitor {
 public:
  explicit SpeedVisitor(float speed) : speed_(speed) {}
  void visit(KRSceneNode* node) override {
    KRSceneDepthGuard guard;
    // The speed is overwritten, not counted: two pauses are undone by one resume, and a node
    // shared with another parent changes there too. Speed 0 also makes the event walk skip the
    // node and what lies below it.
    node->action_speed = speed_;
    node->visit_children(this, false);
  }

 private:
  float speed_;
};

}  // namespace

// --- nodes ---

// --- parent links and drawn bounds ---

// Children name their parents by these: one outlives its node for as long
// as a child still holds it, and then names no node, so a child never
// reaches a destroyed parent whatever order the collector destroys them in.
struct KRSceneLinks {
  KRSceneNode* node = nullptr;
  int holders = 0;  // the node itself and every link from a child
  // Set from a change until the next bounds(); while it is set, every
  // parent has been told.
  bool bounds_dirty = true;
  KRSceneLinks* first_parent = nullptr;  // null while only further ones link
  // Further parents with how many links each: a shared frame may have
  // thousands, and a sprite's frame leaves and joins them every step.
  KRParentCounts<KRSceneLinks>* more_parents = nullptr;
};

// Links come from blocks of their own rather than one allocation each, so
// that linking a node leaves the layers' lists as compact as they were.
static struct {
  std::vector<std::unique_ptr<KRSceneLinks[]>> blocks;
  std::vector<KRSceneLinks*> unused;
} LINKS;

static const int kLinksPerBlock = 256;

static KRSceneLinks* new_links(KRSceneNode* node) {
  if (LINKS.unused.empty()) {
    LINKS.blocks.emplace_back(new KRSceneLinks[kLinksPerBlock]);
    for (int i = kLinksPerBlock - 1; i >= 0; --i) LINKS.unused.push_back(&LINKS.blocks.back()[i]);
  }
  KRSceneLinks* links = LINKS.unused.back();
  LINKS.unused.pop_back();
  *links = KRSceneLinks{node, 1};
  return links;
}

static void release_links(KRSceneLinks* links) {
  if (--links->holders == 0) LINKS.unused.push_back(links);
}

KRSceneLinks* KRSceneNode::own_links() {
  if (!links) links = new_links(this);
  return links;
}

void KRSceneNode::add_parent(KRSceneNode* parent) {
  if (bounds_fixed()) return;
  KRSceneLinks* mine = own_links();
  KRSceneLinks* theirs = parent->own_links();
  ++theirs->holders;
  if (!mine->first_parent) {
    mine->first_parent = theirs;
    return;
  }
  if (!mine->more_parents) mine->more_parents = new KRParentCounts<KRSceneLinks>();
  mine->more_parents->add(theirs);
}

// One link to parent goes; a node linked twice below it keeps the other.
void KRSceneNode::remove_parent(KRSceneNode* parent) {
  KRSceneLinks* gone = parent->links;
  if (!links || !gone) return;
  if (links->more_parents && links->more_parents->remove(gone)) {
    release_links(gone);
  } else if (links->first_parent == gone) {
    links->first_parent = nullptr;
    release_links(gone);
  }
}

KRBounds KRSceneNode::bounds() {
  KRSceneDepthGuard guard;
  const KRBounds box = compute_bounds();
  if (links) links->bounds_dirty = false;
  return box;
}

void KRSceneNode::mark_bounds_dirty() {
  if (!links || links->bounds_dirty) return;
  links->bounds_dirty = true;
  std::vector<KRSceneLinks*>& pending = SCENE.marking;
  const size_t base = pending.size();
  pending.push_back(links);
  while (pending.size() > base) {
    KRSceneLinks* changed = pending.back();
    pending.pop_back();
    auto tell = [changed](KRSceneLinks* parent) {
      if (!parent->node) return;
      parent->node->child_bounds_dirty(changed->node);
      if (parent->bounds_dirty) return;
      parent->bounds_dirty = true;
      SCENE.marking.push_back(parent);
    };
    if (changed->first_parent) tell(changed->first_parent);
    if (changed->more_parents) changed->more_parents->for_each([&tell](KRSceneLinks* parent, int) { tell(parent); });
  }
}

KRBounds KRSceneNode::compute_bounds() { return KRBounds::unbounded(); }
void KRSceneNode::child_bounds_dirty(KRSceneNode*) {}

KRSceneNode::~KRSceneNode() {
  if (links) {
    if (links->first_parent) release_links(links->first_parent);
    if (links->more_parents) {
      links->more_parents->for_each([](KRSceneLinks* parent, int count) {
        for (int i = 0; i < count; ++i) release_links(parent);
      });
      delete links->more_parents;
    }
    links->first_parent = nullptr;
    links->more_parents = nullptr;
    links->node = nullptr;
    release_links(links);
  }
  if (event_handlers) {
    for (KREventHandler* handler : *event_handlers) krReleaseEventHandler(handler);
    delete event_handlers;
  }
  krDeleteNodeActions(actions);
  if (kr_exclusive_receiver == this) kr_exclusive_receiver = nullptr;
}

void KRSceneNode::draw() {}
void KRSceneNode::visit_children(KRSceneNodeVisitor*, bool) {}
bool KRSceneNode::inverse_transform(float*, float*) { return true; }
void KRSceneNode::on_activate() {}
void KRSceneNode::on_deactivate() {}
bool KRSceneNode::contains_point(float, float) { return false; }

void KRSceneNode::enter(KRSceneNode* parent) {
  // Under an inactive parent there is nothing to count yet; the parent's own activation will visit
  // this node. Otherwise the parent's whole count is passed on, so a parent at 3 adds 3, and a
  // null parent, meaning a root, adds 1.
  if (parent && !parent->active) return;
  EnterVisitor visitor(parent ? parent->active : 1);
  visitor.visit(this);
}

void KRSceneNode::exit(KRSceneNode* parent) {
  if (parent && !parent->active) return;
  ExitVisitor visitor(parent ? parent->active : 1);
  visitor.visit(this);
}

// Walks child's subtree without recursion (it may be deep) and visits each
// node once (it may be shared many times over).
void KRSceneNode::check_can_contain(KRSceneNode* child) {
  if (!child) return;
  if (child == this) throw KRScriptError("a scene node cannot contain itself: this link would make a cycle");
  // A leaf, the common case (a sprite's next frame), allocates nothing.
  std::vector<KRSceneNode*> pending;
  KRChildCollector collect(&pending);
  child->visit_children(&collect, false);
  if (pending.empty()) return;
  std::unordered_set<KRSceneNode*> seen{child};
  while (!pending.empty()) {
    KRSceneNode* node = pending.back();
    pending.pop_back();
    if (node == this) throw KRScriptError("a scene node cannot contain itself: this link would make a cycle");
    if (seen.insert(node).second) node->visit_children(&collect, false);
  }
}

void KRSceneNode::relink(KRRef<KRSceneNode>* slot, const KRObjectWrite<KRSceneNode>& write) {
  KRSceneNode* child = write.object;
  check_can_contain(child);
  if (KRSceneNode* old = slot->get()) {
    old->remove_parent(this);
    old->exit(this);
  }
  slot->set(write);
  if (child) {
    child->add_parent(this);
    child->enter(this);
  }
  mark_bounds_dirty();
}

void KRSceneNode::add_event_handler(KREventHandler* handler) {
  if (!event_handlers) event_handlers = new std::vector<KREventHandler*>();
  // The newest handler goes last, and the event walk reads the list backwards, so it is offered
  // the event first.
  event_handlers->push_back(handler);
}

std::vector<KRSceneNode*> krChildrenOf(KRSceneNode* node) {
  std::vector<KRSceneNode*> children;
  KRChildCollector collect(&children);
  node->visit_children(&collect, false);
  return children;
}

void KRSceneNode::set_action_speed(float speed) {
  SpeedVisitor visitor(speed);
  visitor.visit(this);
}

void KRWrapNode::draw() {
  if (!child) return;
  KRSceneDepthGuard guard;
  child->draw();
}

void KRWrapNode::visit_children(KRSceneNodeVisitor* visitor, bool) {
  if (child) visitor->visit(child.get());
}

KRBounds KRWrapNode::compute_bounds() {
  return typeid(*this) == typeid(KRWrapNode) ? child_bounds() : KRBounds::unbounded();
}

// Only drawing is suppressed. The child is still visited, so it is activated, runs its actions and
// receives events.
void KRHiddenNode::draw() {}

// --- roots ---

// Pushes the registry table whose keys are the explicitly activated roots.
static void push_scene_roots_table(lua_State* L) {
  lua_pushlightuserdata(L, &SCENE.roots_key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  // The table is created on first use. Both paths leave exactly one value, the table, on the
  // stack.
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushlightuserdata(L, &SCENE.roots_key);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Whether the node at index 1 is a root; leaves the roots table on top.
static bool is_root(lua_State* L) {
  push_scene_roots_table(L);
  lua_pushvalue(L, 1);
  lua_rawget(L, -2);
  bool root = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return root;
}

static int node_activate(lua_State* L) {
  KRSceneNode* node = kr_expect_KRSceneNode(L, 1);
  // This asks whether the node is a root, not whether its count is above 0, so a node already
  // active through a parent can still be activated once by itself.
  if (is_root(L)) return luaL_error(L, "Scene node already active");
  lua_pushvalue(L, 1);
  lua_pushboolean(L, 1);
  // As a key of this table the node is kept from being collected for as long as it is a root.
  lua_rawset(L, -3);
  node->enter(nullptr);
  return 0;
}

static int node_deactivate(lua_State* L) {
  KRSceneNode* node = kr_expect_KRSceneNode(L, 1);
  if (!is_root(L)) return luaL_error(L, "Scene node not active");
  lua_pushvalue(L, 1);
  lua_pushnil(L);
  lua_rawset(L, -3);
  node->exit(nullptr);
  return 0;
}

static int node_pause(lua_State* L) {
  kr_expect_KRSceneNode(L, 1)->set_action_speed(0);
  return 0;
}

static int node_resume(lua_State* L) {
  kr_expect_KRSceneNode(L, 1)->set_action_speed(1);
  return 0;
}

void krDeactivateAllScenes(lua_State* L) {
  push_scene_roots_table(L);
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    lua_pop(L, 1);
    // No script is left to tell: a scene too deep to walk stays as it is.
    try {
      static_cast<KRSceneNode*>(lua_touserdata(L, -1))->exit(nullptr);
    } catch (const KRScriptError& e) {
      krLog("Error: %s; its nodes stay active", e.what());
    }
  }
  lua_pop(L, 1);
  kr_exclusive_receiver = nullptr;
}

KR_CLASS(KRSceneNode, "kr.SceneNode", "kr.Object",
         KR_PROPERTY(action_speed, get_action_speed, set_action_speed).no_ctor_arg(),
         KR_METHOD(Activate, node_activate),
         KR_METHOD(Deactivate, node_deactivate),
         KR_METHOD(Pause, node_pause),
         KR_METHOD(Resume, node_resume));

KR_CLASS(KRWrapNode, "kr.Wrap", "kr.SceneNode",
         KR_OBJECT_PROPERTY(child, set_child));

KR_CLASS(KRHiddenNode, "kr.Hidden", "kr.Wrap");

// --- kr functions ---

KR_FUNCTION(DrawSceneNode) {
  KRSceneNode* node = kr_expect_KRSceneNode(L, 1);
  if (lua_gettop(L) >= 2 && !lua_isnil(L, 2)) {
    if (draw_scene_node_into_target) return draw_scene_node_into_target(L);
    return luaL_error(L, "Expecting a value of type %s at position %d", "kr.RenderTarget", 2);
  }
  node->draw();
  return 0;
}

KR_FUNCTION(MakeSceneNodeExclusive) {
  krLuaCheckNArgs(L, 1);
  KRSceneNode* node = kr_expect_KRSceneNode(L, 1);
  if (lua_isnoneornil(L, 2) || lua_toboolean(L, 2)) {
    if (!node->active) return luaL_error(L, "scene node not active");
    kr_exclusive_receiver = node;
  } else if (kr_exclusive_receiver == node) {
    kr_exclusive_receiver = nullptr;
  }
  return 0;
}

// A draw or a walk cut short by an error leaves its depth counted; the
// receiver was a node of the closed state, and the links were its nodes'.
void krResetSceneRunState() {
  kr_exclusive_receiver = nullptr;
  SCENE.depth = 0;
  if (LINKS.unused.size() == LINKS.blocks.size() * kLinksPerBlock) {
    LINKS.blocks.clear();
    std::vector<KRSceneLinks*>().swap(LINKS.unused);
  }
}
