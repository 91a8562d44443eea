// C++ exceptions in engine code reach scripts as Lua errors, and real engine
// functions that run out of memory say so instead of ending the process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/krresource.h"
#include "binding/krbarrier.h"
#include "binding/krluacall.h"
#include "binding/krobject.h"
#include "gfx/krgraphics.h"
#include "persist/krstate.h"
#include "support/log_capture.h"
#include "support/lua_state.h"
#include "support/memory_limit.h"
#include "support/png_fixture.h"
#include "support/temp_dir.h"
#include "support/test_classes.h"

namespace {

// SetUp sets this back to 0, so a test can compare it with exact counts.
int locals_destroyed = 0;
struct Local {
  ~Local() { ++locals_destroyed; }
};

// The Local is alive at the throw, so the counter rises only if the stack is unwound before the
// Lua error is raised.
int fails_to_allocate(lua_State*) {
  Local local;
  throw std::bad_alloc();
}

int fails_with_text(lua_State*) {
  Local local;
  std::vector<int> grown(4);
  throw std::runtime_error("disk on fire");
}

// When pcall calls this directly, the caller is a C function with no current line, so luaL_error
// puts no position in front of the text.
int raises_lua_error(lua_State* L) { return luaL_error(L, "plain %s", "error"); }

int returns_two(lua_State* L) {
  lua_pushinteger(L, 1);
  lua_pushinteger(L, 2);
  return 2;
}

// As a method it gets the object at index 1, so the flag that picks the exception is at index 2.
int thrower_fail(lua_State* L) {
  if (lua_toboolean(L, 2)) throw std::bad_alloc();
  throw std::length_error("too long");
}

}  // namespace

// A class whose accessors, method and init throw.
class TestThrower : public KRObject {
 public:
  void init(lua_State*) override {
    if (fail_init) throw std::runtime_error("init failed");
  }
  const char* text() const { throw std::runtime_error("cannot read text"); }
  // Throws on assignment and also when text is given as a constructor argument, so one setter
  // serves both cases.
  void set_text(const char*) { throw std::bad_alloc(); }
  bool fail_init = false;
};
KR_DECLARE_CLASS(TestThrower);
KR_CLASS(TestThrower, "test.Thrower", "kr.Object",
         KR_FIELD(fail_init),
         KR_PROPERTY(text, text, set_text),
         KR_METHOD(Fail, thrower_fail));
KR_TEST_CLASS(TestThrower);

// A class that cannot be built: its constructor always throws.
int unbuildable_destroyed = 0;
// C++ runs no destructor for an object whose constructor threw. The counter would rise if the
// collector treated the leftover memory as a finished object.
class TestUnbuildable : public KRObject {
 public:
  TestUnbuildable() { throw std::bad_alloc(); }
  ~TestUnbuildable() override { ++unbuildable_destroyed; }
};
KR_DECLARE_CLASS(TestUnbuildable);
KR_CLASS(TestUnbuildable, "test.Unbuildable", "kr.Object");
KR_TEST_CLASS(TestUnbuildable);

class BarrierTest : public LuaStateTest {
 protected:
  void SetUp() override {
    set("oom", krLuaBarrier<fails_to_allocate>);
    set("fire", krLuaBarrier<fails_with_text>);
    set("plain", krLuaBarrier<raises_lua_error>);
    set("two", krLuaBarrier<returns_two>);
    locals_destroyed = 0;
  }
  void set(const char* name, lua_CFunction function) {
    lua_pushcfunction(lua.L, function);
    lua_setglobal(lua.L, name);
  }
};

TEST_F(BarrierTest, ExceptionsBecomeLuaErrorsAfterTheFunctionsObjectsAreGone) {
  EXPECT_EQ(lua.eval("select(2, pcall(oom))"), "not enough memory");
  EXPECT_EQ(locals_destroyed, 1);
  EXPECT_EQ(lua.eval("select(2, pcall(fire))"), "disk on fire");
  EXPECT_EQ(locals_destroyed, 2);
  EXPECT_EQ(lua.eval("select(2, pcall(plain))"), "plain error");
  // The first part counts the results and the second picks the last one, so "2 2" shows that both
  // values pass through the barrier unchanged.
  EXPECT_EQ(lua.eval("select('#', two()) .. ' ' .. select(2, two())"), "2 2");
}

TEST_F(BarrierTest, MethodsFieldsAndConstructorsAreBehindIt) {
  ASSERT_EQ(lua.run("t = test.Thrower()"), "");
  struct Case {
    const char* expression;
    const char* message;
  } cases[] = {
      {"pcall(t.Fail, t, true)", "not enough memory"},
      {"pcall(t.Fail, t, false)", "too long"},
      {"pcall(function() return t.text end)", "cannot read text"},
      {"pcall(function() t.text = 'x' end)", "not enough memory"},
      {"pcall(test.Thrower, {fail_init = true})", "init failed"},
      {"pcall(test.Thrower, {text = 'x'})", "not enough memory"},
  };
  for (const Case& c : cases) {
    // pcall gives false and then the message, and select(2, ...) keeps the message. A call that
    // wrongly succeeded would give something else and fail the comparison.
    EXPECT_EQ(lua.eval("select(2, " + std::string(c.expression) + ")"), c.message) << c.expression;
  }
}

