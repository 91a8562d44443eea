// Tween actions on engine fields of every kind, tween records and sets, and
// the references script tweens and actions hold.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/krscene.h"
#include "scene/krtween.h"
#include "scene_test.h"
#include "support/test_classes.h"

// A node with a field for each case that tweens tell apart: a float, an integer, a boolean, a
// property without a setter, and two properties over the same storage.
class TestGauge : public KRSceneNode {
 public:
  float get_limit() const { return limit; }
  // The accessors of left and right are one function, as identical-code
  // folding in a linker can make two getters.
  float get_twin() const { return twin; }
  void set_twin(float value) { twin = value; }
  float level = 0;
  float twin = 0;
  float limit = 5;
  int count = 0;
  bool on = false;
};
KR_DECLARE_CLASS(TestGauge);
// `limit` is registered with a getter alone, which makes it read-only to tweens. `left` and
// `right` name the same getter and setter, so the two fields cannot be told apart by their
// accessor functions.
KR_CLASS(TestGauge, "test.Gauge", "kr.SceneNode",
         KR_FIELD(level),
         KR_PROPERTY_RO(limit, get_limit),
         KR_FIELD(count),
         KR_FIELD(on),
         KR_PROPERTY(left, get_twin, set_twin),
         KR_PROPERTY(right, get_twin, set_twin));
KR_TEST_CLASS(TestGauge);

namespace {
class TweenTest : public SceneTest {
 protected:
  // The base fixture goes first because the script needs its Lua state. Each test then finds an
  // activated gauge in the global `g`, with count and level at 0.
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_EQ(lua.run("g = test.Gauge() g:Activate()"), "");
  }
  void TearDown() override {
    ASSERT_EQ(lua.run("g:Deactivate() kr.ExecuteActions(0)"), "");
  }
  // Runs n passes of dt seconds and joins the value of `count` after each with spaces, so that one
  // comparison covers the whole course of a tween, as in "13 15 20".
  std::string steps(int n, float dt) {
    std::string values;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(lua.run("kr.ExecuteActions(" + std::to_string(dt) + ")"), "");
      values += (i ? " " : "") + lua.eval("g.count");
    }
    return values;
  }
};
}  // namespace

TEST_F(TweenTest, IntegerFieldsRoundWhileRunningAndTruncateTheTarget) {
  // The running values are rounded, so 0.675 and 1.35 both show as 1.
  ASSERT_EQ(lua.run("kr.AddTween(g, 'count', 2.7, 1, 0, nil, nil)"), "");
  // 2.7 * 0.25 = 0.675 and 2.7 * 0.5 = 1.35, then the target cut to 2.
  EXPECT_EQ(steps(4, 0.25f), "1 1 2 2");
  ASSERT_EQ(lua.run("kr.AddTween(g, 'count', -2.7, 0, 0, nil, nil)"), "");
  // Cutting -2.7 goes towards zero and gives -2, where rounding would give -3. With a duration of
  // 0 a single pass reaches the target.
  EXPECT_EQ(steps(1, 0.25f), "-2");
}

TEST_F(TweenTest, IntegerTweensStartFromTheFieldsValue) {
  ASSERT_EQ(lua.run("g.count = 10 kr.AddTween(g, 'count', 20, 1, 0, nil, nil)"), "");
  // The tween covers the distance from 10 to 20: a quarter of the way is 12.5, which rounds up to
  // 13, and half is 15. The third pass writes the target itself.
  EXPECT_EQ(steps(3, 0.25f), "13 15 20");
}

TEST_F(TweenTest, FieldsThatCannotBeTweened) {
  // Lua puts the script position in front of its error messages, so only their endings are
  // compared.
  EXPECT_PRED2(ends_with, lua.run("kr.AddTween(g, 'limit', 1, 1, 0, nil, nil)"), "Field limit is read-only");
  EXPECT_PRED2(ends_with, lua.run("kr.AddTween(g, 'on', 1, 1, 0, nil, nil)"), "Field on is not a number");
  EXPECT_PRED2(ends_with, lua.run("kr.AddTween(g, {}, 1, 1, 0, nil, nil)"),
               "Field table does not exist, or object not a scene node");
}

TEST_F(TweenTest, AnIntegerAndAFloatTweenOnOneNodeDoNotReplaceEachOther) {
  ASSERT_EQ(lua.run("kr.AddTween(g, 'count', 4, 0.5, 0, nil, nil) kr.AddTween(g, 'level', 4, 0.5, 0, nil, nil)"),
            "");
  // Two passes of 0.25 complete both tweens of 0.5 seconds. The returned string is not needed; had
  // the second tween displaced the first, `count` would not reach 4.
  steps(2, 0.25f);
  EXPECT_EQ(lua.eval("g.count .. ' ' .. g.level"), "4 4");
}

