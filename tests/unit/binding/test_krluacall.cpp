// The engine's protected calls keep the traceback of the first failure,
// however often the engine raises the same error again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "binding/krluacall.h"
#include "support/log_capture.h"
#include "support/lua_state.h"

namespace {

// reraise(f): calls f under protection and raises its error again, as the
// action pass and event dispatch do.
int reraise(lua_State* L) {
  lua_settop(L, 1);
  // A failed call leaves its error value on top, and lua_error raises that same value without
  // adding to it. The next krLuaPCall outward can therefore match it with the record already kept.
  if (krLuaPCall(L, 0, 0) != 0) return lua_error(L);
  return 0;
}

// Gives each test its own Lua state with reraise and raise_thread_error as globals, so scripts can
// pass an error through several protected calls.
class ProtectedCallTest : public testing::Test {
 protected:
  ProtectedCallTest() {
    lua_register(lua.L, "reraise", reraise);
    lua_pushcfunction(lua.L, krLuaRaiseThreadError);
    lua_setglobal(lua.L, "raise_thread_error");
  }

  // Runs the chunk under krLuaPCall; the error text and its traceback.
  std::vector<std::string> fail(const std::string& chunk, std::string* message = nullptr) {
    lua_State* L = lua.L;
    EXPECT_EQ(luaL_loadbuffer(L, chunk.c_str(), chunk.size(), "=game"), 0);
    EXPECT_NE(krLuaPCall(L, 0, 0), 0);
    // Asked for while the error value is still on the stack, and before lua_tostring, which turns
    // a number such as 42 into a string in place.
    std::vector<std::string> traceback = krLuaErrorTraceback(L, -1);
    if (message) *message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return traceback;
  }

  static bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  static std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

  LuaState lua;
};

TEST_F(ProtectedCallTest, ReraisedErrorKeepsTheInnermostFrames) {
  std::string message;
  // The error crosses three protected calls: reraise(middle), reraise(outer) and the one in fail.
  // middle is called from C and shows just the line it starts on, while inner is called from Lua
  // and shows its name.
  std::vector<std::string> lines = fail(
      "local function inner() error('deep') end\n"
      "local function middle() inner() end\n"
      "function outer() reraise(middle) end\n"
      "reraise(outer)\n",
      &message);
  EXPECT_EQ(message, "game:1: deep");
  ASSERT_GE(lines.size(), 5u) << joined(lines);
  EXPECT_EQ(lines[0], "\t[C]: in function 'error'");
  EXPECT_EQ(lines[1], "\tgame:1: in function 'inner'");
  EXPECT_EQ(lines[2], "\tgame:2: in function <game:2>");
  EXPECT_TRUE(has(lines, "\tgame:3: in function <game:3>")) << joined(lines);
  EXPECT_TRUE(has(lines, "\tgame:4: in main chunk")) << joined(lines);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "\t[C]: in function 'error'"), 1) << joined(lines);
}

TEST_F(ProtectedCallTest, ErrorRethrownByTheScriptKeepsItsFrames) {
  // Level 0 makes error pass err on unchanged. With the default level the text would gain a
  // "game:3: " prefix and be a different value from "game:1: first".
  std::vector<std::string> lines = fail(
      "local function inner() error('first') end\n"
      "local ok, err = pcall(reraise, inner)\n"
      "error(err, 0)\n");
  EXPECT_TRUE(has(lines, "\tgame:1: in function <game:1>")) << joined(lines);
}

TEST_F(ProtectedCallTest, AnotherErrorGetsItsOwnFrames) {
  std::vector<std::string> lines = fail(
      "pcall(reraise, function() error('first') end)\n"
      "local function second() error('second') end\n"
      "second()\n");
  // Index 0 is the frame of error itself, so the function that raised is at index 1. The record of
  // the caught 'first' has to give way, as "game:2: second" is another value.
  EXPECT_EQ(lines[1], "\tgame:2: in function 'second'") << joined(lines);
  EXPECT_FALSE(has(lines, "\tgame:1: in function <game:1>")) << joined(lines);
}

TEST_F(ProtectedCallTest, EachCallStartsWithoutTheLastRecord) {
  std::vector<std::string> first = fail("local function f() error('same', 0) end\nreraise(f)\n");
  EXPECT_EQ(first[1], "\tgame:1: in function <game:1>") << joined(first);
  std::vector<std::string> second = fail("\nlocal function g() error('same', 0) end\ng()\n");
  EXPECT_EQ(second[1], "\tgame:2: in function 'g'") << joined(second);
}

