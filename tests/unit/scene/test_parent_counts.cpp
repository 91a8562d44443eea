// The counted parent table against a plain map, through growth and through
// removals that must shift colliding entries back into place.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "scene/krparentcounts.h"

namespace {

struct Parent {
  char padding[48];
};

std::map<Parent*, int> contents(const KRParentCounts<Parent>& table) {
  std::map<Parent*, int> seen;
  table.for_each([&seen](Parent* parent, int count) {
    EXPECT_EQ(seen.count(parent), 0u) << "a parent listed twice";
    seen[parent] = count;
  });
  return seen;
}

TEST(ParentCounts, MatchesAMapThroughRandomLinksAndUnlinks) {
  std::vector<Parent> parents(3000);
  KRParentCounts<Parent> table;
  std::map<Parent*, int> expected;
  std::mt19937 random(7);
  for (int step = 0; step < 200000; ++step) {
    // Few distinct parents early, so that counts above 1 and long probe runs
    // both occur; all of them later, so that the table grows.
    Parent* parent = &parents[random() % (step < 20000 ? 40 : parents.size())];
    if (random() % 5 < 3) {
      table.add(parent);
      ++expected[parent];
    } else {
      auto it = expected.find(parent);
      EXPECT_EQ(table.remove(parent), it != expected.end());
      if (it != expected.end() && --it->second == 0) expected.erase(it);
    }
    if (step % 997 == 0) {
      ASSERT_EQ(contents(table), expected) << "after step " << step;
    }
  }
  ASSERT_EQ(contents(table), expected);
  for (auto& entry : std::map<Parent*, int>(expected)) {
    for (int i = 0; i < entry.second; ++i) ASSERT_TRUE(table.remove(entry.first));
    ASSERT_FALSE(table.remove(entry.first));
  }
  EXPECT_TRUE(table.empty());
  EXPECT_TRUE(contents(table).empty());
}

}  // namespace
