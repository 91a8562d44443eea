/*
 * Checks how activation, action speed, the exclusive receiver and actions behave on scene nodes,
 * and how deep or cyclic graphs are handled. A node's active count is the number of active paths
 * that lead to it, while its activation callbacks run only when the count leaves or returns to 0.
 * Exclusive reception and the scheduling of actions depend on that count, so the tests switch
 * roots on and off from Lua and then read the C++ nodes.
 */
#include <gtest/gtest.h>

#include "scene/krlayer.h"
#include "scene_test.h"

// --- activation ---

using ActivationTest = SceneTest;

TEST_F(ActivationTest, ActivateMakesARootAndEntersEverythingBelowIt) {
  ASSERT_EQ(lua.run("p = test.Probe(); w = kr.Wrap(kr.Wrap(p)); w:Activate()"), "");
  EXPECT_EQ(active("w"), 1);
  EXPECT_EQ(active("w.child"), 1);
  EXPECT_EQ(active("p"), 1);
  EXPECT_EQ(probe("p")->activations, 1);
  // Activating a root twice fails before any count changes, so a single Deactivate still brings
  // everything back to 0.
  EXPECT_TRUE(ends_with(lua.run("w:Activate()"), "Scene node already active"));
  EXPECT_EQ(active("w"), 1);
  EXPECT_EQ(active("p"), 1);
  ASSERT_EQ(lua.run("w:Deactivate()"), "");
  EXPECT_EQ(active("p"), 0);
  EXPECT_EQ(probe("p")->deactivations, 1);
  EXPECT_TRUE(ends_with(lua.run("w:Deactivate()"), "Scene node not active"));
}

TEST_F(ActivationTest, ANodeUnderTwoRootsCountsBothPaths) {
  ASSERT_EQ(lua.run("p = test.Probe(); a = kr.Wrap(p); b = kr.Layer(p); a:Activate(); b:Activate()"), "");
  EXPECT_EQ(active("p"), 2);
  // The second path raises the count from 1 to 2 without a second activation; the deactivation
  // likewise waits for the last path to go.
  EXPECT_EQ(probe("p")->activations, 1);
  ASSERT_EQ(lua.run("a:Deactivate()"), "");
  EXPECT_EQ(active("p"), 1);
  EXPECT_EQ(probe("p")->deactivations, 0);
  ASSERT_EQ(lua.run("b:Deactivate()"), "");
  EXPECT_EQ(active("p"), 0);
  EXPECT_EQ(probe("p")->deactivations, 1);
}

TEST_F(ActivationTest, ANodeInsertedTwiceIntoAnActiveLayerCountsBothEntries) {
  // The layer is active only through an unnamed wrap around it, so the insertions below must pass
  // on activity that comes from an ancestor.
  ASSERT_EQ(lua.run("p = test.Probe(); w = kr.Wrap(p); l = kr.Layer(); kr.Wrap(l):Activate()"), "");
  ASSERT_EQ(lua.run("kr.InsertLayerFront(l, w); kr.InsertLayerBack(l, w)"), "");
  EXPECT_EQ(active("w"), 2);
  EXPECT_EQ(active("p"), 2);
  EXPECT_EQ(probe("p")->activations, 1);
  // Both entries go in this one call, so w and the probe under it drop from 2 to 0 and the probe
  // is deactivated once.
  ASSERT_EQ(lua.run("kr.RemoveFromLayer(l, w)"), "");
  EXPECT_EQ(active("w"), 0);
  EXPECT_EQ(active("p"), 0);
  EXPECT_EQ(probe("p")->deactivations, 1);
}

TEST_F(ActivationTest, DeactivatingANodeActiveOnlyThroughItsParentIsAnError) {
  ASSERT_EQ(lua.run("p = test.Probe(); w = kr.Wrap(p); w:Activate()"), "");
  // A positive count is not enough: Deactivate works only on a node that was itself activated as a
  // root.
  EXPECT_TRUE(ends_with(lua.run("p:Deactivate()"), "Scene node not active"));
  EXPECT_EQ(active("p"), 1);
  // Also a root on its own: the paths add up and come off one by one.
  ASSERT_EQ(lua.run("p:Activate()"), "");
  EXPECT_EQ(active("p"), 2);
  ASSERT_EQ(lua.run("w:Deactivate()"), "");
  EXPECT_EQ(active("p"), 1);
  EXPECT_EQ(probe("p")->deactivations, 0);
}

