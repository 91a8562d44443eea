/*
 * Checks math.random and math.randomseed as scripts see them, first by repeating the same draws in
 * C++ from the same seed, then by testing ranges and error texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/lua_state.h"

// math.random is the C library's generator on either Lua build: after
// math.randomseed(n) it gives what random() gives after srandom(n).
TEST_F(LuaStateTest, MathRandomDrawsFromTheCLibraryGenerator) {
  ASSERT_EQ(lua.run("math.randomseed(42) a, b, c = math.random(), math.random(6), math.random(-2, 2)"), "");
  srandom(42);
  double r[3];
  // Each Lua call takes one random(), so r[0] to r[2] pair with a, b and c in order. The remainder
  // keeps the quotient below 1.
  for (double& v : r) v = static_cast<double>(random() % RAND_MAX) / RAND_MAX;
  // Seventeen digits carry a double through text without loss.
  EXPECT_EQ(std::stod(lua.eval("string.format('%.17g', a)")), r[0]);
  EXPECT_EQ(lua.eval("b"), std::to_string(static_cast<int>(std::floor(r[1] * 6) + 1)));
  // The range -2 to 2 holds five values: floor gives 0 to 4, and 2 is taken off.
  EXPECT_EQ(lua.eval("c"), std::to_string(static_cast<int>(std::floor(r[2] * 5) - 2)));
}

TEST_F(LuaStateTest, MathRandomRangesAndErrors) {
  ASSERT_EQ(lua.run("lows, highs, whole = {}, {}, true\n"
                    "for i = 1, 2000 do\n"
                    "  local one, two, unit = math.random(3), math.random(5, 7), math.random()\n"
                    "  lows[one], highs[two] = true, true\n"
                    "  whole = whole and one % 1 == 0 and two % 1 == 0 and unit >= 0 and unit < 1\n"
                    "end"),
            "");
  EXPECT_EQ(lua.eval("whole and lows[1] and lows[2] and lows[3] and not lows[0] and not lows[4]"), "true");
  EXPECT_EQ(lua.eval("highs[5] and highs[6] and highs[7] and not highs[4] and not highs[8]"), "true");
  EXPECT_EQ(lua.eval("math.random(4, 4)"), "4");
  // Called through pcall, the function has no name to report, hence the '?'.
  EXPECT_EQ(lua.eval("select(2, pcall(math.random, 0))"), "bad argument #1 to '?' (interval is empty)");
  EXPECT_EQ(lua.eval("select(2, pcall(math.random, 3, 2))"), "bad argument #2 to '?' (interval is empty)");
  EXPECT_EQ(lua.eval("select(2, pcall(math.random, 1, 2, 3))"), "wrong number of arguments");
  EXPECT_EQ(lua.eval("select(2, pcall(math.randomseed, 'x'))"),
            "bad argument #1 to '?' (number expected, got string)");
}
