/*
 * Tests the random number generator from C++ and then through the kr functions that scripts use. A
 * generator is given its seed, then init, and only then draws; the draws come from a buffer that
 * is refilled whenever its used part runs out. The script tests compare their stream with one
 * drawn in C++ from the same seed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "services/krrandom.h"
#include "support/lua_state.h"

// The generator is taken by reference and moves on, so a second call continues the stream where
// the first left it.
static std::vector<int32_t> draws(KRRandomGenerator& generator, int count, int32_t n) {
  std::vector<int32_t> values;
  for (int i = 0; i < count; ++i) values.push_back(generator.next_int(n));
  return values;
}

TEST(Random, QuickCheckReproducesThePublishedValues) { EXPECT_TRUE(krRandomQuickCheck()); }

TEST(Random, SameSeedSameStreamOtherSeedOtherStream) {
  KRRandomGenerator a, b, c;
  a.seed = b.seed = 42;
  c.seed = 43;
  a.init(nullptr);
  b.init(nullptr);
  c.init(nullptr);
  // The bound 2^30 is the full range of the raw values, so the draws come out unreduced and any
  // difference in the streams shows.
  std::vector<int32_t> from_a = draws(a, 5000, 1 << 30), from_b = draws(b, 5000, 1 << 30);
  EXPECT_EQ(from_a, from_b);
  EXPECT_NE(draws(c, 5000, 1 << 30), from_a);
}

TEST(Random, FirstDrawRefillsTheBufferAndOnlyAHundredOfEachRefillAreUsed) {
  KRRandomGenerator generator;
  generator.seed = 7;
  generator.init(nullptr);
  // Raw values are never negative, so -1 can mark the end of the usable numbers. After init the
  // mark is already under next, which makes the first draw refill.
  EXPECT_EQ(*generator.next, -1);
  int32_t first = generator.next_int(1 << 30);
  EXPECT_EQ(first, generator.buffer[0]);
  EXPECT_EQ(generator.next, generator.buffer + 1);
  for (int i = 1; i < 100; ++i) EXPECT_EQ(generator.next_int(1 << 30), generator.buffer[i]);
  // The mark sits after the first hundred values, so draw 101 finds it, refills the buffer and
  // starts again at slot 0.
  EXPECT_EQ(generator.buffer[100], -1);
  int32_t from_refill = generator.next_int(1 << 30);
  EXPECT_EQ(from_refill, generator.buffer[0]);
  EXPECT_EQ(generator.next, generator.buffer + 1);
}

TEST(Random, RawValuesFollowTheLaggedFibonacciRecurrence) {
  KRRandomGenerator generator;
  generator.init(nullptr);
  std::vector<int32_t> values(3000);
  generator.ran_array(values.data(), 3000);
  // Starts at 100 because each value is checked against the one 100 places back. The mask takes
  // the difference modulo 2^30, so 5 - 9 = -4 becomes 1073741820.
  for (int n = 100; n < 3000; ++n) {
    ASSERT_EQ(values[n], (values[n - 100] - values[n - 37]) & ((1 << 30) - 1)) << n;
  }
}

TEST(Random, IntStaysInItsRangeAndCoversIt) {
  KRRandomGenerator generator;
  generator.seed = 99;
  generator.init(nullptr);
  // With a bound of 1 the only possible result is 0.
  for (int32_t v : draws(generator, 1000, 1)) ASSERT_EQ(v, 0);
  std::set<int32_t> faces;
  for (int32_t v : draws(generator, 6000, 6)) {
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 6);
    faces.insert(v);
  }
  EXPECT_EQ(faces.size(), 6u);
  // Bounds past 2^30 still reach their upper half.
  int32_t big = 2000000000;
  // One 30-bit raw value stops at 2^30 - 1, so reaching the upper half takes more than one. About
  // 46 percent of the range up to 2000000000 lies there, so 200 draws can hardly miss it.
  bool upper = false;
  for (int32_t v : draws(generator, 200, big)) {
    ASSERT_GE(v, 0);
    ASSERT_LT(v, big);
    upper = upper || v >= (1 << 30);
  }
  EXPECT_TRUE(upper);
}

TEST(Random, FractionsAndBools) {
  KRRandomGenerator generator;
  generator.seed = 5;
  generator.init(nullptr);
  int trues = 0;
  for (int i = 0; i < 10000; ++i) {
    double d = generator.next_double();
    // Checked apart from the double, because a double just below 1 can round up to 1.0f when made
    // a float.
    float f = generator.next_float();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
    trues += generator.next_bool();
  }
  // For 10000 fair draws the standard deviation is 50, so these limits lie ten deviations from
  // 5000. The seed is fixed, so the count does not vary between runs.
  EXPECT_GT(trues, 4500);
  EXPECT_LT(trues, 5500);
}

// Signed arithmetic overflows easily at INT32_MIN and INT32_MAX, so init has to give a working
// generator there as well.
TEST(Random, SeedsAtTheEdgesOfTheRangeAreDefined) {
  for (int32_t seed : {INT32_MIN, -1, 0, INT32_MAX}) {
    KRRandomGenerator generator;
    generator.seed = seed;
    generator.init(nullptr);
    EXPECT_GE(generator.next_int(10), 0) << seed;
  }
}

// --- script access ---

class ScriptRandom : public LuaStateTest {};

TEST_F(ScriptRandom, SeedFromPositionOrTableGivesTheEngineStream) {
  KRRandomGenerator reference;
  reference.seed = 42;
  reference.init(nullptr);
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += std::to_string(reference.next_int(1000)) + " ";
  // A Lua function in parentheses, so the argument list appended to it below makes a complete call
  // expression.
  const char* draw20 =
      "(function(r) local s = '' for i = 1, 20 do s = s .. kr.NextRandomInt(r, 1000) .. ' ' end return s end)";
  EXPECT_EQ(lua.eval(std::string(draw20) + "(kr.Random(42))"), expected);
  EXPECT_EQ(lua.eval(std::string(draw20) + "(kr.Random{seed = 42})"), expected);
  EXPECT_EQ(lua.eval("kr.Random(42).seed"), "42");
  EXPECT_EQ(lua.eval("kr.Random().seed"), "0");
}

TEST_F(ScriptRandom, WritingSeedDoesNotReseed) {
  ASSERT_EQ(lua.run("a, b = kr.Random(5), kr.Random(5) kr.NextRandomInt(a, 10) kr.NextRandomInt(b, 10) b.seed = 99"),
            "");
  EXPECT_EQ(lua.eval("b.seed"), "99");
  // Both generators have drawn once before b.seed changes. The 500 draws pass several refills of
  // 100, which shows that a refill does not go back to the seed either.
  EXPECT_EQ(lua.eval("(function() for i = 1, 500 do if kr.NextRandomInt(a, 1e9) ~= kr.NextRandomInt(b, 1e9) then "
                     "return false end end return true end)()"),
            "true");
}

TEST_F(ScriptRandom, DrawsAndTheirArguments) {
  ASSERT_EQ(lua.run("r = kr.Random(3)"), "");
  EXPECT_EQ(lua.eval("(function() for i = 1, 100 do if kr.NextRandomInt(r, 1) ~= 0 then return false end end "
                     "return true end)()"),
            "true");
  EXPECT_EQ(lua.eval("(function() for i = 1, 1000 do local x = kr.NextRandomNumber(r) "
                     "if x < 0 or x >= 1 then return false end end return true end)()"),
            "true");
  EXPECT_EQ(lua.eval("type(kr.NextRandomBool(r))"), "boolean");
  // 2^31 is one past the largest bound, 0.5 lies between 0 and 1, and 0/0 is NaN, for which every
  // ordered comparison is false.
  for (const char* bad : {"0", "-3", "0.5", "2^31", "0/0"}) {
    EXPECT_THAT(lua.eval(std::string("kr.NextRandomInt(r, ") + bad + ")"),
                testing::HasSubstr("kr.NextRandomInt needs n from 1 to 2147483647, got "))
        << bad;
  }
  EXPECT_THAT(lua.eval("kr.NextRandomInt({}, 3)"), testing::HasSubstr("Expecting a value of type kr.Random at position 1"));
  EXPECT_THAT(lua.eval("kr.NextRandomNumber()"), testing::HasSubstr("Expecting at least 1 args, got 0."));
  EXPECT_THAT(lua.eval("kr.NextRandomInt(r)"), testing::HasSubstr("Expecting at least 2 args, got 1."));
}