TEST_F(ActivationTest, SettingAWrapsChildMovesTheActivation) {
  ASSERT_EQ(lua.run("a = test.Probe(); b = test.Probe(); w = kr.Wrap(a); w:Activate(); w.child = b"), "");
  EXPECT_EQ(active("a"), 0);
  EXPECT_EQ(probe("a")->deactivations, 1);
  EXPECT_EQ(active("b"), 1);
  // The same child again leaves and re-enters it.
  ASSERT_EQ(lua.run("w.child = b"), "");
  EXPECT_EQ(active("b"), 1);
  // The first entry made it 1, and setting the same child again exits and re-enters it, which
  // gives 2 activations and 1 deactivation. The active count alone would not show this.
  EXPECT_EQ(probe("b")->activations, 2);
  EXPECT_EQ(probe("b")->deactivations, 1);
  ASSERT_EQ(lua.run("w.child = nil"), "");
  EXPECT_EQ(active("b"), 0);
  // Below an inactive wrap nothing changes.
  ASSERT_EQ(lua.run("w:Deactivate(); w.child = a"), "");
  EXPECT_EQ(active("a"), 0);
}

TEST_F(ActivationTest, HiddenNodesStillActivateTheirChild) {
  ASSERT_EQ(lua.run("p = test.Probe{id = 1}; h = kr.Hidden(p); h:Activate(); kr.DrawSceneNode(h)"), "");
  EXPECT_EQ(active("p"), 1);
  EXPECT_TRUE(probe_draw_log().empty());
  // Drawing the same probe through a plain wrap shows that the empty log came from the hidden node
  // and not from the probe.
  ASSERT_EQ(lua.run("kr.DrawSceneNode(kr.Wrap(p))"), "");
  EXPECT_EQ(probe_draw_log(), std::vector<int>{1});
}

TEST_F(ActivationTest, MethodsCheckTheirNode) {
  for (const char* method : {"Activate", "Deactivate", "Pause", "Resume"}) {
    // The dot call passes 5 in place of the node, so the method has to check its first argument
    // itself.
    std::string call = std::string("kr.SceneNode().") + method + "(5)";
    EXPECT_TRUE(ends_with(lua.run(call), "Expecting a value of type kr.SceneNode at position 1")) << method;
  }
}

TEST_F(ActivationTest, DeactivateAllScenesExitsEveryRootOnce) {
  ASSERT_EQ(lua.run("p = test.Probe(); a = kr.Wrap(p); b = kr.Wrap(p); a:Activate(); b:Activate(); p:Activate()"), "");
  // Two wraps and its own root make three paths. Dropping them all still gives a single
  // deactivation, when the last one goes.
  EXPECT_EQ(active("p"), 3);
  krDeactivateAllScenes(lua.L);
  EXPECT_EQ(active("p"), 0);
  EXPECT_EQ(active("a"), 0);
  EXPECT_EQ(probe("p")->deactivations, 1);
}

// --- speed ---

TEST_F(ActivationTest, PauseAndResumeReachTheCurrentDescendantsOnly) {
  // Setting a speed writes it into the nodes below at that moment and is not remembered for later
  // entries: q keeps 1 in a paused layer. Resume writes 1 everywhere, so the 0.5 given to p is
  // lost.
  ASSERT_EQ(lua.run("p = test.Probe(); l = kr.Layer(kr.Wrap(p)); l:Pause()"), "");
  EXPECT_EQ(node("l")->action_speed, 0);
  EXPECT_EQ(node("p")->action_speed, 0);
  ASSERT_EQ(lua.run("q = test.Probe(); kr.InsertLayerFront(l, q)"), "");
  EXPECT_EQ(node("q")->action_speed, 1) << "added after the pause";
  ASSERT_EQ(lua.run("p.action_speed = 0.5"), "");
  EXPECT_EQ(lua.eval("p.action_speed"), "0.5");
  ASSERT_EQ(lua.run("l:Resume()"), "");
  EXPECT_EQ(node("p")->action_speed, 1) << "individual speeds are not restored";
  ASSERT_EQ(lua.run("l.action_speed = 2"), "");
  EXPECT_EQ(node("q")->action_speed, 2);
  EXPECT_EQ(node("p")->action_speed, 2);
}

