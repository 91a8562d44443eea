// Layers: an ordered list of nodes, drawn first to last (the last on top).
// A node may occur several times; an index by node finds every occurrence
// without scanning the list.
#pragma once

#include <list>
#include <map>

#include "scene/krlayercull.h"
#include "scene/krscene.h"

struct KRLayerNodeRefPair {
  KRRef<KRSceneNode> node;  // the layer object's reference, which keeps the node alive
  int slot = -1;             // of its place for culling
};

class KRLayer : public KRSceneNode {
 public:
  using Entry = std::list<KRLayerNodeRefPair>::iterator;

  void draw() override;
  void visit_children(KRSceneNodeVisitor* visitor, bool reverse) override;

  // The layer object is at stack index layer, the node (its class checked)
  // at index node; the new entry goes before `before`.
  void insert(lua_State* L, int layer, int node, Entry before);
  // Removes every occurrence of the node at stack index node.
  void remove(lua_State* L, int layer, int node);
  // Removes every entry, the bottom one first.
  void clear(lua_State* L, int layer);
  // Pushes an array of the entries in drawing order, the bottom one first.
  void push_nodes(lua_State* L, int layer);
  // The earliest-inserted occurrence of the node, or nodes.end().
  Entry find(KRSceneNode* node);
  // So that the transform of one entry never leaks into the next.
  static void draw_entry(KRSceneNode* node);

  std::list<KRLayerNodeRefPair> nodes;
  std::multimap<KRSceneNode*, Entry> index;  // equal keys in insertion order

 protected:
  // The union of the entries', unbounded while they change too much.
  KRBounds compute_bounds() override;
  void child_bounds_dirty(KRSceneNode* child) override;

 private:
  KRLayerCull cull;
  bool reported_unbounded = false;  // only because its entries changed too much
};
KR_DECLARE_CLASS(KRLayer);
