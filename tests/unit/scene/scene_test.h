// Probe classes and a fixture for the scene tests. test.Probe is a leaf node
// that counts its activation hooks and writes its id to a draw log;
// ProbeAction is an action that does nothing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/kropengl.h"
#include "scene/kraction.h"
#include "scene/krscene.h"
#include "support/lua_state.h"

// Ids of the probes in the order they drew.
std::vector<int>& probe_draw_log();
// The modelview stack depth at each of those draws.
std::vector<int>& probe_depth_log();
// ProbeActions destroyed so far.
extern int probe_actions_destroyed;

class TestProbe : public KRSceneNode {
 public:
  void draw() override {
    probe_draw_log().push_back(id);
    probe_depth_log().push_back(krModelviewDepth());
  }
  void on_activate() override { ++activations; }
  void on_deactivate() override { ++deactivations; }
  int id = 0;
  int activations = 0;
  int deactivations = 0;
};
KR_DECLARE_CLASS(TestProbe);

// Records the texture mode and blend function in effect when it draws.
class TestStateProbe : public KRSceneNode {
 public:
  void draw() override;
  int texture_mode = 0;
  int blend_source = 0, blend_destination = 0;
};
KR_DECLARE_CLASS(TestStateProbe);

class ProbeAction : public KRAction {
 public:
  ProbeAction(KRSceneNode* node, std::uintptr_t action_key, bool is_exclusive) : KRAction(node) {
    key = action_key;
    exclusive = is_exclusive;
  }
  ~ProbeAction() override { ++probe_actions_destroyed; }
  bool do_action(float) override { return false; }
};

class SceneTest : public testing::Test {
 protected:
  void SetUp() override { probe_draw_log().clear(); }
  // The node that a Lua expression gives.
  KRSceneNode* node(const std::string& expression) {
    EXPECT_TRUE(lua.push(expression)) << lua_tostring(lua.L, -1);
    KRSceneNode* result = kr_is_KRSceneNode(lua.L, -1) ? static_cast<KRSceneNode*>(lua_touserdata(lua.L, -1))
                                                       : nullptr;
    lua_pop(lua.L, 1);
    return result;
  }
  TestProbe* probe(const std::string& expression) { return static_cast<TestProbe*>(node(expression)); }
  int active(const std::string& expression) { return node(expression)->active; }

  LuaState lua;
};

// Errors raised while a chunk runs carry its position in front.
inline bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
