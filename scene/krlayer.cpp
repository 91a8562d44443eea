// Layers and the kr functions that fill them.
#include "scene/krlayer.h"

#include "binding/krfunctions.h"
#include "gfx/kropengl.h"

// --- drawing and visiting ---

void KRLayer::draw() {
  if (nodes.empty()) return;
  KRSceneDepthGuard guard;
  if (nodes.size() == 1) {
    nodes.front().node->draw();
    return;
  }
  // So that the transform of one entry never leaks into the next.
  for (const KRLayerNodeRefPair& entry : nodes) {
    krPushMatrix();
    entry.node->draw();
    krPopMatrix();
  }
}

void KRLayer::visit_children(KRSceneNodeVisitor* visitor, bool reverse) {
  if (reverse) {
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) visitor->visit(it->node);
  } else {
    for (const KRLayerNodeRefPair& entry : nodes) visitor->visit(entry.node);
  }
}

// --- contents ---

void KRLayer::insert(lua_State* L, int layer, int node, Entry before) {
  KRSceneNode* child = static_cast<KRSceneNode*>(lua_touserdata(L, node));
  check_can_contain(child);
  Entry entry = nodes.insert(before, {child, krLuaAddRef(L, layer, node)});
  index.emplace(child, entry);
  child->enter(this);
}

void KRLayer::remove(lua_State* L, int layer, int node) {
  KRSceneNode* child = static_cast<KRSceneNode*>(lua_touserdata(L, node));
  auto range = index.equal_range(child);
  for (auto it = range.first; it != range.second;) {
    krLuaDelRef(L, layer, it->second->ref);
    nodes.erase(it->second);
    it = index.erase(it);
    child->exit(this);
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
  KRLayer* layer = new (kr_alloc_KRLayer(L)) KRLayer();
  int self = lua_gettop(L);
  for (int i = 1; i <= nargs; ++i) layer->insert(L, self, i, layer->nodes.begin());
  return 1;
}

KR_CLASS(KRLayer, "kr.Layer", "kr.SceneNode", KR_METHOD(new, layer_new));

// Checks (layer, node) at 1 and 2 and returns the layer.
static KRLayer* expect_layer_and_node(lua_State* L, int node) {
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
  lua_pushinteger(L, static_cast<lua_Integer>(kr_expect_KRLayer(L, 1)->nodes.size()));
  return 1;
}
