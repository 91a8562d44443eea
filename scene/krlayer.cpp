// Layers and the kr functions that fill them.
#include "scene/krlayer.h"

#include "binding/krfunctions.h"
#include "gfx/kropengl.h"

// --- drawing and visiting ---

void KRLayer::draw_entry(KRSceneNode* node) {
  krPushMatrix();
  node->draw();
  krPopMatrix();
}

void KRLayer::draw() {
  if (nodes.empty()) return;
  KRSceneDepthGuard guard;
  // A lone entry has no later one to disturb, so its transform needs no saving, and culling is
  // skipped.
  if (nodes.size() == 1) {
    nodes.front().node->draw();
    return;
  }
  KRBounds view{KRBounds::kRect};
  // The order matters: the boxes are refreshed only when culling is on and the view is known. A
  // refresh that declines, as it does while the layer keeps changing, leads to the plain loop
  // below.
  if (krCulling() && krViewInModelSpace(&view.x1, &view.y1, &view.x2, &view.y2) && cull.refresh(*this)) {
    if (reported_unbounded) {
      // The parents that were told so ask again.
      reported_unbounded = false;
      mark_bounds_dirty();
    }
    // False means nothing was drawn, because the view holds the whole union or at least three
    // quarters of the grid: 75 cells of 100 give 300 >= 300.
    if (cull.draw(*this, view)) return;
  }
  for (const KRLayerNodeRefPair& entry : nodes) draw_entry(entry.node.get());
}

KRBounds KRLayer::compute_bounds() {
  // Between rebuilds the union only grows, so it may be larger than the entries need after some
  // move or leave.
  if (cull.refresh(*this)) return cull.all_bounds();
  reported_unbounded = true;
  return KRBounds::unbounded();
}

// One note serves every occurrence, since the refresh looks them all up in the index. The size
// sets how many notes are kept: with 40 entries the limit is 26, and the 27th calls for a rebuild.
void KRLayer::child_bounds_dirty(KRSceneNode* child) { cull.note(child, nodes.size()); }

void KRLayer::visit_children(KRSceneNodeVisitor* visitor, bool reverse) {
  if (reverse) {
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) visitor->visit(it->node.get());
  } else {
    for (const KRLayerNodeRefPair& entry : nodes) visitor->visit(entry.node.get());
  }
}

// --- contents ---

void KRLayer::insert(lua_State* L, int layer, int node, Entry before) {
  KRSceneNode* child = static_cast<KRSceneNode*>(lua_touserdata(L, node));
  // Comes before any change, so an error raised here leaves the layer as it was.
  check_can_contain(child);
  Entry entry = nodes.emplace(before);
  entry->node.set(L, layer, node, child);
  index.emplace(child, entry);
  // The entry must already be in the list, as its neighbours give its drawing order: between
  // orders 0 and 1048576 it gets 524288.
  cull.inserted(*this, &*entry, entry == nodes.begin() ? nullptr : &*std::prev(entry),
                std::next(entry) == nodes.end() ? nullptr : &*std::next(entry));
  child->add_parent(this);
  mark_bounds_dirty();
  child->enter(this);
}

void KRLayer::remove(lua_State* L, int layer, int node) {
  KRSceneNode* child = static_cast<KRSceneNode*>(lua_touserdata(L, node));
  // Insertion adds this layer as a parent once per occurrence, so each occurrence also takes one
  // parent away. A node not in the layer gives an empty range and no error.
  auto range = index.equal_range(child);
  for (auto it = range.first; it != range.second;) {
    // Must precede the erase, which destroys the slot number needed to free the place.
    cull.removing(*it->second);
    it->second->node.clear(L, layer);
    nodes.erase(it->second);
    it = index.erase(it);
    child->remove_parent(this);
    mark_bounds_dirty();
    child->exit(this);
  }
}

// The entries leave the layer before any of them is exited, so the layer
// reads empty to whatever an exit reaches; the references go once every
// node is out, so none can be collected while that runs.
void KRLayer::clear(lua_State* L, int layer) {
  std::list<KRLayerNodeRefPair> removed;
  removed.swap(nodes);
  index.clear();
  cull.cleared();
  mark_bounds_dirty();
  for (const KRLayerNodeRefPair& entry : removed) {
    entry.node->remove_parent(this);
    entry.node->exit(this);
  }
  for (KRLayerNodeRefPair& entry : removed) entry.node.clear(L, layer);
}

