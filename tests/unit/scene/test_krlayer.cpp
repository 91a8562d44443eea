/*
 * Checks the order, lifetime and activation of layer entries through the Lua functions that edit a
 * layer. Most tests build a layer from probes with known ids, draw it and compare the shared draw
 * log, which lists the bottom entry first. The log is global, so it has to be cleared before each
 * draw that is compared.
 */
#include <gtest/gtest.h>

#include "scene/krlayer.h"
#include "scene_test.h"
#include "support/gl_trace.h"
#include "support/gl_window.h"

namespace {
class LayerTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_EQ(lua.run("a = test.Probe{id = 1}; b = test.Probe{id = 2}; c = test.Probe{id = 3};"
                      "x = test.Probe{id = 4}; y = test.Probe{id = 5}"),
              "");
  }
  // The probe ids in drawing order, bottom first.
  std::vector<int> drawn(const char* layer) {
    probe_draw_log().clear();
    EXPECT_EQ(lua.run(std::string("kr.DrawSceneNode(") + layer + ")"), "");
    return probe_draw_log();
  }
  using Ids = std::vector<int>;
};
}  // namespace

TEST_F(LayerTest, TheFirstConstructorArgumentEndsUpInFront) {
  ASSERT_EQ(lua.run("l = kr.Layer(a, b, c)"), "");
  EXPECT_EQ(drawn("l"), (Ids{3, 2, 1}));
  EXPECT_EQ(lua.eval("kr.LayerSize(l)"), "3");
  EXPECT_EQ(lua.eval("kr.LayerSize(kr.Layer())"), "0");
  EXPECT_TRUE(ends_with(lua.run("kr.Layer(a, 5)"), "Expecting a value of type kr.SceneNode at position 2"));
}

TEST_F(LayerTest, FrontAndBackInsertAtTheEnds) {
  ASSERT_EQ(lua.run("l = kr.Layer(b); kr.InsertLayerFront(l, c); kr.InsertLayerBack(l, a)"), "");
  EXPECT_EQ(drawn("l"), (Ids{1, 2, 3}));
}

TEST_F(LayerTest, AboveAndBelowUseTheEarliestInsertedOccurrence) {
  // x is inserted at the front first, then again at the back: the earlier
  // insertion is the later one in drawing order.
  ASSERT_EQ(lua.run("l = kr.Layer(a); kr.InsertLayerFront(l, x); kr.InsertLayerBack(l, x)"), "");
  // Bottom first, the layer is now x, a, x, and the top x was inserted earliest, so it is the
  // reference. Above it goes y, giving 4 1 4 5; below it goes b, giving 4 1 2 4 5, and not next to
  // the x at the bottom.
  ASSERT_EQ(drawn("l"), (Ids{4, 1, 4}));
  ASSERT_EQ(lua.run("kr.InsertLayerAbove(l, x, y)"), "");
  EXPECT_EQ(drawn("l"), (Ids{4, 1, 4, 5}));
  ASSERT_EQ(lua.run("kr.InsertLayerBelow(l, x, b)"), "");
  EXPECT_EQ(drawn("l"), (Ids{4, 1, 2, 4, 5}));
  ASSERT_EQ(lua.run("kr.InsertLayerAbove(l, a, c)"), "");
  EXPECT_EQ(drawn("l"), (Ids{4, 1, 3, 2, 4, 5}));
}

TEST_F(LayerTest, AboveAndBelowNeedTheExistingNode) {
  ASSERT_EQ(lua.run("l = kr.Layer(a)"), "");
  for (const char* call : {"kr.InsertLayerAbove(l, b, c)", "kr.InsertLayerBelow(l, b, c)"}) {
    EXPECT_TRUE(ends_with(lua.run(call), "existing node not in layer")) << call;
  }
  // A failed insertion must leave the entries as they were.
  EXPECT_EQ(drawn("l"), (Ids{1}));
  EXPECT_TRUE(ends_with(lua.run("kr.InsertLayerAbove(l, a)"), "Expecting at least 3 args, got 2."));
  EXPECT_TRUE(ends_with(lua.run("kr.InsertLayerAbove(l, a, 1)"), "Expecting a value of type kr.SceneNode at position 3"));
}

TEST_F(LayerTest, RemoveTakesEveryOccurrenceAndReleasesTheNodes) {
  // One call takes out both entries of x; removing c, which was never in the layer, is no error.
  ASSERT_EQ(lua.run("l = kr.Layer(a, x, b, x); kr.RemoveFromLayer(l, x); kr.RemoveFromLayer(l, c)"), "");
  EXPECT_EQ(drawn("l"), (Ids{2, 1}));
  EXPECT_EQ(lua.eval("kr.LayerSize(l)"), "2");
  // Without its entries nothing keeps x alive.
  ASSERT_EQ(lua.run("weak = setmetatable({x}, {__mode = 'v'}); x = nil"), "");
  // The weak table does not hold x, so it reads nil after the collection only if the layer has let
  // go of the node too.
  lua.collect();
  EXPECT_EQ(lua.eval("weak[1]"), "nil");
  ASSERT_EQ(lua.run("kr.RemoveFromLayer(l, a); kr.RemoveFromLayer(l, b)"), "");
  EXPECT_EQ(lua.eval("kr.LayerSize(l)"), "0");
}

