// The action list and the execution pass, with engine nodes and actions
// whose steps are plain C++ functions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scene/kraction.h"
#include "scene/krscene.h"

namespace {
// Shared by all probes, and outside the fixture because probes still log their deletion while the
// fixture's nodes are being destroyed.
std::vector<std::string> events;

// Logs its steps and deletion; what a step does is up to the test.
class Probe : public KRAction {
 public:
  // Without a step the action never finishes by itself: do_action then returns false each time.
  Probe(KRSceneNode* node, std::string name, std::function<bool(float)> step = nullptr)
      : KRAction(node), name(std::move(name)), step(std::move(step)) {}
  ~Probe() override { events.push_back(name + " deleted"); }
  void on_cancel() override { events.push_back(name + " on_cancel"); }
  bool do_action(float dt) override {
    // Cuts the step to four characters, so 0.5 is logged as "0.50".
    events.push_back(name + " " + std::to_string(dt).substr(0, 4));
    return step ? step(dt) : false;
  }

  std::string name;
  std::function<bool(float)> step;
};

class ActionTest : public testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    a.enter(nullptr);
    b.enter(nullptr);
  }
  // Adds a probe to the node, which schedules it when the node is active.
  Probe* add(KRSceneNode* node, const std::string& name, std::function<bool(float)> step = nullptr) {
    // The node takes the action over, and the test never deletes it. The returned pointer is good
    // until a pass or the node's death deletes the action.
    auto* probe = new Probe(node, name, std::move(step));
    node->add_action(probe);
    return probe;
  }
  std::vector<std::string> pass(float dt = 0.5f) {
    // Drops what was logged before, so the result holds only what this pass caused.
    events.clear();
    krExecuteActions(dt);
    return events;
  }

  KRSceneNode a, b;
};
using Log = std::vector<std::string>;
}  // namespace

TEST_F(ActionTest, StartsUnscheduledWithNoKey) {
  Probe action(&a, "x");
  EXPECT_EQ(action.node, &a);
  EXPECT_EQ(action.key, 0u);
  EXPECT_FALSE(action.exclusive);
  EXPECT_FALSE(action.cancelled);
  EXPECT_FALSE(action.scheduled);
}

TEST_F(ActionTest, TheNewestScheduledRunsFirstAndEveryOneOnce) {
  add(&a, "first");
  add(&b, "second");
  EXPECT_EQ(pass(), Log({"second 0.50", "first 0.50"}));
  EXPECT_EQ(pass(0.25f), Log({"second 0.25", "first 0.25"}));
}

TEST_F(ActionTest, ActionSpeedScalesTheStepAndZeroPauses) {
  add(&a, "a");
  add(&b, "b");
  a.action_speed = 2;
  b.action_speed = 0;
  // A step of 0.25 at speed 2 arrives as 0.50. At speed 0 the action is not called at all, rather
  // than called with a step of 0.
  EXPECT_EQ(pass(0.25f), Log({"a 0.50"}));
}

TEST_F(ActionTest, FinishingCancelsAndTheEndOfThePassDeletes) {
  add(&a, "done", [](float) { return true; });
  add(&a, "stays");
  // "stays" was added last and so runs first. "done" is cancelled as soon as its step returns
  // true, and deleted after the steps.
  EXPECT_EQ(pass(), Log({"stays 0.50", "done 0.50", "done on_cancel", "done deleted"}));
  ASSERT_EQ(a.actions->size(), 1u);
  EXPECT_EQ(static_cast<Probe*>(a.actions->at(0))->name, "stays");
  EXPECT_EQ(pass(), Log({"stays 0.50"}));
}

TEST_F(ActionTest, AddedDuringAPassFirstRunsInTheNext) {
  add(&a, "adder", [this](float) {
    add(&b, "new");
    return true;
  });
  EXPECT_EQ(pass(), Log({"adder 0.50", "adder on_cancel", "adder deleted"}));
  EXPECT_EQ(pass(), Log({"new 0.50"}));
}

TEST_F(ActionTest, UnschedulingTheNextActionSkipsIt) {
  // Scheduled in reverse: "exit" runs first, then the action of b.
  add(&b, "b");
  add(&a, "exit", [this](float) {
    // Leaving the scene unschedules b's action just as the pass is about to reach it, so the pass
    // must not go on to a next action it picked earlier.
    b.exit(nullptr);
    return false;
  });
  EXPECT_EQ(pass(), Log({"exit 0.50"}));
}

