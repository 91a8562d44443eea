// Culling in layers, seen from which entries draw: only those whose bounds
// meet the view, in their order, whatever changed since the last draw; all
// of them when the view cannot be mapped or the entries change too much.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "scene/krlayer.h"
#include "scene_test.h"
#include "support/gl_window.h"
#include "support/test_classes.h"

// A leaf that draws the box x1, y1, x2, y2 (it only logs its id).
class TestBoxProbe : public KRSceneNode {
 public:
  void draw() override { probe_draw_log().push_back(id); }
  int id = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;

 protected:
  KRBounds compute_bounds() override { return KRBounds::rect(x1, y1, x2, y2); }
};
KR_DECLARE_CLASS(TestBoxProbe);
KR_CLASS(TestBoxProbe, "test.BoxProbe", "kr.SceneNode",
         KR_FIELD(id), KR_FIELD(x1), KR_FIELD(y1), KR_FIELD(x2), KR_FIELD(y2));
KR_TEST_CLASS(TestBoxProbe);

namespace {

using Ids = std::vector<int>;

// A 100 x 100 window whose view runs from 0 to 100 on both axes; boxes is
// a Lua table of the probes with their positions, ids 1 up.
class CullingTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_TRUE(window.ok());
    krViewport(0, 0, 100, 100);
    krMatrixMode(KR_MATRIX_PROJECTION);
    krLoadIdentity();
    krOrtho(0, 100, 0, 100, -1, 1);
    krMatrixMode(KR_MATRIX_MODELVIEW);
    krLoadIdentity();
    krSetCulling(true);
  }
  void TearDown() override {
    krMatrixMode(KR_MATRIX_PROJECTION);
    krLoadIdentity();
    krMatrixMode(KR_MATRIX_MODELVIEW);
  }
  // A map of n x n boxes of side 8 on a 10-unit pitch from the origin, in
  // layer l under camera (a translate), ids by row from 1.
  void make_map(int n) {
    ASSERT_EQ(lua.run("boxes = {} l = kr.Layer() camera = kr.Translate(l, 0, 0) local n = " + std::to_string(n) +
                      " for j = 0, n - 1 do for i = 0, n - 1 do"
                      "  local b = test.BoxProbe{id = #boxes + 1, x1 = i * 10, y1 = j * 10,"
                      "                          x2 = i * 10 + 8, y2 = j * 10 + 8}"
                      "  boxes[#boxes + 1] = b; kr.InsertLayerFront(l, b) end end"),
              "");
  }
  Ids drawn(const char* node = "camera") {
    probe_draw_log().clear();
    krLoadIdentity();
    EXPECT_EQ(lua.run(std::string("kr.DrawSceneNode(") + node + ")"), "");
    return probe_draw_log();
  }
  // The ids of the boxes that meet the view moved by the camera, with the
  // pixel to spare the view has, in the layer's order.
  Ids expected(const char* order = "for i = 1, #boxes do visit(boxes[i]) end") {
    EXPECT_EQ(lua.run(std::string("ids = {} local cx, cy = camera.x, camera.y "
                                  "function visit(b) if b.x1 + cx <= 101 and b.x2 + cx >= -1 and "
                                  "b.y1 + cy <= 101 and b.y2 + cy >= -1 then ids[#ids + 1] = b.id end end ") +
                      order),
              "");
    Ids ids;
    int count = std::stoi(lua.eval("#ids"));
    for (int i = 1; i <= count; ++i) ids.push_back(std::stoi(lua.eval("ids[" + std::to_string(i) + "]")));
    return ids;
  }

  GLWindow window{100, 100};
};

}  // namespace