TEST_F(ActivationTest, ActionSpeedIsNoConstructorArgument) {
  EXPECT_TRUE(ends_with(lua.run("kr.SceneNode(2)"), "Too many arguments to function 'kr.SceneNode'"));
  EXPECT_EQ(lua.eval("kr.SceneNode{action_speed = 3}.action_speed"), "3");
}

// --- exclusive receiver ---

TEST_F(ActivationTest, TheExclusiveReceiverMustBeActiveAndGoesWhenItIsNot) {
  ASSERT_EQ(lua.run("p = test.Probe(); w = kr.Wrap(p)"), "");
  EXPECT_TRUE(ends_with(lua.run("kr.MakeSceneNodeExclusive(p)"), "scene node not active"));
  EXPECT_EQ(kr_exclusive_receiver, nullptr);
  ASSERT_EQ(lua.run("w:Activate(); kr.MakeSceneNodeExclusive(p)"), "");
  EXPECT_EQ(kr_exclusive_receiver, node("p"));
  // The second argument false releases the role only if the node holds it, so naming w leaves p in
  // place.
  ASSERT_EQ(lua.run("kr.MakeSceneNodeExclusive(w, false)"), "");
  EXPECT_EQ(kr_exclusive_receiver, node("p")) << "switching off another node changes nothing";
  ASSERT_EQ(lua.run("w:Deactivate()"), "");
  EXPECT_EQ(kr_exclusive_receiver, nullptr) << "cleared with its ancestor";
  ASSERT_EQ(lua.run("p:Activate(); kr.MakeSceneNodeExclusive(p, true); kr.MakeSceneNodeExclusive(p, false)"), "");
  EXPECT_EQ(kr_exclusive_receiver, nullptr);
  ASSERT_EQ(lua.run("kr.MakeSceneNodeExclusive(p); p:Deactivate()"), "");
  EXPECT_EQ(kr_exclusive_receiver, nullptr) << "cleared when deactivated directly";
  EXPECT_TRUE(ends_with(lua.run("kr.MakeSceneNodeExclusive()"), "Expecting at least 1 args, got 0."));
}

// --- actions ---

class NodeActionsTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The counter is global and would otherwise carry over the actions destroyed by earlier tests.
    probe_actions_destroyed = 0;
  }
  // The node takes over the action and the test never deletes it. The returned pointer is good
  // only until the node or a pass of krExecuteActions deletes the action.
  ProbeAction* add(KRSceneNode* owner, std::uintptr_t key = 0, bool exclusive = false) {
    auto* action = new ProbeAction(owner, key, exclusive);
    owner->add_action(action);
    return action;
  }
};

TEST_F(NodeActionsTest, ActionsAreScheduledExactlyWhileTheirNodeIsActive) {
  ASSERT_EQ(lua.run("p = test.Probe(); w = kr.Wrap(p)"), "");
  ProbeAction* before = add(node("p"));
  EXPECT_FALSE(before->scheduled);
  // Two paths lead to p here, so its actions stay scheduled when the wrap goes and stop only with
  // its own root.
  ASSERT_EQ(lua.run("w:Activate(); p:Activate()"), "");
  EXPECT_TRUE(before->scheduled);
  ProbeAction* after = add(node("p"));
  EXPECT_TRUE(after->scheduled) << "added to an active node";
  ASSERT_EQ(lua.run("w:Deactivate()"), "");
  EXPECT_TRUE(before->scheduled) << "still active through its own root";
  ASSERT_EQ(lua.run("p:Deactivate()"), "");
  EXPECT_FALSE(before->scheduled);
  EXPECT_FALSE(after->scheduled);
}

TEST_F(NodeActionsTest, AnExclusiveActionCancelsTheNodesActionsWithItsKey) {
  ASSERT_EQ(lua.run("n = kr.SceneNode()"), "");
  KRSceneNode* n = node("n");
  ProbeAction* same_key = add(n, 7);
  ProbeAction* other_key = add(n, 8);
  ProbeAction* replacement = add(n, 7, true);
  EXPECT_TRUE(same_key->cancelled);
  EXPECT_FALSE(other_key->cancelled);
  EXPECT_FALSE(replacement->cancelled);
  // Cancelling only marks the action; it stays in the node's list until the next pass deletes it,
  // after which same_key must not be read.
  EXPECT_EQ(*n->actions, (std::vector<KRAction*>{same_key, other_key, replacement}));
  krExecuteActions(0);
  EXPECT_EQ(*n->actions, (std::vector<KRAction*>{other_key, replacement})) << "the pass deleted the cancelled one";
}