TEST_F(ActionTest, ActionsCancelledDuringAPassAreDeletedOnlyAtItsEnd) {
  // Added first so that it runs second: the canceller gets to it before its own step, which
  // therefore never appears in the log.
  Probe* victim = add(&b, "victim");
  add(&a, "canceller", [victim](float) {
    victim->cancel();
    // Still a valid object until the pass ends.
    events.push_back(victim->cancelled ? "victim cancelled" : "victim live");
    return false;
  });
  EXPECT_EQ(pass(), Log({"canceller 0.50", "victim on_cancel", "victim cancelled", "victim deleted"}));
  EXPECT_TRUE(b.actions->empty());
}

TEST_F(ActionTest, ExclusiveActionsReplaceThoseWithTheirKey) {
  Probe* old_one = add(&a, "old");
  old_one->key = 7;
  auto* replacement = new Probe(&a, "new");
  // Key and exclusive flag are set before add_action, since adding is what cancels the old holder
  // of the key.
  replacement->key = 7;
  replacement->exclusive = true;
  a.add_action(replacement);
  EXPECT_TRUE(old_one->cancelled);
  // The old action's on_cancel came during add_action, before the pass cleared the log, so only
  // its deletion shows.
  EXPECT_EQ(pass(), Log({"new 0.50", "old deleted"}));
}

TEST_F(ActionTest, CancellingTwiceCallsOnCancelOnce) {
  Probe* action = add(&a, "x");
  action->cancel();
  action->cancel();
  EXPECT_EQ(events, Log({"x on_cancel"}));
  EXPECT_EQ(pass(), Log({"x deleted"}));
}

TEST_F(ActionTest, ActionsOfInactiveNodesDoNotRun) {
  add(&a, "a");
  a.exit(nullptr);
  EXPECT_EQ(pass(), Log({}));
  // The action stayed with its node while inactive, and entering again schedules it without
  // another add.
  a.enter(nullptr);
  EXPECT_EQ(pass(), Log({"a 0.50"}));
}

TEST_F(ActionTest, ADyingNodeDeletesItsActionsButLeavesCancelledOnesToThePass) {
  Probe* cancelled;
  {
    KRSceneNode node;
    node.enter(nullptr);
    add(&node, "kept");
    cancelled = add(&node, "cancelled");
    cancelled->cancel();
    // Drops the on_cancel entry, leaving only what the node's destructor logs at the end of this
    // scope.
    events.clear();
  }
  EXPECT_EQ(events, Log({"kept deleted"}));
  // The link is cleared because the action outlives its node until the next pass.
  EXPECT_EQ(cancelled->node, nullptr);
  EXPECT_EQ(pass(), Log({"cancelled deleted"}));
}

TEST_F(ActionTest, DeletingAScheduledActionTakesItOutOfTheList) {
  auto* action = new Probe(&a, "x");
  // Scheduled directly and never given to the node, so the test owns it. The destructor must
  // unlink it, or the pass would step through freed memory.
  action->schedule();
  delete action;
  EXPECT_EQ(pass(), Log({}));
}

using ActionDeathTest = ActionTest;

// The block runs in a child process, which must exit with code 1 and print text matching the
// pattern. The source line is matched as digits only, so edits to kraction.cpp do not break the
// test.
TEST_F(ActionDeathTest, SchedulingTwiceStopsTheProgram) {
  EXPECT_EXIT(
      {
        Probe action(&a, "x");
        action.schedule();
        action.schedule();
      },
      testing::ExitedWithCode(1), "KRAction::schedule: already scheduled\n.*kraction.cpp:[0-9]+: ABORTING");
}

TEST_F(ActionDeathTest, UnschedulingAnUnscheduledActionStopsTheProgram) {
  EXPECT_EXIT(
      {
        Probe action(&a, "x");
        action.unschedule();
      },
      testing::ExitedWithCode(1), "KRAction::unschedule: not scheduled\n.*kraction.cpp:[0-9]+: ABORTING");
}

TEST_F(ActionDeathTest, APassInsideAPassStopsTheProgram) {
  EXPECT_EXIT(
      {
        add(&a, "nested", [](float) {
          // Called from within a step, while the outer pass is still walking the list.
          krExecuteActions(0.1f);
          return false;
        });
        krExecuteActions(0.1f);
      },
      testing::ExitedWithCode(1), "krExecuteActions: a pass is already running");
}