TEST_F(CullingTest, ABigLayerDrawsOnlyTheEntriesThatMeetTheView) {
  make_map(60);
  for (const char* at : {"0, 0", "-250, -130", "-595, -595", "-123.5, -77.25", "50, 50", "-1000, 0", "100, 100"}) {
    ASSERT_EQ(lua.run(std::string("camera.x, camera.y = ") + at), "");
    Ids ids = expected();
    EXPECT_EQ(drawn(), ids) << "camera at " << at;
    EXPECT_LT(ids.size(), 200u) << "the view holds a small part of the map";
  }
  krSetCulling(false);
  EXPECT_EQ(drawn().size(), 3600u) << "without culling every entry draws";
}

TEST_F(CullingTest, ChangesReachTheLayerBeforeItsNextDraw) {
  make_map(40);
  ASSERT_EQ(lua.run("camera.x, camera.y = -200, -200"), "");
  ASSERT_EQ(drawn(), expected());
  const char* changes[] = {
      "boxes[1].x1, boxes[1].y1, boxes[1].x2, boxes[1].y2 = 250, 250, 260, 260",   // into the view
      "boxes[1].x2 = 5000",                                                       // grows across it
      "boxes[800].x1, boxes[800].x2 = 900, 910",                                  // out of it
      "boxes[5].x1, boxes[5].y1 = -1e9, -1e9",                                     // far off the grid
      "boxes[6].x1 = 0/0",                                                        // nowhere
      "kr.RemoveFromLayer(l, boxes[2]) kr.InsertLayerAbove(l, boxes[7], boxes[2]) "
      "boxes[2].x1, boxes[2].y1, boxes[2].x2, boxes[2].y2 = 240, 240, 250, 250",
  };
  for (const char* change : changes) {
    ASSERT_EQ(lua.run(change), "") << change;
    Ids want = expected(
        "for _, n in ipairs(kr.LayerNodes(l)) do "
        "  if n.x1 ~= n.x1 then ids[#ids + 1] = n.id else visit(n) end end");
    EXPECT_EQ(drawn(), want) << change;
  }
}

TEST_F(CullingTest, EntriesKeepTheirOrderWhereverTheyAreInserted) {
  make_map(20);
  ASSERT_EQ(lua.run("for k = 1, 50 do local b = test.BoxProbe{id = 1000 + k, x1 = k, y1 = k, x2 = 90, y2 = 90}"
                    "  if k % 3 == 0 then kr.InsertLayerBack(l, b) elseif k % 3 == 1 then kr.InsertLayerFront(l, b)"
                    "  else kr.InsertLayerBelow(l, boxes[k * 3], b) end end "
                    "for k = 1, 200 do kr.InsertLayerAbove(l, boxes[1], test.BoxProbe{id = 2000 + k,"
                    "  x1 = 20, y1 = 20, x2 = 30, y2 = 30}) end"),
            "");
  EXPECT_EQ(drawn(), expected("for _, n in ipairs(kr.LayerNodes(l)) do visit(n) end"));
}

TEST_F(CullingTest, UnboundedEntriesAndUnmappableViewsDrawEverything) {
  make_map(10);
  ASSERT_EQ(lua.run("camera.x = 5000 p = test.Probe{id = -1} kr.InsertLayerBack(l, p)"), "");
  EXPECT_EQ(drawn(), Ids{-1}) << "a node that cannot tell what it draws always draws";
  krMatrixMode(KR_MATRIX_PROJECTION);
  krLoadIdentity();
  krFrustum(0, 100, 0, 100, 1, 10);
  krMatrixMode(KR_MATRIX_MODELVIEW);
  EXPECT_EQ(drawn().size(), 101u) << "under a perspective";
}

