/*
 * Checks how constructors, field access, wrappers and garbage collection behave for engine
 * objects, using small test classes in a real Lua state. A test usually runs a chunk with lua.run,
 * which returns an empty string on success and the error text otherwise, then compares what
 * lua.eval reads with the C++ object behind the same global. A name the object's own class lacks
 * is looked for down the chain of wrapped children, and a write that finds no field there ends in
 * the environment table of the object the script named. The later tests call the C++ lookup
 * helpers directly on the Lua stack.
 */
#include <gtest/gtest.h>

#include <string>

#include "binding_test.h"

// --- construction ---

using ConstructionTest = BindingTest;

TEST_F(ConstructionTest, PositionalArgumentsFollowTheArgumentList) {
  ASSERT_EQ(lua.run("node = test.Node(); o = test.Offset(node, 1, 2)"), "");
  EXPECT_EQ(lua.eval("rawequal(o.child, node)"), "true");
  EXPECT_EQ(lua.eval("o.x"), "1");
  EXPECT_EQ(lua.eval("o.y"), "2");
  EXPECT_EQ(lua.eval("o.z"), "9");  // the class's own default
  // The five values go to gain, count, loop, mode and label in that order. The number 1 becomes
  // true for loop, and speed, which is not in the argument list, stays at 1.
  ASSERT_EQ(lua.run("s = test.Sample(2, 3, 1, 'hard', 'name')"), "");
  TestSample* s = sample("s");
  EXPECT_EQ(s->gain, 2.0f);
  EXPECT_EQ(s->count, 3);
  EXPECT_TRUE(s->loop);
  EXPECT_EQ(s->mode, TestMode::kHard);
  EXPECT_EQ(s->label, "name");
  EXPECT_EQ(s->speed, 1.0f);
}

TEST_F(ConstructionTest, FinalTableSetsNamedFieldsAndIgnoresOtherKeys) {
  // A lone table is taken as the final table, not as the value for child. foo names no field and
  // is dropped without reaching the environment table, and Self stays the method found in the
  // metatable.
  ASSERT_EQ(lua.run("node = test.Node(); o = test.Offset({x = 1, child = node, foo = 2, Self = 3, [1] = 4})"), "");
  EXPECT_EQ(lua.eval("o.x"), "1");
  EXPECT_EQ(lua.eval("rawequal(o.child, node)"), "true");
  EXPECT_EQ(lua.eval("o.foo"), "nil");
  EXPECT_EQ(lua.eval("type(o.Self)"), "function");
  // Fields kept out of the argument list are still named fields.
  ASSERT_EQ(lua.run("s = test.Sample{speed = 4, count = 2}"), "");
  EXPECT_EQ(sample("s")->speed, 4.0f);
}

TEST_F(ConstructionTest, PositionalValuesAndAFinalTableCombine) {
  // For p the nil fills the place of child, 5 goes to x, the table sets z, and y keeps its default
  // 0.
  ASSERT_EQ(lua.run("node = test.Node(); o = test.Offset(node, {x = 1}); p = test.Offset(nil, 5, {z = 3})"), "");
  EXPECT_EQ(lua.eval("rawequal(o.child, node)"), "true");
  EXPECT_EQ(lua.eval("o.x"), "1");
  EXPECT_EQ(lua.eval("p.x .. ' ' .. p.y .. ' ' .. p.z"), "5 0 3");
}

TEST_F(ConstructionTest, InitRunsOnceAfterAllArguments) {
  EXPECT_EQ(lua.eval("test.Sample(0, 3).init_count"), "3");
  // init_count shows the count that init found. The positional 3 is replaced by the table's 8
  // before init runs; an init between the two steps would give 3.
  EXPECT_EQ(lua.eval("test.Sample(0, 3, {count = 8}).init_count"), "8");
  EXPECT_EQ(lua.eval("test.Sample().init_count"), "0");
}

TEST_F(ConstructionTest, ArgumentErrors) {
  // A table with a value after it is refused under its own position, 1 or 2 here. The read-only
  // and type messages are the same ones that ordinary field writes give in WriteErrors.
  expect_errors({
      {"test.Offset(nil, 1, 2, 3, 4)", "Too many arguments to function 'test.Offset'"},
      {"test.Node(1)", "Too many arguments to function 'test.Node'"},
      {"test.Offset({x = 1}, test.Node())", "Invalid argument 1"},
      {"test.Offset(nil, {x = 1}, 2)", "Invalid argument 2"},
      {"test.Offset(5)", "Attempt to assign non-userdata value to field 'child'"},
      {"test.Offset(nil, {child = test.Other()})", "Field 'child' expects a value of type 'test.Node'"},
      {"test.Sample{width = 3}", "Attempt to set readonly field 'width'"},
      {"test.Sample(1, 2, 3, 'loud')", "Invalid value for field 'mode': 'loud'"},
      {"test.Offset(nil, 'a')", "Field 'x' of test.Offset expects a number, got string"},
  });
}