// A weak table, to see which functions and nodes have been collected.
static const char* kTrackFunction = "weak = setmetatable({}, {__mode = 'v'}) ";

TEST_F(TweenTest, ACancelledOnDoneFunctionIsReleased) {
  // `f` is a local, so once the chunk returns only the first tween can keep it alive. The second
  // tween on the same field replaces that one, which must drop the function without calling it.
  ASSERT_EQ(lua.run(std::string(kTrackFunction) +
                    "local f = function() error('never') end "
                    "weak.f = f "
                    "kr.AddTween(g, 'level', 1, 1, 0, nil, f) "
                    "kr.AddTween(g, 'level', 2, 1, 0, nil, nil)"),
            "");
  lua.collect();
  EXPECT_EQ(lua.eval("weak.f"), "nil");
  // If the replaced tween were still running its callback, the error raised by `f` could surface
  // in a pass like this one.
  EXPECT_EQ(lua.run("kr.ExecuteActions(0.25)"), "");
}

TEST_F(TweenTest, FinishedActionsAndOnDoneFunctionsAreReleased) {
  // Both actions end within the single pass: the function by returning true, the tween through its
  // duration of 0. The counter shows that the callback ran exactly once before it was released.
  ASSERT_EQ(lua.run(std::string(kTrackFunction) +
                    "done = 0 "
                    "local f = function(node) done = done + 1 end "
                    "weak.f = f "
                    "weak.a = function() return true end "
                    "kr.AddAction(g, weak.a) "
                    "kr.AddTween(g, 'level', 1, 0, 0, nil, f) "
                    "kr.ExecuteActions(0.25)"),
            "");
  lua.collect();
  EXPECT_EQ(lua.eval("done"), "1");
  EXPECT_EQ(lua.eval("weak.f"), "nil");
  EXPECT_EQ(lua.eval("weak.a"), "nil");
}

TEST_F(TweenTest, ActionsDoNotKeepTheirNodeAlive) {
  // `n` is never activated and is held only by the local, so after the chunk nothing but its own
  // action and tween could keep it alive.
  ASSERT_EQ(lua.run(std::string(kTrackFunction) +
                    "local n = test.Gauge() "
                    "weak.n = n "
                    "kr.AddAction(n, function() end) "
                    "kr.AddTween(n, 'level', 1, 1, 0, nil, function() end)"),
            "");
  lua.collect();
  EXPECT_EQ(lua.eval("weak.n"), "nil");
}

// --- records and sets ---

namespace {
// Plain functions in the form that tween records take. They cast without a check, so they may be
// used only with a TestGauge.
float read_level(KRObject* o) { return static_cast<TestGauge*>(o)->level; }
void write_level(KRObject* o, float v) { static_cast<TestGauge*>(o)->level = v; }
}  // namespace

TEST(TweenRecord, WritesBeforeAdvancingAndFinishesAfterReachingOne) {
  TestGauge gauge;
  gauge.level = 2;
  KRTween tween;
  // The start value is read from the object here, which is why `level` is set to 2 beforehand.
  krInitTween(&tween, &gauge, read_level, write_level, 6, 1, 0.5f, krEase_linear);
  EXPECT_EQ(tween.start, 2);
  EXPECT_EQ(tween.t, 0);
  std::vector<float> levels;
  std::vector<bool> finished;
  for (int i = 0; i < 8; ++i) {
    // Each call writes the value for the current t and then moves t on. The sixth call writes 5
    // and brings t to 1 but still gives false; the seventh writes 6 and gives true. Calling once
    // more repeats the target and true.
    finished.push_back(krAdvanceTween(&tween, 0.25f));
    levels.push_back(gauge.level);
  }
  // Two steps of delay, then t = 0, 0.25, 0.5, 0.75, 1, and the target.
  EXPECT_EQ(levels, std::vector<float>({2, 2, 2, 3, 4, 5, 6, 6}));
  EXPECT_EQ(finished, std::vector<bool>({false, false, false, false, false, false, true, true}));
}

TEST(TweenRecord, ZeroDurationFinishesOnTheSecondCall) {
  TestGauge gauge;
  KRTween tween;
  krInitTween(&tween, &gauge, read_level, write_level, 3, 0, 0, krEase_linear);
  // Even with no duration, the first call writes the start value and only the second writes the
  // target.
  EXPECT_FALSE(krAdvanceTween(&tween, 0));
  EXPECT_TRUE(krAdvanceTween(&tween, 0));
  EXPECT_EQ(gauge.level, 3);
}