void KRLayer::push_nodes(lua_State* L, int layer) {
  lua_createtable(L, static_cast<int>(nodes.size()), 0);
  int i = 0;
  for (const KRLayerNodeRefPair& entry : nodes) {
    entry.node.push(L, layer);
    lua_rawseti(L, -2, ++i);
  }
}

KRLayer::Entry KRLayer::find(KRSceneNode* node) {
  auto it = index.find(node);
  return it == index.end() ? nodes.end() : it->second;
}

// --- script functions ---

// kr.Layer(node, ...): each argument goes to the back, so the first one
// ends up in front.
static int layer_new(lua_State* L) {
  int nargs = lua_gettop(L);
  for (int i = 1; i <= nargs; ++i) kr_expect_KRSceneNode(L, i);
  KRLayer* layer = krLuaPushNew<KRLayer>(L);
  // The layer sits just above the arguments. Inserting a, b, c at the beginning in turn gives the
  // list c, b, a, with a drawn last.
  int self = lua_gettop(L);
  for (int i = 1; i <= nargs; ++i) layer->insert(L, self, i, layer->nodes.begin());
  return 1;
}

KR_CLASS(KRLayer, "kr.Layer", "kr.SceneNode", KR_METHOD(new, layer_new));

// Checks (layer, node) at 1 and 2 and returns the layer.
static KRLayer* expect_layer_and_node(lua_State* L, int node) {
  // The node is the last argument, so its index is also the number of arguments required.
  krLuaCheckNArgs(L, node);
  KRLayer* layer = kr_expect_KRLayer(L, 1);
  kr_expect_KRSceneNode(L, node);
  return layer;
}

// The entry of the node at index 2 for (layer, existing, node).
static KRLayer::Entry expect_existing(lua_State* L, KRLayer* layer) {
  kr_expect_KRSceneNode(L, 2);
  KRLayer::Entry entry = layer->find(static_cast<KRSceneNode*>(lua_touserdata(L, 2)));
  if (entry == layer->nodes.end()) luaL_error(L, "existing node not in layer");
  return entry;
}

KR_FUNCTION(InsertLayerFront) {
  KRLayer* layer = expect_layer_and_node(L, 2);
  layer->insert(L, 1, 2, layer->nodes.end());
  return 0;
}

KR_FUNCTION(InsertLayerBack) {
  KRLayer* layer = expect_layer_and_node(L, 2);
  layer->insert(L, 1, 2, layer->nodes.begin());
  return 0;
}

KR_FUNCTION(InsertLayerAbove) {
  KRLayer* layer = expect_layer_and_node(L, 3);
  // Insertion goes before the given entry, so the one after the existing node is passed; for the
  // top node that is the end of the list.
  layer->insert(L, 1, 3, std::next(expect_existing(L, layer)));
  return 0;
}

KR_FUNCTION(InsertLayerBelow) {
  KRLayer* layer = expect_layer_and_node(L, 3);
  layer->insert(L, 1, 3, expect_existing(L, layer));
  return 0;
}

KR_FUNCTION(RemoveFromLayer) {
  KRLayer* layer = expect_layer_and_node(L, 2);
  layer->remove(L, 1, 2);
  return 0;
}

KR_FUNCTION(LayerSize) {
  krLuaCheckNArgs(L, 1);
  // Counts entries, so a node inserted twice counts twice.
  lua_pushinteger(L, static_cast<lua_Integer>(kr_expect_KRLayer(L, 1)->nodes.size()));
  return 1;
}

KR_FUNCTION(ClearLayer) {
  krLuaCheckNArgs(L, 1);
  kr_expect_KRLayer(L, 1)->clear(L, 1);
  return 0;
}

KR_FUNCTION(LayerNodes) {
  krLuaCheckNArgs(L, 1);
  kr_expect_KRLayer(L, 1)->push_nodes(L, 1);
  return 1;
}