// --- reading and writing fields ---

using FieldTest = BindingTest;

TEST_F(FieldTest, ReadsEveryKind) {
  ASSERT_EQ(lua.run("s = test.Sample(); t = test.Node()"), "");
  TestSample* s = sample("s");
  s->gain = 0.25f;
  s->count = -4;
  s->loop = true;
  s->mode = TestMode::kSoft;
  s->label = "tag";
  s->fallback_value = 5;
  // note has not been set and reads as nil rather than as empty text. fallback reads the number 5
  // in fallback_value as a mode name.
  expect_values({
      {"s.gain", "0.25"},    {"s.count", "-4"},    {"s.loop", "true"},        {"s.mode", "soft"},
      {"s.label", "tag"},    {"s.note", "nil"},    {"s.width", "7"},          {"s.serial", "42"},
      {"s.fallback", "hard"}, {"s.target", "nil"}, {"type(s.Bump)", "function"}, {"s.type", "test.Sample"},
  });
  s->mode = static_cast<TestMode>(3);
  EXPECT_EQ(lua.eval("s.mode"), "nil");  // a value without a name
}

TEST_F(FieldTest, WritesConvertValuesByKind) {
  ASSERT_EQ(lua.run("s = test.Sample(); t = test.Node()"), "");
  struct Case {
    const char* chunk;
    const char* expression;
    const char* value;
  } cases[] = {
      {"s.gain = 2.5", "s.gain", "2.5"},
      {"s.gain = 0.1", "s.gain", "0.10000000149012"},  // single precision
      {"s.gain = '3'", "s.gain", "3"},
      {"s.count = 7.9", "s.count", "7"},
      {"s.loop = 0", "s.loop", "true"},
      {"s.loop = nil", "s.loop", "false"},
      {"s.mode = 'hard'", "s.mode", "hard"},
      {"s.mode = 1", "s.mode", "soft"},
      {"s.mode = 0", "s.mode", "off"},
      {"s.fallback = 'soft'", "s.fallback", "soft"},
      {"s.label = 'abc'", "s.label", "abc"},
      {"s.label = 12", "s.label", "12"},
      {"s.note = 'x'", "s.note", "x"},
      {"s.note = {}", "s.note", "nil"},
      {"s.label = 'a\\0b'", "#s.label .. s.label:byte(2) .. s.label:sub(3)", "30b"},
      {"s.label = '\\0'", "s.label == '\\0'", "true"},
      {"s.target = t", "rawequal(s.target, t)", "true"},
      {"s.target = nil", "s.target", "nil"},
  };
  // The rows share one object and run in order. Numbers are fitted to the field's type, so 7.9
  // becomes 7 and 0.1 shows its single-precision value. Booleans follow Lua, where 0 is true. A
  // table written to note gives nil instead of an error. For the label with an embedded zero,
  // length 3, byte 0 and the rest 'b' join to "30b", so the text is not cut at the zero.
  for (const Case& c : cases) {
    EXPECT_EQ(lua.run(c.chunk), "") << c.chunk;
    EXPECT_EQ(lua.eval(c.expression), c.value) << c.chunk;
  }
  EXPECT_EQ(sample("s")->fallback_value, 1);
  EXPECT_EQ(lua.run("s.target = t"), "");
  EXPECT_EQ(sample("s")->target.get(), object("t", kr_expect_TestNode));
}