TEST(TweenSetRecords, AppendDoublesAndIndexRefills) {
  TestGauge gauge;
  KRTweenSet set;
  EXPECT_EQ(set.capacity, 4);
  for (int i = 0; i < 5; ++i) {
    // An index of -1 appends and returns the new position. The fifth record no longer fits the
    // initial 4 places, so the capacity doubles to 8.
    EXPECT_EQ(set.add(&gauge, read_level, write_level, static_cast<float>(i), 1, 0, krEase_linear, -1), i);
  }
  EXPECT_EQ(set.count, 5);
  EXPECT_EQ(set.capacity, 8);
  EXPECT_EQ(set.tweens[4].target, 4);
  // A position of 1 overwrites that record and returns the same index, leaving the count alone.
  EXPECT_EQ(set.add(&gauge, read_level, write_level, 9, 1, 0, krEase_out, 1), 1);
  EXPECT_EQ(set.count, 5);
  EXPECT_EQ(set.tweens[1].target, 9);
  EXPECT_EQ(set.tweens[1].ease, krEase_out);
}

TEST_F(TweenTest, TweenSetsAdvanceTheirRecordsAndDropFinishedOnes) {
  // With a set as first argument, kr.AddTween reports whether the object has the field; the
  // unknown 'x' gives false and not an error.
  ASSERT_EQ(lua.run("s = kr.TweenSet() "
                    "found = kr.AddTween(s, g, 'level', 2, 0.5) "
                    "missing = kr.AddTween(s, g, 'x', 2, 0.5)"),
            "");
  EXPECT_EQ(lua.eval("found"), "true");
  EXPECT_EQ(lua.eval("missing"), "false");
  std::string levels;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(lua.run("s:Advance(0.25)"), "");
    levels += lua.eval("g.level") + " ";
  }
  // A step of 0.25 is half of the duration, so the writes are 0, 1 and 2. The third call finishes
  // the record, and the fourth finds nothing left to change.
  EXPECT_EQ(levels, "0 1 2 2 ");
  lua_getglobal(lua.L, "s");
  EXPECT_EQ(kr_expect_KRTweenSet(lua.L, -1)->count, 0);
  lua_pop(lua.L, 1);
}

TEST_F(TweenTest, TweenSetsKeepTheirObjectsAlive) {
  // Unlike an action, a set must hold on to its objects, since after this chunk nothing else
  // refers to `n`.
  ASSERT_EQ(lua.run(std::string(kTrackFunction) +
                    "s = kr.TweenSet() "
                    "local n = test.Gauge() "
                    "weak.n = n "
                    "kr.AddTween(s, n, 'level', 1, 0.5, 'out')"),
            "");
  lua.collect();
  EXPECT_EQ(lua.eval("weak.n ~= nil"), "true");
  // The first call writes the start value and the second the target, which ends the record and
  // lets go of the node. Steps longer than the duration still stop exactly at the target.
  ASSERT_EQ(lua.run("s:Advance(1) s:Advance(1)"), "");
  EXPECT_EQ(lua.eval("weak.n.level"), "1");
  lua.collect();
  EXPECT_EQ(lua.eval("weak.n"), "nil");
}

TEST_F(TweenTest, TweenSetErrors) {
  ASSERT_EQ(lua.run("s = kr.TweenSet()"), "");
  EXPECT_PRED2(ends_with, lua.run("kr.AddTween(s, g, 'level', 1)"), "Expecting at least 5 args, got 4.");
  EXPECT_PRED2(ends_with, lua.run("kr.AddTween(s, g, 'limit', 1, 1)"), "Field limit is read-only");
  // Records in a set work on floats only, so the integer field is refused here although an action
  // can tween it.
  EXPECT_PRED2(ends_with, lua.run("kr.AddTween(s, g, 'count', 1, 1)"), "Field count is not a float");
  EXPECT_PRED2(ends_with, lua.run("kr.AddTween(s, g, 'level', 1, 1, 'wobble')"),
               "Invalid easing function: wobble");
  EXPECT_EQ(lua.eval("kr.AddTween(s, {}, 'level', 1, 1)"), "false");
  EXPECT_EQ(lua.eval("kr.AddTween(s, nil, 'level', 1, 1)"), "false");
}

TEST_F(TweenTest, FieldsWhoseAccessorsShareTheirCodeAreExclusivePerField) {
  ASSERT_EQ(lua.run("kr.AddTween(g, 'left', 1, 1, 0, nil, nil) kr.AddTween(g, 'right', 2, 1, 0, nil, nil)"), "");
  // Both cancels succeed only if the tweens are told apart by field, because `left` and `right`
  // have identical accessors. The second pair below uses one field twice, so a single tween
  // remains to be removed.
  EXPECT_EQ(lua.eval("kr.CancelTween(g, 'left')"), "true");
  EXPECT_EQ(lua.eval("kr.CancelTween(g, 'right')"), "true");
  ASSERT_EQ(lua.run("kr.AddTween(g, 'left', 1, 1, 0, nil, nil) kr.AddTween(g, 'left', 3, 1, 0, nil, nil)"), "");
  EXPECT_EQ(lua.eval("kr.RemoveTweens(g)"), "1");
}