TEST_F(CullingTest, ALayerThatChangesWhollyEveryFrameIsDrawnWholeUntilItSettles) {
  make_map(40);
  ASSERT_EQ(lua.run("camera.x, camera.y = -100, -100 function shake(d) for _, b in ipairs(boxes) do"
                    "  b.x1 = b.x1 + d b.x2 = b.x2 + d end end"),
            "");
  drawn();
  int whole = 0;
  for (int frame = 0; frame < 40; ++frame) {
    ASSERT_EQ(lua.run(frame % 2 ? "shake(1)" : "shake(-1)"), "");
    Ids ids = drawn();
    if (ids.size() == 1600) {
      ++whole;
    } else {
      EXPECT_EQ(ids, expected()) << "frame " << frame;
    }
  }
  EXPECT_GT(whole, 30) << "the layer stops tracking bounds that change every frame";
  // Once the entries settle, culling comes back.
  Ids last;
  for (int frame = 0; frame < 200 && (last = drawn()).size() == 1600; ++frame) {}
  EXPECT_EQ(last, expected());
}

TEST_F(CullingTest, ALayerOffTheViewIsSkippedByItsParentAndFollowsItsEntries) {
  make_map(10);
  ASSERT_EQ(lua.run("inner = camera camera = kr.Translate(kr.Layer(inner, test.BoxProbe{id = -2, x1 = 0, y1 = 0,"
                    "  x2 = 1, y2 = 1}), 0, 0) inner.x = 300"),
            "");
  EXPECT_EQ(drawn(), Ids{-2}) << "the map's layer is off the view";
  ASSERT_EQ(lua.run("boxes[3].x1 = -300"), "");
  EXPECT_EQ(drawn(), (Ids{-2, 3})) << "one of its boxes grew into the view";
}

TEST_F(CullingTest, ParentsAndChildrenMayBeCollectedInEitherOrder) {
  ASSERT_EQ(lua.run("c = test.BoxProbe{x2 = 1, y2 = 1} do local w = kr.Translate(c, 1, 2) local l = kr.Layer(w, c) end "
                    "collectgarbage() collectgarbage() c.x2 = 3 "
                    "do local w = kr.Translate(test.BoxProbe{}) local l = kr.Layer(w) end collectgarbage()"),
            "");
  EXPECT_EQ(lua.eval("c.x2"), "3");
}

TEST_F(CullingTest, ChangesReachEveryPlaceANodeIsLinkedAfterOtherLinksGo) {
  make_map(10);
  // x sits in the map twice and under two wrappers in a second big layer;
  // links go and come, and each time a move of x must reach every place
  // it is still in.
  ASSERT_EQ(lua.run("x = test.BoxProbe{id = -3, x1 = 500, y1 = 500, x2 = 510, y2 = 510}"
                    "w1 = kr.Wrap(x) w2 = kr.Wrap(x) kr.InsertLayerFront(l, x) kr.InsertLayerBack(l, x)"
                    "other = kr.Layer() for i = 1, 40 do kr.InsertLayerFront(other, test.BoxProbe{id = 5000 + i,"
                    "  x1 = 900, y1 = 900, x2 = 901, y2 = 901}) end "
                    "kr.InsertLayerFront(other, w1) kr.InsertLayerFront(other, w2) "
                    "camera = kr.Translate(kr.Layer(l, other), 0, 0)"),
            "");
  auto times_x_drawn = [this]() {
    Ids ids = drawn();
    return std::count(ids.begin(), ids.end(), -3);
  };
  ASSERT_EQ(times_x_drawn(), 0);
  const struct {
    const char* step;
    long places;
  } cases[] = {
      {"", 4},
      {"w1.child = nil", 3},
      {"kr.RemoveFromLayer(l, x)", 1},
      {"w1.child = x", 2},
      {"w2.child = nil", 1},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(lua.run(c.step), "") << c.step;
    ASSERT_EQ(lua.run("x.x1, x.y1, x.x2, x.y2 = 5, 5, 15, 15"), "");
    EXPECT_EQ(times_x_drawn(), c.places) << "moved into the view after " << c.step;
    ASSERT_EQ(lua.run("x.x1, x.y1, x.x2, x.y2 = 500, 500, 510, 510"), "");
    EXPECT_EQ(times_x_drawn(), 0) << "moved out again after " << c.step;
  }
}