TEST_F(ProtectedCallTest, NonStringErrorValuesAreRecognisedAgain) {
  std::string message;
  // A number counts as a string for lua_isstring, hence the message "42". The table raised by the
  // second chunk has no text, so its identity is what stays the same across reraise.
  std::vector<std::string> lines = fail("local function f() error(42, 0) end\nreraise(f)\n", &message);
  EXPECT_EQ(message, "42");
  EXPECT_EQ(lines[1], "\tgame:1: in function <game:1>") << joined(lines);
  lines = fail("local function f() error({}) end\nreraise(f)\n");
  EXPECT_EQ(lines[1], "\tgame:1: in function <game:1>") << joined(lines);
}

TEST_F(ProtectedCallTest, DeepStacksKeepBothEnds) {
  std::vector<std::string> lines = fail(
      "local function down(n) if n == 0 then error('bottom') end down(n - 1) end\n"
      "down(100)\n");
  // down(100) to down(0) make 101 frames, 103 with error and the main chunk. The trace keeps the
  // first 12 at indexes 0 to 11, dots at 12 and the last 10 at 13 to 22. The recursion is not a
  // tail call, so every level has its frame.
  ASSERT_EQ(lines.size(), 23u) << joined(lines);
  EXPECT_EQ(lines[1], "\tgame:1: in function 'down'");
  EXPECT_EQ(lines[12], "\t...");
  EXPECT_EQ(lines[21], "\tgame:1: in function 'down'");
  EXPECT_EQ(lines[22], "\tgame:2: in main chunk");
}

TEST_F(ProtectedCallTest, TailCallsShowAsTailCalls) {
  std::vector<std::string> lines = fail(
      "local function last() error('tail') end\n"
      "local function first() return last() end\n"
      "first()\n");
#ifdef LUAJIT_VERSION
  // LuaJIT keeps no frame for a tail call: the callee's frame takes the
  // caller's place and name.
  EXPECT_FALSE(has(lines, "\t(tail call): ?")) << joined(lines);
  EXPECT_TRUE(has(lines, "\tgame:1: in function 'first'")) << joined(lines);
#else
  EXPECT_TRUE(has(lines, "\t(tail call): ?")) << joined(lines);
#endif
}

TEST_F(ProtectedCallTest, ThreadErrorsShowTheThreadFramesFirst) {
  std::string message;
  std::vector<std::string> lines = fail(
      "local function body() coroutine.yield(1)\n error('in thread') end\n"
      "local thread = coroutine.create(body)\n"
      "coroutine.resume(thread)\n"
      "local ok, err = coroutine.resume(thread)\n"
      "local function resume() raise_thread_error(thread, err) end\n"
      "reraise(resume)\n",
      &message);
  EXPECT_EQ(message, "game:2: in thread");
  ASSERT_GE(lines.size(), 3u) << joined(lines);
  EXPECT_EQ(lines[0], "\t[C]: in function 'error'");
  EXPECT_EQ(lines[1], "\tgame:2: in function <game:1>");
  EXPECT_EQ(lines[2], "\tgame:6: in function <game:6>");
  EXPECT_TRUE(has(lines, "\tgame:7: in main chunk")) << joined(lines);
}

TEST_F(ProtectedCallTest, SuccessLeavesResultsAndNoHandlerOnTheStack) {
  lua_State* L = lua.L;
  int top = lua_gettop(L);
  ASSERT_EQ(luaL_loadstring(L, "return 1, 2"), 0);
  ASSERT_EQ(krLuaPCall(L, 0, LUA_MULTRET), 0);
  EXPECT_EQ(lua_gettop(L), top + 2);
  EXPECT_EQ(lua_tointeger(L, -1), 2);
  lua_settop(L, top);
}

// --- stopping at script errors instead of the process ---

std::vector<std::string> stop_reports;

void keep_report(const std::string& report) { stop_reports.push_back(report); }

// protected(f): f under the engine's protected call, as import runs a file;
// true when it returned.
int call_protected(lua_State* L) {
  lua_settop(L, 1);
  // When f fails inside an outer krLuaCallProtected, control goes on out to that call and the
  // lines below are not reached.
  krLuaCallProtected(L, 0, 0);
  lua_pushboolean(L, true);
  return 1;
}