TEST_F(FieldTest, WriteErrors) {
  ASSERT_EQ(lua.run("s = test.Sample(); w = test.Wrap(s); other = test.Other()"), "");
  // A field reached through w is reported under test.Sample, the class that has it. Modes are
  // matched exactly: 1.5 is not cut to 1 and 'Soft' is not 'soft'. io.stdout has a metatable of
  // another kind, while newproxy(false) has none and gets the longer message. The metamethods
  // called by hand get values that are no engine object.
  expect_errors({
      {"s.width = 1", "Attempt to set readonly field 'width'"},
      {"s.serial = 1", "Attempt to set readonly field 'serial'"},
      {"s.gain = 'loud'", "Field 'gain' of test.Sample expects a number, got string"},
      {"s.count = {}", "Field 'count' of test.Sample expects a number, got table"},
      {"w.gain = true", "Field 'gain' of test.Sample expects a number, got boolean"},
      {"s.mode = 'foo'", "Invalid value for field 'mode': 'foo'"},
      {"s.mode = 2", "Invalid value for field 'mode': '2'"},
      {"s.mode = 1.5", "Invalid value for field 'mode': '1.5'"},
      {"s.mode = true", "Invalid value for field 'mode': 'true'"},
      {"s.mode = nil", "Invalid value for field 'mode': 'nil'"},
      {"s.fallback = 'Soft'", "Invalid value for field 'fallback': 'Soft'"},
      {"w.child = 5", "Attempt to assign non-userdata value to field 'child'"},
      {"w.child = other", "Field 'child' expects a value of type 'test.Node'"},
      {"w.child = io.stdout", "Field 'child' expects a value of type 'test.Node'"},
      {"w.child = newproxy(false)", "Field 'child' expects a value of type 'test.Node' (value has no metatable)"},
      {"s[1] = 2", "Field not a string"},
      {"getmetatable(s).__newindex({}, 'x', 1)", "newindex_func: obj == NULL"},
      {"getmetatable(s).__index({}, 'x')", "index_func: obj == NULL"},
      {"getmetatable(s).__index(newproxy(false), 'x')", "index_func: obj == NULL"},
  });
  // No rejected value reached a setter.
  TestSample* s = sample("s");
  EXPECT_EQ(s->mode, TestMode::kOff);
  EXPECT_EQ(s->fallback_value, 0);
  EXPECT_EQ(s->width, 7.0f);
  EXPECT_EQ(object("w", kr_expect_TestWrap)->child.get(), s);
}

TEST_F(FieldTest, OtherKeysLiveInTheEnvironmentTable) {
  ASSERT_EQ(lua.run("o = test.Offset(); o.foo = 5; o.Self = 1; o.type = 'x'; o.is = 2"), "");
  EXPECT_EQ(lua.eval("o.foo"), "5");
  EXPECT_EQ(lua.eval("o.bar"), "nil");
  EXPECT_EQ(lua.eval("rawget(debug.getfenv(o), 'foo')"), "5");
  // The metatable's entries are still found first.
  EXPECT_EQ(lua.eval("type(o.Self)"), "function");
  EXPECT_EQ(lua.eval("o.type"), "test.Offset");
  EXPECT_EQ(lua.eval("type(o.is)"), "table");
}

// --- wrappers ---

using WrapperTest = BindingTest;

TEST_F(WrapperTest, ReadsFallThroughToTheWrappedNode) {
  // The chain is ww to w to s, so ww.gain takes two steps. An empty wrapper ends the search with
  // nil.
  ASSERT_EQ(lua.run("s = test.Sample{gain = 2, mode = 'hard', label = 'in'}; t = test.Node(); s.target = t;"
                    "w = test.Wrap(s); ww = test.Offset(w)"),
            "");
  expect_values({
      {"w.gain", "2"},      {"w.mode", "hard"},   {"w.label", "in"},
      {"w.width", "7"},     {"ww.gain", "2"},     {"rawequal(w.target, t)", "true"},
      {"w.type", "test.Wrap"},  // the wrapper's own entries come first
      {"ww.x", "0"},        {"w.nothing", "nil"}, {"test.Wrap().gain", "nil"},
  });
  // The wrapped node's environment table is not consulted.
  ASSERT_EQ(lua.run("s.foo = 1"), "");
  EXPECT_EQ(lua.eval("w.foo"), "nil");
}

