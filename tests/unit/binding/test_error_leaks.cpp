// On PUC Lua, built as C, a Lua error longjmps over the C++ frames it
// abandons: any object with a destructor still live in one of them leaks.
// Each script error below is raised many times; the C heap must not grow.
#include <malloc.h>

#include <string>

#include "support/log_capture.h"
#include "support/lua_state.h"

namespace {

struct ErrorCase {
  const char* name;
  const char* setup;
  const char* failing_call;
  const char* error_contains;
};

const ErrorCase kErrorCases[] = {
    {"unknown key name", "", "kr.IsKeyDown('no such key')", "Unknown key name: no such key"},
    {"chain vertices too close", "b = box2d.World():Body({})", "b:Chain({0, 0, 0, 0, 5, 5})", "too close together"},
    {"chain vertex not a number", "b = box2d.World():Body({})", "b:Chain({0, 0, 1, 1, 2, 'x'})", "number expected"},
    {"font table raising", "t = kr.Label('a text longer than a short string', {})",
     "t:SetFont(setmetatable({}, {__index = function() error('no font here') end}))", "no font here"},
};

constexpr int kRaises = 1000;
// A leak is at least one heap chunk per error; Lua's own memory is collected.
constexpr size_t kMaxGrowth = kRaises * 8;

class ErrorLeakTest : public testing::TestWithParam<ErrorCase> {
 protected:
  size_t heap_in_use() {
    lua.collect();
    return mallinfo2().uordblks;
  }
  LogCapture log;
  LuaState lua;
};

TEST_P(ErrorLeakTest, RaisingTheErrorRepeatedlyLeavesTheHeapFlat) {
  const ErrorCase& c = GetParam();
  ASSERT_EQ(lua.run(c.setup), "");
  std::string loop = std::string("for i = 1, ") + std::to_string(kRaises) + " do local ok, e = pcall(function() " +
                     c.failing_call + " end); last_error = e end";
  ASSERT_EQ(lua.run(loop), "");
  EXPECT_NE(lua.eval("last_error").find(c.error_contains), std::string::npos) << lua.eval("last_error");
  size_t before = heap_in_use();
  ASSERT_EQ(lua.run(loop), "");
  size_t after = heap_in_use();
  EXPECT_LT(after, before + kMaxGrowth) << "grew by " << (after - before) << " bytes over " << kRaises << " errors";
}

INSTANTIATE_TEST_SUITE_P(ScriptErrors, ErrorLeakTest, testing::ValuesIn(kErrorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) name += *p == ' ' ? '_' : *p;
                           return name;
                         });

}  // namespace
