// Scene nodes: the base class with its virtual interface, counted activation,
// the one-child wrapper and the hidden node. Layers are in scene/krlayer.h.
//
// A node's `active` counts the active paths that reach it. Entering runs the
// node before its children, exiting its children before the node; the hooks
// and the scheduling of the node's actions happen only at the 0 boundary.
#pragma once

#include <vector>

#include <lua.hpp>

#include "binding/krobject.h"
#include "scene/kraction.h"
#include "scene/krbounds.h"

class KRSceneNode;
class KREventHandler;

// A node's links to its parents, made when it is first linked (scene/krscene.cpp).
struct KRSceneLinks;

class KRSceneNodeVisitor {
 public:
  virtual void visit(KRSceneNode* node) = 0;

 protected:
  ~KRSceneNodeVisitor() = default;
};

// Collects the children a node passes to its visitor.
class KRChildCollector : public KRSceneNodeVisitor {
 public:
  explicit KRChildCollector(std::vector<KRSceneNode*>* out) : out_(out) {}
  void visit(KRSceneNode* node) override { out_->push_back(node); }

 private:
  std::vector<KRSceneNode*>* out_;
};

class KRSceneNode : public KRObject {
 public:
  ~KRSceneNode() override;
  virtual void draw();
  // Passes each child to visitor.visit, front-most first when reverse.
  virtual void visit_children(KRSceneNodeVisitor* visitor, bool reverse);
  // Maps a point from this node's space into its children's; false when it
  // cannot.
  virtual bool inverse_transform(float* x, float* y);
  virtual void on_activate();
  virtual void on_deactivate();
  virtual bool contains_point(float x, float y);

  // Adds or removes the paths through parent (a root when null) to this node
  // and everything below it. Nothing happens below an inactive parent.
  void enter(KRSceneNode* parent);
  void exit(KRSceneNode* parent);
  // The pattern of every child-like field: moves the link in slot from its
  // old node to the one written, keeping both subtrees' counts right. A
  // child that would contain this node is refused (KRScriptError) and
  // nothing changes.
  void relink(KRRef<KRSceneNode>* slot, const KRObjectWrite<KRSceneNode>& write);
  // Throws KRScriptError when linking child below this node would make a
  // node contain itself.
  void check_can_contain(KRSceneNode* child);

  // The newest handler is consulted first.
  void add_event_handler(KREventHandler* handler);
  void add_action(KRAction* action);

  float get_action_speed() const { return action_speed; }
  // Sets the speed here and on every node currently below.
  void set_action_speed(float speed);

  // --- drawn bounds, for culling ---
  // What the node draws, in its own space, worked out from its children's;
  // layers keep their entries' between changes.
  KRBounds bounds();
  // After a change to what the node draws: its bounds and those of every
  // node above are computed again when next asked for. The walk up stops at
  // nodes already marked, so a change costs as much as the change.
  void mark_bounds_dirty();
  // Every field a script, a tween or a constructor writes may move what the
  // node draws.
  void field_written() override { mark_bounds_dirty(); }
  // The links that mark_bounds_dirty walks; the child side of every link.
  void add_parent(KRSceneNode* parent);
  void remove_parent(KRSceneNode* parent);

  std::vector<KREventHandler*>* event_handlers = nullptr;  // oldest first
  KRActionList* actions = nullptr;
  int active = 0;
  float action_speed = 1.0f;

 protected:
  // Unbounded unless a class knows better.
  virtual KRBounds compute_bounds();
  // Told, before the walk goes on above, which child's bounds went stale.
  virtual void child_bounds_dirty(KRSceneNode* child);
  // A node whose bounds never change keeps no links to its parents: an
  // image shared by thousands of sprites costs a frame step nothing.
  virtual bool bounds_fixed() const { return false; }

 private:
  KRSceneLinks* own_links();

  KRSceneLinks* links = nullptr;
};
KR_DECLARE_CLASS(KRSceneNode);

// The node's children in draw order.
std::vector<KRSceneNode*> krChildrenOf(KRSceneNode* node);

class KRWrapNode : public KRSceneNode {
 public:
  void draw() override;
  void visit_children(KRSceneNodeVisitor* visitor, bool reverse) override;

  void set_child(const KRObjectWrite<KRSceneNode>& write) { relink(&child, write); }

  KRRef<KRSceneNode> child{"child"};

 protected:
  // kr.Wrap draws its child as it is; a subclass draws it in ways only it
  // knows, so it is unbounded unless it says otherwise.
  KRBounds compute_bounds() override;
  KRBounds child_bounds() { return child ? child->bounds() : KRBounds::empty(); }
};
KR_DECLARE_CLASS(KRWrapNode);

// Draws nothing; its child is still activated and still sees events.
class KRHiddenNode : public KRWrapNode {
 public:
  void draw() override;

 protected:
  KRBounds compute_bounds() override { return KRBounds::empty(); }
};
KR_DECLARE_CLASS(KRHiddenNode);

// The node that receives events exclusively, or null. Cleared when it
// becomes inactive.
extern KRSceneNode* kr_exclusive_receiver;

// Counts one level of scene recursion for as long as it lives. Links that
// would make a node contain itself are refused when they are made; past a
// depth no real scene reaches, the recursion is still cut short with a
// KRScriptError instead of overflowing the stack.
class KRSceneDepthGuard {
 public:
  KRSceneDepthGuard();
  ~KRSceneDepthGuard();
  KRSceneDepthGuard(const KRSceneDepthGuard&) = delete;
  KRSceneDepthGuard& operator=(const KRSceneDepthGuard&) = delete;
};

// Render targets, a library above, supply the form of kr.DrawSceneNode that
// draws into one (node, target, ...) when they open; null until they do.
void krSetDrawIntoTarget(lua_CFunction draw);

// Before the script state is reset or closed: every explicitly activated root
// is exited once.
void krDeactivateAllScenes(lua_State* L);