TEST_F(WrapperTest, WritesFallThroughToTheWrappedNode) {
  ASSERT_EQ(lua.run("s = test.Sample(); w = test.Wrap(s); ww = test.Offset(w); t = test.Node()"), "");
  // Neither ww nor w has gain, so the write lands in s and leaves no entry in the environment
  // table of ww.
  EXPECT_EQ(lua.run("ww.gain = 3; w.target = t"), "");
  EXPECT_EQ(sample("s")->gain, 3.0f);
  EXPECT_EQ(sample("s")->target.get(), object("t", kr_expect_TestNode));
  // Object values are kept by the node whose field was written.
  EXPECT_EQ(lua.eval("rawequal(rawget(debug.getfenv(s), 'target'), t)"), "true");
  EXPECT_EQ(lua.eval("rawget(debug.getfenv(w), 'target')"), "nil");
  EXPECT_EQ(lua.eval("rawget(debug.getfenv(ww), 'gain')"), "nil");
  EXPECT_PRED2(error_matches, lua.run("w.width = 1"), "Attempt to set readonly field 'width'");
  // Keys that no node of the chain has stay with the wrapper written to.
  EXPECT_EQ(lua.run("ww.foo = 5"), "");
  EXPECT_EQ(lua.eval("rawget(debug.getfenv(ww), 'foo')"), "5");
  EXPECT_EQ(lua.eval("s.foo"), "nil");
  // With nothing wrapped, no field called gain is found and the value goes into e's own
  // environment table, where the read finds it.
  EXPECT_EQ(lua.run("e = test.Wrap(); e.gain = 2"), "");
  EXPECT_EQ(lua.eval("e.gain"), "2");
}

TEST_F(WrapperTest, MethodsOfTheWrappedNodeRunOnIt) {
  ASSERT_EQ(lua.run("s = test.Sample(); w = test.Wrap(s); ww = test.Wrap(w)"), "");
  // ww is passed as self, but the forwarded method gets s in its place and returns it as the
  // second result.
  EXPECT_EQ(lua.run("n, who = ww:Bump(2)"), "");
  EXPECT_EQ(lua.eval("n"), "2");
  EXPECT_EQ(lua.eval("rawequal(who, s)"), "true");
  EXPECT_EQ(lua.eval("select('#', w:Bump(1))"), "2");
  // A method the wrapper has itself is not forwarded.
  EXPECT_EQ(lua.eval("rawequal(w:Self(), w)"), "true");
  EXPECT_PRED2(error_matches, lua.run("w.Bump()"), "bad argument #2 to '?' (number expected, got no value)");
}

// Each class's __index knows whether its own class forwards reads; called
// by hand with another object, or with more arguments, it answers by the
// object's class all the same.
TEST_F(WrapperTest, HandCalledIndexAnswersByTheObjectsClass) {
  ASSERT_EQ(lua.run("s = test.Sample{gain = 2}; w = test.Wrap(s); ww = test.Offset(w);"
                    "n = test.Node(); n.child = s"),
            "");
  // Having a child is not enough to forward: n has one, and gain stays nil. Extra arguments after
  // the key must not shift which ones are read as object and key. In the last row the function
  // returned for Bump is called with ww and still runs on s.
  expect_values({
      {"getmetatable(w).__index(n, 'gain')", "nil"},  // n keeps a child, but is no wrapper
      {"rawequal(getmetatable(w).__index(n, 'child'), s)", "true"},
      {"getmetatable(n).__index(w, 'gain')", "2"},
      {"getmetatable(ww).__index(w, 'gain')", "2"},
      {"getmetatable(s).__index(ww, 'x')", "0"},
      {"getmetatable(w).__index(ww, 'gain', 'extra', 3)", "2"},
      {"getmetatable(w).__index(ww, 'mode', 'extra')", "off"},
      {"getmetatable(w).__index(ww, 'nothing', 'extra')", "nil"},
      {"select(2, getmetatable(w).__index(ww, 'Bump', 1)(ww, 1)) == s", "true"},
  });
}

TEST_F(WrapperTest, CircularChainIsAnErrorNotAHang) {
  // a must exist before b can wrap it, so the loop is closed by the assignment. 'nothing' is in
  // neither object, so the walk goes round until the depth limit raises the error.
  ASSERT_EQ(lua.run("a = test.Wrap(); b = test.Wrap(a); a.child = b"), "");
  EXPECT_PRED2(error_matches, lua.run("return a.nothing"), "Wrapper chain too deep (a wrapper wraps itself?)");
  EXPECT_PRED2(error_matches, lua.run("a.nothing = 1"), "Wrapper chain too deep (a wrapper wraps itself?)");
}

// --- lifetime ---

using LifetimeTest = BindingTest;