// The handler is set without naming a Lua state, so it would outlast the test's own. The
// destructor takes it away again, which the death test below relies on.
class ScriptStopTest : public ProtectedCallTest {
 protected:
  ScriptStopTest() {
    stop_reports.clear();
    krSetScriptStopHandler(keep_report);
    lua_register(lua.L, "protected", call_protected);
  }
  ~ScriptStopTest() override { krSetScriptStopHandler(nullptr); }

  // Runs the chunk under krLuaCallProtected with results; the stack's growth.
  int run(const std::string& chunk, int nresults) {
    lua_State* L = lua.L;
    int top = lua_gettop(L);
    EXPECT_EQ(luaL_loadbuffer(L, chunk.c_str(), chunk.size(), "=game"), 0);
    krLuaCallProtected(L, 0, nresults);
    int grown = lua_gettop(L) - top;
    // Results are expected to be nil, so a chunk given here either fails or is run with nresults
    // 0.
    for (int i = 1; i <= grown; ++i) EXPECT_TRUE(lua_isnil(L, top + i)) << i;
    lua_settop(L, top);
    return grown;
  }

  LogCapture log;
};

TEST_F(ScriptStopTest, TheReportGoesToTheHandlerAndTheCallReturnsNils) {
  // The return is not reached. Two nils stand in for the two results asked for, so the caller's
  // stack has the same height as after a success.
  EXPECT_EQ(run("local function f() error('broken') end\nf()\nreturn 1, 2", 2), 2);
  ASSERT_EQ(stop_reports.size(), 1u);
  EXPECT_EQ(stop_reports[0].substr(0, 37), "game:1: broken\nstack traceback:\n\t[C]:");
  EXPECT_EQ(stop_reports[0].back(), '\n');
  EXPECT_EQ(log.captured().front(), "game:1: broken");
  EXPECT_EQ(log.captured()[1], "stack traceback:");
}

TEST_F(ScriptStopTest, AnErrorInsideANestedCallIsReportedOnceAndUnwindsEveryCall) {
  run("protected(function() error('inner') end)\nreached = true", 0);
  ASSERT_EQ(stop_reports.size(), 1u);
  EXPECT_EQ(stop_reports[0].substr(0, 13), "game:1: inner");
  lua_getglobal(lua.L, "reached");
  EXPECT_TRUE(lua_isnil(lua.L, -1)) << "the outer script stopped with the inner one";
  lua_pop(lua.L, 1);
}

TEST_F(ScriptStopTest, ACaughtNestedErrorLeavesTheNextErrorItsOwnReport) {
  // The script catches the error on its way out; its call ends normally.
  run("pcall(protected, function() error('first') end)", 0);
  run("error('second')", 0);
  // If the caught error left the state marked as already reported, the second report would be
  // missing here.
  ASSERT_EQ(stop_reports.size(), 2u);
  EXPECT_EQ(stop_reports[0].substr(0, 13), "game:1: first");
  EXPECT_EQ(stop_reports[1].substr(0, 14), "game:1: second");
}

TEST_F(ScriptStopTest, ALoadFailureIsReportedTheSameWay) {
  lua_State* L = lua.L;
  int top = lua_gettop(L);
  ASSERT_NE(luaL_loadbuffer(L, "x = = 1", 7, "=game"), 0);
  // Loading leaves the message on the stack and krLuaScriptFailed takes it off. No function ran,
  // so the report is the message and a newline, without a traceback.
  krLuaScriptFailed(L);
  EXPECT_EQ(lua_gettop(L), top);
  ASSERT_EQ(stop_reports.size(), 1u);
  EXPECT_EQ(stop_reports[0], "game:1: unexpected symbol near '='\n");
}

// A plain TEST, so no fixture installs a handler. The block runs in a child process, whose exit
// code and error output are matched.
TEST(ScriptStopDeathTest, WithoutAHandlerAnErrorEndsTheProcess) {
  LuaState lua;
  EXPECT_EXIT(
      {
        luaL_loadstring(lua.L, "error('fatal')");
        krLuaCallProtected(lua.L, 0, 0);
      },
      testing::ExitedWithCode(1), "fatal\n.*ABORTING");
}

}  // namespace
