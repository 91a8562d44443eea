// The shared readers of plain arguments: what each accepts and the message
// each gives for a bad value.
#include <gtest/gtest.h>

#include "binding/krargs.h"
#include "support/lua_state.h"

static int read_float(lua_State* L) {
  lua_pushnumber(L, krLuaCheckFloat(L, 1));
  return 1;
}

// 0.5 has an exact single-precision form, so the default prints as "0.5" after its way through
// float and back to a Lua number.
static int read_opt_float(lua_State* L) {
  lua_pushnumber(L, krLuaOptFloat(L, 1, 0.5f));
  return 1;
}

static int read_int(lua_State* L) {
  lua_pushinteger(L, krLuaCheckInt(L, 1));
  return 1;
}

// The last argument is the whole error message, so a bad value gives exactly this text after the
// position and no "bad argument" wording.
static int read_text(lua_State* L) {
  lua_pushstring(L, krLuaCheckText(L, 1, "Expecting a string argument"));
  return 1;
}

static int value_name(lua_State* L) {
  lua_pushstring(L, krLuaValueName(L, 1));
  return 1;
}

// The expected errors show the chunk that eval builds, with the expression inside tostring, so a
// change to that wrapping changes these strings as well. Integers are cut toward zero and not
// rounded down: -2.7 gives -2, where a floor would give -3.
TEST(ArgumentReaders, AcceptedValuesAndMessages) {
  LuaState lua;
  lua_register(lua.L, "read_float", read_float);
  lua_register(lua.L, "read_opt_float", read_opt_float);
  lua_register(lua.L, "read_int", read_int);
  lua_register(lua.L, "read_text", read_text);
  lua_register(lua.L, "value_name", value_name);
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"read_float(0.25)", "0.25"},
      {"read_float('2')", "2"},
      {"read_float({})", "error: [string \"return tostring(read_float({}))\"]:1: bad argument #1 to "
                         "'read_float' (number expected, got table)"},
      {"read_opt_float()", "0.5"},
      {"read_opt_float(nil)", "0.5"},
      {"read_opt_float(3)", "3"},
      {"read_int(2.7)", "2"},
      {"read_int(-2.7)", "-2"},
      {"read_text(12)", "12"},
      {"read_text('x')", "x"},
      {"read_text(true)", "error: [string \"return tostring(read_text(true))\"]:1: Expecting a string argument"},
      {"value_name(3)", "3"},
      {"value_name('name')", "name"},
      {"value_name({})", "table"},
      {"value_name(nil)", "nil"},
  };
  for (const auto& c : cases) EXPECT_EQ(lua.eval(c.expression), c.expected) << c.expression;
}

// Pseudo-indices are negative too, but they do not count from the top. With three values on the
// stack, -1 becomes 3 + 1 - 1 = 3; the same sum on LUA_REGISTRYINDEX would turn it into an index
// that no longer names the registry.
TEST(ArgumentReaders, AbsoluteIndexKeepsPseudoIndices) {
  LuaState lua;
  lua_settop(lua.L, 0);
  lua_pushnil(lua.L);
  lua_pushnil(lua.L);
  lua_pushnil(lua.L);
  EXPECT_EQ(krLuaAbsIndex(lua.L, -1), 3);
  EXPECT_EQ(krLuaAbsIndex(lua.L, -3), 1);
  EXPECT_EQ(krLuaAbsIndex(lua.L, 2), 2);
  EXPECT_EQ(krLuaAbsIndex(lua.L, LUA_REGISTRYINDEX), LUA_REGISTRYINDEX);
  EXPECT_EQ(krLuaAbsIndex(lua.L, LUA_GLOBALSINDEX), LUA_GLOBALSINDEX);
  lua_settop(lua.L, 0);
}