TEST_F(NodeActionsTest, ADestroyedNodeDeletesItsActionsButLeavesCancelledOnesToThePass) {
  ASSERT_EQ(lua.run("n = kr.SceneNode(); n:Activate(); n:Deactivate()"), "");
  KRSceneNode* n = node("n");
  add(n);
  ProbeAction* cancelled = add(n);
  cancelled->cancel();
  ASSERT_EQ(lua.run("n = nil"), "");
  lua.collect();
  // Only the action that was not cancelled died with its node. The cancelled one lives on with its
  // node pointer cleared, so it can still be read here, and the pass deletes it.
  EXPECT_EQ(probe_actions_destroyed, 1);
  EXPECT_EQ(cancelled->node, nullptr);
  krExecuteActions(0);
  EXPECT_EQ(probe_actions_destroyed, 2);
}

// --- graphs that contain themselves ---

TEST_F(ActivationTest, DeepChainsActivateAndDraw) {
  // The 4990 wraps and the probe make 4991 levels, just under the limit of 5000, and each kind of
  // walk has to get through them.
  ASSERT_EQ(lua.run("deep = test.Probe{id = 7}; for i = 1, 4990 do deep = kr.Wrap(deep) end; deep:Activate()"), "");
  ASSERT_EQ(lua.run("kr.DrawSceneNode(deep); kr.PropagateEvent(deep, kr.Event{event = 'mouse_move'})"), "");
  ASSERT_EQ(lua.run("deep.action_speed = 0.5; deep:Deactivate()"), "");
  EXPECT_EQ(probe_draw_log(), std::vector<int>{7});
}

TEST_F(ActivationTest, LinksThatWouldMakeACycleAreLuaErrorsAndChangeNothing) {
  struct Case {
    const char* setup;
    const char* link;
    const char* unchanged;  // a Lua expression that must still be true
    const char* node;       // and the node whose activity must not change
    int active;
  };
  // The first link is a direct cycle, the second goes through a wrap: l would hold w, which holds
  // l. There l is active, so w would have a count above 0 if the insertion had entered it before
  // failing.
  const Case cases[] = {
      {"w = kr.Wrap(); w:Activate()", "w.child = w", "w.child == nil", "w", 1},
      {"l = kr.Layer(); w = kr.Wrap(l); l:Activate()", "kr.InsertLayerFront(l, w)", "kr.LayerSize(l) == 0", "w", 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(lua.run(c.setup), "");
    // The error is caught inside Lua, so an empty result means that the link failed with this very
    // message; otherwise the assert reports what came instead.
    EXPECT_EQ(lua.run(std::string("local ok, e = pcall(function() ") + c.link +
                      " end); assert(not ok and e:find('a scene node cannot contain itself', 1, true), e)"),
              "")
        << c.link;
    EXPECT_EQ(lua.run(std::string("assert(") + c.unchanged + ")"), "") << c.link;
    EXPECT_EQ(active(c.node), c.active) << c.link;
  }
}

TEST_F(ActivationTest, AChainPastTheDepthLimitIsALuaErrorThatUnwinds) {
  // Building the chain of 5002 nodes is no error; only walking it is.
  ASSERT_EQ(lua.run("deep = test.Probe{id = 1}; for i = 1, 5001 do deep = kr.Wrap(deep) end"), "");
  EXPECT_NE(lua.run("kr.DrawSceneNode(deep)").find("Scene graph nested more than 5000 deep"), std::string::npos);
  // Every level the guard counted was given back.
  ASSERT_EQ(lua.run("shallow = kr.Wrap(test.Probe{id = 2}); kr.DrawSceneNode(shallow)"), "");
  // The log holds only the 2, so the failed draw never got down to the probe at the bottom of the
  // deep chain.
  EXPECT_EQ(probe_draw_log(), std::vector<int>{2});
}