TEST_F(LifetimeTest, ObjectFieldValueLivesAsLongAsItsOwner) {
  // Four nodes exist: the wrap with its sample, and s with its node. The two inner ones have no
  // name in Lua, so their owners alone keep them.
  ASSERT_EQ(lua.run("w = test.Wrap(test.Sample()); s = test.Sample(); s.target = test.Node()"), "");
  int destroyed = test_nodes_destroyed;
  lua.collect();
  EXPECT_EQ(test_nodes_destroyed, destroyed);
  EXPECT_EQ(lua.eval("w.child.type"), "test.Sample");

  // Clearing the field both lets the sample go and resets the C++ pointer, which would otherwise
  // point at a destroyed object.
  ASSERT_EQ(lua.run("w.child = nil"), "");
  lua.collect();
  EXPECT_EQ(test_nodes_destroyed, destroyed + 1);
  EXPECT_EQ(object("w", kr_expect_TestWrap)->child.get(), nullptr);

  ASSERT_EQ(lua.run("s = nil"), "");
  lua.collect();
  EXPECT_EQ(test_nodes_destroyed, destroyed + 3);  // the sample and its target
}

TEST_F(LifetimeTest, OnlyTheCollectorDestroysAndOnlyOnce) {
  ASSERT_EQ(lua.run("n = test.Node(); m = getmetatable(n)"), "");
  int destroyed = test_nodes_destroyed;
  // Called with a file, a table and an object of another class, the metamethod ignores them
  // without an error.
  EXPECT_EQ(lua.run("m.__gc(io.stdout); m.__gc({}); m.__gc(test.Other())"), "");
  EXPECT_EQ(test_nodes_destroyed, destroyed);
  // A script's own call reaches a live object and leaves it whole.
  EXPECT_EQ(lua.run("m.__gc(n); m.__gc(n)"), "");
  EXPECT_EQ(test_nodes_destroyed, destroyed);
  EXPECT_EQ(lua.eval("n.speed"), "1");
  EXPECT_EQ(lua.run("n = nil"), "");
  lua.collect();
  EXPECT_EQ(test_nodes_destroyed, destroyed + 1);
  // A wrapper's child called that way is still the wrapper's child.
  EXPECT_EQ(lua.run("s = test.Sample(); w = test.Wrap(s); m.__gc(s)"), "");
  EXPECT_EQ(lua.eval("w.gain"), "0.5");
  EXPECT_EQ(object("w", kr_expect_TestWrap)->child.get(), object("s", kr_expect_TestSample));
  EXPECT_EQ(lua.run("w, s = nil, nil"), "");
  lua.collect();
  EXPECT_EQ(test_nodes_destroyed, destroyed + 3);
}

TEST(LifetimeCloseTest, ClosingTheStateDestroysEveryObject) {
  TestWrapperClasses classes;
  int destroyed = test_nodes_destroyed;
  {
    LuaState lua;
    ASSERT_EQ(lua.run("keep = {test.Node(), test.Wrap(test.Sample())}"), "");
  }
  // The node, the wrap and the sample inside it go when the state closes, without a collection
  // being asked for.
  EXPECT_EQ(test_nodes_destroyed, destroyed + 3);
}

// --- references and lookups for engine code ---

using EngineHelperTest = BindingTest;

static int check_two(lua_State* L) {
  // Hands back what the check returns, which is the real number of arguments and not the minimum:
  // 3 for the call with three, its nil counted.
  lua_pushinteger(L, krLuaCheckNArgs(L, 2));
  return 1;
}

TEST_F(EngineHelperTest, CheckNArgs) {
  lua_register(lua.L, "check_two", check_two);
  EXPECT_PRED2(error_matches, lua.run("check_two(1)"), "Expecting at least 2 args, got 1.");
  EXPECT_PRED2(error_matches, lua.run("check_two()"), "Expecting at least 2 args, got 0.");
  EXPECT_EQ(lua.eval("check_two(1, nil, 3)"), "3");
}

TEST_F(EngineHelperTest, FindFieldOwnerWalksTheWrappers) {
  lua_State* L = lua.L;
  ASSERT_EQ(lua.run("s = test.Sample(); w = test.Wrap(s); ww = test.Offset(w); e = test.Wrap(); o = test.Other()"),
            "");
  // width has an owner although it is read-only, while Bump and type have none: methods and other
  // metatable entries are not fields.
  struct Case {
    const char* object;
    const char* key;
    const char* owner;  // global name, or null for nil
  } cases[] = {
      {"ww", "gain", "s"}, {"ww", "x", "ww"},     {"ww", "child", "ww"}, {"w", "width", "s"},
      {"ww", "nope", nullptr}, {"ww", "Bump", nullptr}, {"e", "gain", nullptr}, {"o", "type", nullptr},
  };
  for (const Case& c : cases) {
    // The object is at 1 and the key at 2, and the lookup adds the owner or nil on top. The
    // expected global then goes above it, so -1 and -2 are the two to compare.
    lua_getglobal(L, c.object);
    lua_pushstring(L, c.key);
    krLuaFindFieldOwner(L, -2, -1);
    if (c.owner) {
      lua_getglobal(L, c.owner);
      EXPECT_TRUE(lua_rawequal(L, -1, -2)) << c.object << "." << c.key;
    } else {
      EXPECT_TRUE(lua_isnil(L, -1)) << c.object << "." << c.key;
    }
    lua_settop(L, 0);
  }
}