TEST_F(LayerTest, EntriesKeepTheirNodesAlive) {
  // The layer is the only holder of the wrap, and the wrap of its probe, so a draw after the
  // collection needs both links to keep their nodes alive.
  ASSERT_EQ(lua.run("l = kr.Layer(kr.Wrap(test.Probe{id = 9}))"), "");
  lua.collect();
  EXPECT_EQ(drawn("l"), (Ids{9}));
}

TEST_F(LayerTest, FunctionsCheckTheirArguments) {
  struct Case {
    const char* call;
    const char* error;
  };
  for (const Case& c : std::vector<Case>{
           {"kr.InsertLayerFront(kr.Layer())", "Expecting at least 2 args, got 1."},
           {"kr.InsertLayerFront(a, b)", "Expecting a value of type kr.Layer at position 1"},
           {"kr.InsertLayerBack(kr.Layer(), {})", "Expecting a value of type kr.SceneNode at position 2"},
           {"kr.RemoveFromLayer(kr.Layer(), kr.Event())", "Expecting a value of type kr.SceneNode at position 2"},
           {"kr.LayerSize()", "Expecting at least 1 args, got 0."},
           {"kr.LayerSize(a)", "Expecting a value of type kr.Layer at position 1"},
       }) {
    // The call runs a second time only when the check fails, to put the actual error in the
    // message.
    EXPECT_TRUE(ends_with(lua.run(c.call), c.error)) << c.call << ": " << lua.run(c.call);
  }
}

TEST_F(LayerTest, IsolatesEntriesWithTheMatrixOnlyWhenThereAreSeveral) {
  GLWindow window(16, 16);
  ASSERT_TRUE(window.ok());
  // The trace starts before the first draw, so the empty list of state calls below covers both the
  // layer with one entry and the empty one.
  GLTrace trace;
  probe_depth_log().clear();
  ASSERT_EQ(lua.run("kr.DrawSceneNode(kr.Layer(a))"), "");
  EXPECT_EQ(probe_depth_log(), Ids{1}) << "drawn without a push";
  ASSERT_EQ(lua.run("kr.DrawSceneNode(kr.Layer())"), "");
  EXPECT_TRUE(trace.state_calls().empty());
  probe_draw_log().clear();
  probe_depth_log().clear();
  ASSERT_EQ(lua.run("kr.DrawSceneNode(kr.Layer(a, b))"), "");
  // The depth is 1 outside any push, so a 2 for both entries means that each push was popped
  // before the next; nested pushes would log 2 and 3.
  EXPECT_EQ(probe_depth_log(), (Ids{2, 2})) << "each entry inside its own push";
  EXPECT_EQ(krModelviewDepth(), 1) << "and popped after it";
  EXPECT_EQ(probe_draw_log(), (Ids{2, 1}));
}

TEST_F(LayerTest, NodesListsTheEntriesInDrawingOrder) {
  ASSERT_EQ(lua.run("l = kr.Layer(a, x, b, x)"), "");
  EXPECT_EQ(lua.eval("#kr.LayerNodes(l)"), "4");
  ASSERT_EQ(lua.run("ids = {} for i, n in ipairs(kr.LayerNodes(l)) do ids[i] = n.id end"), "");
  EXPECT_EQ(lua.eval("table.concat(ids, ' ')"), "4 2 4 1") << "as drawn, the bottom first";
  EXPECT_EQ(drawn("l"), (Ids{4, 2, 4, 1}));
  EXPECT_EQ(lua.eval("#kr.LayerNodes(kr.Layer())"), "0");
  EXPECT_TRUE(ends_with(lua.run("kr.LayerNodes(a)"), "Expecting a value of type kr.Layer at position 1"));
}

TEST_F(LayerTest, ClearEmptiesTheLayerExitsEveryEntryAndReleasesTheNodes) {
  // x has two entries in an active layer and so counts two paths; clearing must take off both to
  // reach 0.
  ASSERT_EQ(lua.run("l = kr.Layer(a, x, x); l:Activate()"), "");
  EXPECT_EQ(lua.eval("kr.LayerSize(l)"), "3");
  ASSERT_EQ(lua.run("kr.ClearLayer(l)"), "");
  EXPECT_EQ(lua.eval("kr.LayerSize(l)"), "0");
  EXPECT_EQ(drawn("l"), (Ids{}));
  EXPECT_EQ(lua.object<KRSceneNode>("x")->active, 0) << "both of its entries exited";
  EXPECT_EQ(lua.object<KRSceneNode>("a")->active, 0);
  ASSERT_EQ(lua.run("weak = setmetatable({x}, {__mode = 'v'}); x = nil"), "");
  lua.collect();
  EXPECT_EQ(lua.eval("weak[1]"), "nil");
  // Clearing an empty layer is allowed. The layer itself stays active throughout, which is why a,
  // inserted afterwards, enters at once with a count of 1.
  ASSERT_EQ(lua.run("kr.InsertLayerFront(l, b); kr.ClearLayer(l); kr.ClearLayer(l); kr.InsertLayerFront(l, a)"), "");
  EXPECT_EQ(drawn("l"), (Ids{1})) << "a cleared layer fills again";
  EXPECT_EQ(lua.object<KRSceneNode>("a")->active, 1);
  EXPECT_TRUE(ends_with(lua.run("kr.ClearLayer()"), "Expecting at least 1 args, got 0."));
}
