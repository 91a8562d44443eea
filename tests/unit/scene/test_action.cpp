#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/kraction.h"

namespace {
// Records what happens to it; never finishes by itself.
class Probe : public KRAction {
 public:
  explicit Probe(std::vector<std::string>* log, const char* name = "probe")
      : KRAction(nullptr), log(log), name(name) {}
  ~Probe() override { log->push_back(std::string(name) + " deleted"); }
  void on_cancel() override { log->push_back(std::string(name) + " on_cancel"); }
  bool doAction(float) override { return false; }

  std::vector<std::string>* log;
  const char* name;
};
}  // namespace

TEST(Action, StartsUnscheduledWithNoKey) {
  std::vector<std::string> log;
  Probe action(&log);
  EXPECT_EQ(action.node, nullptr);
  EXPECT_EQ(action.key, 0u);
  EXPECT_FALSE(action.exclusive);
  EXPECT_FALSE(action.cancelled);
  EXPECT_FALSE(action.scheduled);
}

TEST(Action, ScheduleAndUnscheduleAnyNumberOfTimes) {
  std::vector<std::string> log;
  Probe action(&log);
  for (int i = 0; i < 3; ++i) {
    action.schedule();
    EXPECT_TRUE(action.scheduled);
    action.unschedule();
    EXPECT_FALSE(action.scheduled);
  }
}




using ActionDeathTest = testing::Test;

TEST_F(ActionDeathTest, SchedulingTwiceStopsTheProgram) {
  EXPECT_EXIT(
      {
        std::vector<std::string> log;
        Probe action(&log);
        action.schedule();
        action.schedule();
      },
      testing::ExitedWithCode(1), "KRAction::schedule: already scheduled\n.*kraction.cpp:[0-9]+: ABORTING");
}

TEST_F(ActionDeathTest, UnschedulingAnUnscheduledActionStopsTheProgram) {
  EXPECT_EXIT(
      {
        std::vector<std::string> log;
        Probe action(&log);
        action.unschedule();
      },
      testing::ExitedWithCode(1), "KRAction::unschedule: not scheduled\n.*kraction.cpp:[0-9]+: ABORTING");
}