TEST_F(BarrierTest, AnObjectWhoseConstructorThrowsIsNeverDestroyed) {
  EXPECT_EQ(lua.eval("select(2, pcall(test.Unbuildable))"), "not enough memory");
  // Called from C++ with no barrier in between, so the exception itself arrives here instead of a
  // Lua error.
  EXPECT_THROW(krLuaPushNew<TestUnbuildable>(lua.L), std::bad_alloc);
  // Drops whatever the failed calls left on the stack, so that the collection on the next line can
  // reclaim it and would run a finalizer if one were due.
  lua_settop(lua.L, 0);
  lua.collect();
  EXPECT_EQ(unbuildable_destroyed, 0);
}

using BarrierDeathTest = BarrierTest;

// There is no pcall around this call, so the error must end the process with exit code 1 and print
// the message before the ABORTING line.
TEST_F(BarrierDeathTest, AnUncaughtOneEndsTheGameWithTheFatalErrorOutput) {
  EXPECT_EXIT(
      {
        lua_getglobal(lua.L, "oom");
        krLuaCallProtected(lua.L, 0, 0);
      },
      testing::ExitedWithCode(1), "not enough memory\n.*ABORTING");
}

// --- real engine functions under a memory limit ---

// 64 copies of one 16 MB string: little memory for Lua, a gigabyte as text.
static const char kHugeTable[] =
    "local s = string.rep('x', 16 * 1024 * 1024) huge = {} for i = 1, 64 do huge[i] = s end";
// 256 MB. As text the huge table needs 64 * 16 MB = 1 GB, so building it must fail, while small
// allocations still have room.
static const size_t kHeadroom = 256u << 20;

// Runs the chunk with the memory limit in force and prints what it returns.
static void report_under_limit(LuaState& lua, const std::string& chunk, size_t headroom = kHeadroom) {
  // Must run in the child process of EXPECT_EXIT, because the limit would otherwise stay in force
  // for the tests that follow. The exit below keeps the child from returning into the test.
  limit_address_space(headroom);
  fprintf(stderr, "result: %s\n", lua.eval("(function() " + chunk + " end)()").c_str());
  exit(0);
}

TEST_F(BarrierDeathTest, ToJSONOfTooMuchTextIsAScriptError) {
  KR_SKIP_WITHOUT_MEMORY_LIMITS();
  ASSERT_EQ(lua.run(kHugeTable), "");
  // The second ToJSON call shows that the Lua state still works after the failure: it must give
  // [1].
  EXPECT_EXIT(report_under_limit(lua, "local ok, e = pcall(kr.ToJSON, huge) return e .. ' ' .. kr.ToJSON({1})"),
              testing::ExitedWithCode(0), "result: not enough memory \\[1\\]\n");
}

TEST_F(BarrierDeathTest, SavingTooLargeAStateIsAScriptErrorAndALogLine) {
  KR_SKIP_WITHOUT_MEMORY_LIMITS();
  ASSERT_EQ(lua.run(kHugeTable), "");
  ASSERT_EQ(lua.run("kr.state = huge"), "");
  // krSaveState takes no Lua state, so the one to save from is set beforehand. It is set back to
  // null at the end, before the fixture's state goes away.
  krSetSavedStateScript(lua.L);
  // The same failure is reported in two ways: krSaveState called from C++ logs a line, while
  // kr.SaveState raises an error that the script can catch.
  EXPECT_EXIT(
      {
        limit_address_space(kHeadroom);
        krSaveState();
        fprintf(stderr, "result: %s\n", lua.eval("select(2, pcall(kr.SaveState))").c_str());
        exit(0);
      },
      testing::ExitedWithCode(0), "Error: kr.state is not saved: not enough memory\nresult: not enough memory\n");
  krSetSavedStateScript(nullptr);
}

TEST_F(BarrierDeathTest, AnImageTooLargeForTheMemoryLeftIsSkipped) {
  KR_SKIP_WITHOUT_MEMORY_LIMITS();
  TempDir dir;
  PngFixture f;  // 8192 x 8192 one-bit grey: 8 MB of rows, 256 MB decoded
  f.width = f.height = 8192;
  f.color_type = PNG_COLOR_TYPE_GRAY;
  f.bit_depth = 1;
  f.data.assign(static_cast<size_t>(f.rowBytes()) * f.height, 0);
  ASSERT_TRUE(f.write(dir.file("wall.png")));
  // clear alone keeps the capacity, so shrink_to_fit is there to give back the 8 MB of rows before
  // the child starts with its limit.
  f.data.clear();
  f.data.shrink_to_fit();
  krSetScreenSize(960, 640);
  krSetDesignScreenSize(960, 640);
  krSetResourcePrefix(dir.path().c_str());
  std::string path = dir.file("wall.png");
  // With 64 MB of headroom the 256 MB of decoded pixels cannot fit. The call must still succeed
  // and leave only this image out, hence "loaded nil" and not an error message.
  EXPECT_EXIT(report_under_limit(lua, "local ok, images = pcall(kr.LoadImages, {'wall'}) "
                                      "if ok then return 'loaded ' .. tostring(images.wall) end return images",
                                 64u << 20),
              testing::ExitedWithCode(0),
              "Error: not enough memory to decode " + path + " \\(8192x8192\\)\\.\nresult: loaded nil\n");
  // The directory is deleted with the TempDir, so the prefix must not go on pointing at it.
  krSetResourcePrefix("");
}