TEST_F(EngineHelperTest, GetterAndSetterLookupsByKind) {
  lua_State* L = lua.L;
  ASSERT_EQ(lua.run("s = test.Sample{gain = 2, count = 5}"), "");
  lua_getglobal(L, "s");
  KRObject* s = sample("s");
  // Asks for both kinds with the same key, once by negative and once by absolute index. The
  // pointers are reused between calls, so a kind that does not match has to be written as null for
  // the checks to hold.
  auto lookup = [&](const char* key, KRFloatGetter* fg, KRFloatSetter* fs, KRIntGetter* ig, KRIntSetter* is) {
    lua_pushstring(L, key);
    krLuaGetFloatGetterAndSetter(L, 1, -1, fg, fs);
    krLuaGetIntGetterAndSetter(L, 1, 2, ig, is);
    lua_settop(L, 1);
  };
  KRFloatGetter fg;
  KRFloatSetter fs;
  KRIntGetter ig;
  KRIntSetter is;
  lookup("gain", &fg, &fs, &ig, &is);
  ASSERT_TRUE(fg && fs);
  EXPECT_FALSE(ig || is);
  fs(s, 4);
  EXPECT_EQ(fg(s), 4.0f);

  lookup("count", &fg, &fs, &ig, &is);
  ASSERT_TRUE(ig && is);
  EXPECT_FALSE(fg || fs);
  EXPECT_EQ(ig(s), 5);

  lookup("width", &fg, &fs, &ig, &is);
  EXPECT_TRUE(fg && !fs);

  // Modes and booleans are not offered as integers, and methods and unknown names give null as
  // well.
  for (const char* key : {"mode", "loop", "Bump", "nothing"}) {
    lookup(key, &fg, &fs, &ig, &is);
    EXPECT_FALSE(fg || fs || ig || is) << key;
  }
  lua_settop(L, 0);
}

// Past debug.setmetatable's guard (C code can still do it), a userdata that
// wears a class's metatable it was not made with is still no instance.
TEST_F(EngineHelperTest, ClassChecksReadTheObjectsOwnTagNotTheMetatableAlone) {
  lua_State* L = lua.L;
  ASSERT_EQ(lua.run("n = test.Node(); other = test.Other()"), "");
  lua_getglobal(L, "n");
  ASSERT_TRUE(lua_getmetatable(L, -1));
  // Absolute positions: n is at 1, its metatable at 2, other at 3 and its metatable at 4. They
  // stay valid while copies are pushed and popped above.
  const int node_mt = lua_gettop(L);

  lua_getglobal(L, "other");
  lua_getmetatable(L, -1);
  const int other_mt = lua_gettop(L);
  // The copy refers to the same userdata, so setting the metatable through it changes other itself
  // until it is put back below.
  lua_pushvalue(L, other_mt - 1);
  lua_pushvalue(L, node_mt);
  lua_setmetatable(L, -2);
  EXPECT_FALSE(kr_is_TestNode(L, -1)) << "another class's object";
  lua_pushvalue(L, other_mt);
  lua_setmetatable(L, -2);
  EXPECT_TRUE(kr_is_TestOther(L, -1)) << "back in its own metatable";
  lua_pop(L, 1);

  // Raw bytes with no engine object in them, about to wear the metatable of test.Node. A check by
  // metatable alone would accept them.
  lua_newuserdata(L, 64);
  lua_pushvalue(L, node_mt);
  lua_setmetatable(L, -2);
  EXPECT_FALSE(kr_is_TestNode(L, -1)) << "a userdata the engine never made";
  EXPECT_FALSE(kr_is_KRObject(L, -1));
  // Takes the metatable off again, so that closing the state finds no __gc to run on this
  // userdata.
  lua_pushnil(L);
  lua_setmetatable(L, -2);
  lua_settop(L, 0);
}
