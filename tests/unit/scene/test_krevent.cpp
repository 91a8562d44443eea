/*
 * Checks how events reach handlers: the hit test of one handler, the propagation through a graph,
 * the Lua event object and the boxes handlers get by default. The propagation tests build a graph
 * in Lua, attach C++ handlers to its nodes and read the copies those handlers stored. The box
 * tests add handlers from Lua under a global hook that supplies bounds for chosen probes, so their
 * fixture must put the previous hook back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene/krevent.h"
#include "scene/krtransform.h"
#include "scene_test.h"

namespace {
// Records the copies it is handed; consumes when told to.
class RecordingHandler : public KREventHandler {
 public:
  // The vector belongs to the test and must outlive the last consume; it may be null where only
  // hit is called.
  RecordingHandler(int filter, std::optional<KREventBox> box, std::vector<KREvent>* seen, bool consumes = true)
      : KREventHandler(filter, box), seen_(seen), consumes_(consumes) {}
  bool consume(lua_State*, KRSceneNode* node, KREvent* event) override {
    EXPECT_EQ(event->node, node);
    EXPECT_EQ(event->handler, this);
    // Stored by value, because the dispatch restores the caller's event afterwards and a kept
    // pointer would lose the local coordinates.
    seen_->push_back(*event);
    return consumes_;
  }

 private:
  std::vector<KREvent>* seen_;
  bool consumes_;
};

KREvent pointer_event(int code, float x, float y, float prev_x, float prev_y) {
  KREvent e;
  e.code = code;
  e.x = e.orig_x = x;
  e.y = e.orig_y = y;
  e.prev_x = prev_x;
  e.prev_y = prev_y;
  return e;
}

const KREventBox kUnitBox = {0, 0, 1, 1};
}  // namespace

TEST(EventHit, EnterAndExitBitsAreAddedOnTheMoveThatCrossesTheBox) {
  struct Case {
    const char* what;
    int filter;
    int code;
    float x, y, prev_x, prev_y;
    bool hit;
    int code_after;  // what the hit test leaves in the event
  };
  // The enter or exit bit depends on the filter's direction and the crossing, and stays set even
  // when the rest of the filter fails. Under filter 0x314 a move 0x504 into the box becomes 0x514,
  // but 0x514 & 0x314 is only 0x114, so there is no hit. Under 0x114 a move 0x304 becomes 0x314,
  // which holds all the filter's bits.
  const Case cases[] = {
      {"mouse enter", 0x514, 0x504, 0.5f, 0.5f, 2, 2, true, 0x514},
      {"mouse enter, already inside", 0x514, 0x504, 0.5f, 0.5f, 0.6f, 0.6f, false, 0x504},
      {"mouse enter, staying outside", 0x514, 0x504, 2, 2, 3, 3, false, 0x504},
      {"mouse exit", 0x524, 0x504, 2, 0.5f, 0.5f, 0.5f, true, 0x524},
      {"mouse exit, entering", 0x524, 0x504, 0.5f, 0.5f, 2, 0.5f, false, 0x504},
      {"touch enter from a mouse move", 0x314, 0x504, 0.5f, 0.5f, 2, 2, false, 0x514},
      {"pointer enter from a touch move", 0x114, 0x304, 0.5f, 0.5f, 2, 2, true, 0x314},
      {"plain move inside", 0x504, 0x504, 0.5f, 0.5f, 2, 2, true, 0x504},
      {"edges count as inside", 0x501, 0x501, 1, 0, 0, 0, true, 0x501},
      {"down outside", 0x501, 0x501, 1.01f, 0, 0, 0, false, 0x501},
      {"enter needs a move", 0x514, 0x501, 0.5f, 0.5f, 2, 2, false, 0x501},
  };
  for (const Case& c : cases) {
    RecordingHandler handler(c.filter, kUnitBox, nullptr);
    KREvent e = pointer_event(c.code, c.x, c.y, c.prev_x, c.prev_y);
    EXPECT_EQ(handler.hit(&e), c.hit) << c.what;
    EXPECT_EQ(e.code, c.code_after) << c.what;
  }
}

TEST(EventHit, WithoutABoxOnlyTheFilterCounts) {
  RecordingHandler any(0, std::nullopt, nullptr);
  // The filter 0 asks for no bits and takes both events, while 0x800 takes the key event and
  // refuses the touch.
  RecordingHandler keys(0x800, std::nullopt, nullptr);
  KREvent key;
  key.code = KR_EVENT_KEY_UP;
  KREvent far = pointer_event(KR_EVENT_TOUCH_DOWN, 1e9f, -1e9f, 0, 0);
  EXPECT_TRUE(any.hit(&key));
  EXPECT_TRUE(any.hit(&far));
  EXPECT_TRUE(keys.hit(&key));
  EXPECT_FALSE(keys.hit(&far));
}

using PropagationTest = SceneTest;

TEST_F(PropagationTest, TheHandlerSeesTheEnterCodeInItsCopyAndTheEventComesBackUnchanged) {
  // The translate shifts the node by 10, so x = 10.5 arrives as 0.5, inside the unit box, and the
  // previous 20 arrives as 10, outside it. Both positions must be mapped for the crossing to be
  // seen.
  ASSERT_EQ(lua.run("n = kr.SceneNode(); root = kr.Translate(n, 10, 0)"), "");
  std::vector<KREvent> seen;
  node("n")->add_event_handler(new RecordingHandler(0x514, kUnitBox, &seen));
  KREvent e = pointer_event(KR_EVENT_MOUSE_MOVE, 10.5f, 0.5f, 20, 0.5f);
  krPropagateEvent(lua.L, node("root"), &e);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, 0x514);
  EXPECT_FLOAT_EQ(seen[0].x, 0.5f);
  EXPECT_FLOAT_EQ(seen[0].prev_x, 10);
  EXPECT_EQ(seen[0].node, node("n"));
  // Mapped coordinates, enter bit and node belong to the delivery alone; the caller gets its own
  // values back and can reuse the event.
  EXPECT_EQ(e.code, KR_EVENT_MOUSE_MOVE);
  EXPECT_EQ(e.x, 10.5f);
  EXPECT_EQ(e.prev_x, 20);
  EXPECT_EQ(e.node, nullptr);
  // The node reports the code by no name.
  krLuaPushEvent(lua.L, seen[0]);
  lua_setglobal(lua.L, "copy");
  EXPECT_EQ(lua.eval("copy.event"), "nil");
  EXPECT_EQ(lua.eval("copy.x"), "0.5");
}

TEST_F(PropagationTest, HandlersOfANodeDestroyedWhileQueuedAreDeletedByTheDispatch) {
  // The first handler collects the node of the second, which is still queued.
  class Collector : public KREventHandler {
   public:
    explicit Collector(LuaState* lua) : KREventHandler(0, std::nullopt), lua_(lua) {}
    bool consume(lua_State*, KRSceneNode*, KREvent*) override {
      // The layer entry and the global both hold the node, so both must go before the collection
      // can destroy it.
      EXPECT_EQ(lua_->run("kr.RemoveFromLayer(root, doomed); doomed = nil"), "");
      lua_->collect();
      // Not consuming lets the dispatch go on to the queued handler, so an empty record means that
      // it was skipped, not cut off.
      return false;
    }

   private:
    LuaState* lua_;
  };
  ASSERT_EQ(lua.run("front = kr.SceneNode(); doomed = kr.SceneNode(); root = kr.Layer(front, doomed)"), "");
  std::vector<KREvent> seen;
  node("front")->add_event_handler(new Collector(&lua));
  node("doomed")->add_event_handler(new RecordingHandler(0, std::nullopt, &seen));
  KREvent e = pointer_event(KR_EVENT_MOUSE_DOWN, 0, 0, 0, 0);
  krPropagateEvent(lua.L, node("root"), &e);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(lua.eval("kr.LayerSize(root)"), "1");
}

TEST_F(PropagationTest, PropagatingAgainFromAHandlerKeepsBothDispatchesApart) {
  class Nested : public KREventHandler {
   public:
    Nested(KRSceneNode* inner, std::vector<KREvent>* seen) : KREventHandler(0, std::nullopt), inner_(inner), seen_(seen) {}
    bool consume(lua_State* L, KRSceneNode*, KREvent* event) override {
      KREvent again = *event;
      again.node = nullptr;
      again.handler = nullptr;
      for (int i = 0; i < 100; ++i) krPropagateEvent(L, inner_, &again);
      // Recorded after the inner dispatches, so that a node they had overwritten in the outer
      // event would show up in the copy.
      seen_->push_back(*event);
      return false;
    }

   private:
    KRSceneNode* inner_;
    std::vector<KREvent>* seen_;
  };
  ASSERT_EQ(lua.run("inner = kr.SceneNode(); a = kr.SceneNode(); b = kr.SceneNode(); root = kr.Layer(a, b)"), "");
  std::vector<KREvent> outer_seen, inner_seen;
  // This handler consumes each inner event, yet b must still receive the outer one: consumption
  // ends only its own dispatch.
  node("inner")->add_event_handler(new RecordingHandler(0, std::nullopt, &inner_seen));
  node("a")->add_event_handler(new Nested(node("inner"), &outer_seen));
  node("b")->add_event_handler(new RecordingHandler(0, std::nullopt, &outer_seen));
  KREvent e = pointer_event(KR_EVENT_MOUSE_DOWN, 0, 0, 0, 0);
  krPropagateEvent(lua.L, node("root"), &e);
  EXPECT_EQ(inner_seen.size(), 100u);
  ASSERT_EQ(outer_seen.size(), 2u);
  EXPECT_EQ(outer_seen[0].node, node("a"));
  EXPECT_EQ(outer_seen[1].node, node("b"));
}

// --- the event class ---

TEST_F(PropagationTest, EventObjectsStartEmptyAndTakeTheirFieldsInOrder) {
  EXPECT_EQ(lua.eval("kr.Event().x + kr.Event().button"), "0");
  EXPECT_EQ(lua.eval("kr.Event().event"), "nil");
  EXPECT_EQ(lua.eval("kr.Event().key"), "unknown");
  // The positional order is x, y, orig_x, orig_y, button, touch, key, event. A ninth argument is
  // an error, so the previous position cannot be passed this way.
  ASSERT_EQ(lua.run("e = kr.Event(1, 2, 3, 4, 5, 6, '[', 'touch_up')"), "");
  EXPECT_EQ(lua.eval("e.x .. e.y .. e.orig_x .. e.orig_y .. e.button .. e.touch"), "123456");
  EXPECT_EQ(lua.eval("e.key .. ' ' .. e.event"), "[ touch_up");
  lua_getglobal(lua.L, "e");
  // The pointer leads into the object that the global e keeps alive, so it outlasts the pop and
  // shows later assignments from Lua.
  KREvent* e = kr_expect_KREvent(lua.L, -1);
  lua_pop(lua.L, 1);
  EXPECT_EQ(e->key, 45);
  EXPECT_EQ(e->code, 0x302);
  EXPECT_TRUE(ends_with(lua.run("kr.Event(1, 2, 3, 4, 5, 6, 7, 'key_up', 9)"), "Too many arguments to function 'kr.Event'"));
  ASSERT_EQ(lua.run("e.key = ']'; e.event = 'key_down'"), "");
  EXPECT_EQ(e->key, 44);
  EXPECT_EQ(e->code, 0x801);
  EXPECT_EQ(lua.eval("kr_metatables['kr.Event'].is['kr.SceneNode']"), "nil");
}

TEST_F(PropagationTest, PushedEventsCarryEveryField) {
  KREvent e = pointer_event(KR_EVENT_TOUCH_MOVE, 1, 2, 3, 4);
  e.touch = 2;
  krLuaPushEvent(lua.L, e);
  KREvent* copy = kr_expect_KREvent(lua.L, -1);
  EXPECT_EQ(copy->prev_x, 3);
  EXPECT_EQ(copy->prev_y, 4);
  EXPECT_EQ(copy->touch, 2);
  EXPECT_EQ(copy->code, KR_EVENT_TOUCH_MOVE);
  lua_pop(lua.L, 1);
}

// --- handler boxes on nodes with bounds of their own ---

namespace {
// Probes with id 1 stand in for nodes with bounds (meshes): 1..2 on both axes.
bool probe_bounds(lua_State* L, int index, KREventBox* box) {
  // The type check has to come before the cast, since a cast from void* checks nothing.
  if (!kr_is_TestProbe(L, index)) return false;
  auto* probe = static_cast<TestProbe*>(lua_touserdata(L, index));
  if (probe->id != 1) return false;
  *box = {1, 1, 2, 2};
  return true;
}

class HandlerBoxTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    saved_bounds_ = krSetNodeEventBounds(probe_bounds);
  }
  // Meshes install the real hook when their library opens; later tests need it back.
  void TearDown() override { krSetNodeEventBounds(saved_bounds_); }
  // The box of the handler that the call adds to the node named target:
  // n has bounds, m has none.
  std::optional<KREventBox> box_of(const char* target, const std::string& call) {
    EXPECT_EQ(lua.run("n = test.Probe{id = 1}; m = kr.SceneNode(); " + call), "") << call;
    KRSceneNode* added_to = node(target);
    EXPECT_EQ(added_to->event_handlers->size(), 1u) << call;
    return added_to->event_handlers->back()->box;
  }

 private:
  bool (*saved_bounds_)(lua_State*, int, KREventBox*) = nullptr;
};

bool same_box(const std::optional<KREventBox>& box, float x1, float y1, float x2, float y2) {
  return box && box->x1 == x1 && box->y1 == y1 && box->x2 == x2 && box->y2 == y2;
}
}  // namespace

// Presses, enters and exits take the node's bounds as their box. Moves, releases, keys and the
// general handler get none, and neither does a press on a node without bounds.
TEST_F(HandlerBoxTest, NodesWithBoundsLendThemToPressesAndCrossings) {
  const char* with_bounds[] = {"kr.AddMouseDownHandler(n, print)", "kr.AddPointerDownHandler(n, print)",
                               "kr.AddTouchDownHandler(n, print)", "kr.AddMouseEnterHandler(n, print)",
                               "kr.AddPointerExitHandler(n, print)", "kr.AddTouchExitHandler(n, print)"};
  for (const char* call : with_bounds) EXPECT_TRUE(same_box(box_of("n", call), 1, 1, 2, 2)) << call;
  const char* without[] = {"kr.AddMouseMoveHandler(n, print)", "kr.AddMouseUpHandler(n, print)",
                           "kr.AddEventHandler(n, print)", "kr.AddKeyDownHandler(n, print)"};
  for (const char* call : without) EXPECT_FALSE(box_of("n", call)) << call;
  EXPECT_FALSE(box_of("m", "kr.AddMouseDownHandler(m, print)"));
}

TEST_F(HandlerBoxTest, AThirdArgumentEnlargesTheBoundsOrIsALeftEdge) {
  // With bounds, a single number is a margin: 1 - 0.5 and 2 + 0.5 turn 1..2 into 0.5..2.5, even
  // for a move. Without bounds it is x1, and the other sides lie 1000000 out. Two or four numbers
  // are edges and replace the bounds.
  EXPECT_TRUE(same_box(box_of("n", "kr.AddMouseMoveHandler(n, print, 0.5)"), 0.5f, 0.5f, 2.5f, 2.5f));
  EXPECT_TRUE(same_box(box_of("m", "kr.AddMouseDownHandler(m, print, 0.5)"), 0.5f, -1000000, 1000000, 1000000));
  EXPECT_TRUE(same_box(box_of("n", "kr.AddMouseDownHandler(n, print, 3, 4)"), 3, 4, 1000000, 1000000));
  EXPECT_TRUE(same_box(box_of("n", "kr.AddMouseDownHandler(n, print, 3, 4, 5, 6)"), 3, 4, 5, 6));
}
