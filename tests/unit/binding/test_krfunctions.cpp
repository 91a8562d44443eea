/*
 * Checks that the table of kr functions is sorted by position, and that two entries with the same
 * position or the same name end the process.
 */
#include <gtest/gtest.h>

#include "binding/krfunctions.h"

static int nothing(lua_State*) { return 0; }

TEST(FunctionTable, DefinitionsAreOrderedByPosition) {
  // Given out of order and with gaps, since positions need not follow on from one another.
  KRFunctionDef defs[] = {{19, "DrawEllipse", nothing}, {1, "SetStartScript", nothing}, {100, "Extra", nothing}};
  krSortFunctionDefs(defs, 3);
  EXPECT_STREQ(defs[0].name, "SetStartScript");
  EXPECT_STREQ(defs[1].name, "DrawEllipse");
  EXPECT_STREQ(defs[2].name, "Extra");
}

TEST(FunctionTableDeathTest, TwoEntriesNeverShareAPositionOrAName) {
  KRFunctionDef same_position[] = {{5, "SetRefreshParams", nothing}, {5, "Other", nothing}};
  EXPECT_EXIT(krSortFunctionDefs(same_position, 2), testing::ExitedWithCode(1),
              "kr functions SetRefreshParams \\(5\\) and Other \\(5\\) share a position");
  // Positions 5 and 11 differ, so the name is the only clash left to report.
  KRFunctionDef same_name[] = {{5, "Quit", nothing}, {11, "Quit", nothing}};
  EXPECT_EXIT(krSortFunctionDefs(same_name, 2), testing::ExitedWithCode(1),
              "kr functions Quit \\(5\\) and Quit \\(11\\) share a name");
}
