/*
 * Describes the test classes to the binding: script names, parents, fields and methods, with the C
 * functions and member functions they refer to. The classes differ on purpose in what they
 * declare, so that tests can compare inheritance, overriding and constructor arguments.
 */
#include "binding_test_classes.h"
#include "support/test_classes.h"

int test_nodes_destroyed = 0;

// The values leave a gap between 1 and 5, so a position in the list cannot pass for a value. The
// null name ends the list.
static const KREnumName test_modes[] = {{"off", 0}, {"soft", 1}, {"hard", 5}, {nullptr, 0}};

// Returns its first argument: shows which object a method ran on.
static int test_self(lua_State* L) {
  lua_settop(L, 1);
  return 1;
}

// sample:Bump(n) adds n to count and returns the new count and the object.
static int test_bump(lua_State* L) {
  TestSample* sample = kr_expect_TestSample(L, 1);
  sample->count += static_cast<int>(luaL_checkinteger(L, 2));
  lua_pushinteger(L, sample->count);
  lua_pushvalue(L, 1);
  return 2;
}

// test.Factory(count) makes a sample whose count is given.
static int test_factory_new(lua_State* L) {
  krLuaPushNew<TestSample>(L)->count = static_cast<int>(luaL_checkinteger(L, 1));
  return 1;
}

void TestSample::init(lua_State* L) {
  // init_count stays -1 until init runs, then shows whether count had already been set.
  init_count = count;
  // Raises an error unless the object is on top of the stack during init.
  kr_expect_TestSample(L, -1);
}

void TestSample::set_note(const char* text) {
  // A std::string cannot hold null, so the flag keeps a null note apart from an empty one.
  has_note = text != nullptr;
  note_text = text ? text : "";
}

KR_CLASS(TestNode, "test.Node", "kr.Object",
         KR_FIELD(speed).no_ctor_arg(),
         KR_METHOD(Self, test_self));
KR_TEST_CLASS(TestNode);

KR_CLASS(TestWrap, "test.Wrap", "test.Node",
         KR_FIELD(child));
KR_TEST_CLASS(TestWrap);

// Declares speed again as a read-only property over the writable field of test.Node.
KR_CLASS(TestOffset, "test.Offset", "test.Wrap",
         KR_FIELD(x),
         KR_FIELD(y),
         KR_FIELD(z),
         KR_PROPERTY_RO(speed, twice_speed));
KR_TEST_CLASS(TestOffset);

KR_CLASS(TestSample, "test.Sample", "test.Node",
         KR_FIELD(gain),
         KR_FIELD(count),
         KR_FIELD(loop),
         KR_ENUM(mode, test_modes),
         KR_FIELD(label),
         KR_PROPERTY(note, note, set_note),
         KR_FIELD(target),
         KR_FIELD_RO(width),
         KR_PROPERTY_RO(serial, serial),
         KR_ENUM_PROPERTY(fallback, test_modes, fallback, set_fallback),
         KR_FIELD_RO(init_count),
         KR_METHOD(Bump, test_bump));
KR_TEST_CLASS(TestSample);

KR_CLASS(TestOther, "test.Other", "kr.Object",
         KR_METHOD(type, test_self));
KR_TEST_CLASS(TestOther);

KR_CLASS(TestFactory, "test.Factory", "kr.Object",
         KR_METHOD(new, test_factory_new));
KR_TEST_CLASS(TestFactory);
