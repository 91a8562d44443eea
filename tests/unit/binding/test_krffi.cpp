/*
 * Checks what the binding sets up in a Lua state from the class records: metatables, ancestry,
 * constructors, type checks and object memory. Most tests use the state from BindingTest and look
 * at the result both from script and through the C functions made for each class. The last group
 * feeds one bad record at a time to a new state, where setup must end the process, so each of
 * these runs in a child.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "binding_test.h"

using RegistryTest = BindingTest;

TEST_F(RegistryTest, MetatableNamesTheClassAndItsAncestry) {
  EXPECT_EQ(lua.eval("test.Offset().type"), "test.Offset");
  // pairs visits keys in no fixed order, so the names are sorted before they are compared.
  EXPECT_EQ(lua.run(R"(
    local names = {}
    for name, v in pairs(getmetatable(test.Offset()).is) do names[#names + 1] = name .. '=' .. tostring(v) end
    table.sort(names)
    result = table.concat(names, ' ')
  )"), "");
  EXPECT_EQ(lua.eval("result"), "kr.Object=true test.Node=true test.Offset=true test.Wrap=true");
  EXPECT_EQ(lua.eval("test.Sample().is['test.Node']"), "true");
  // A class outside the ancestry has no entry at all, so the lookup gives nil and not false.
  EXPECT_EQ(lua.eval("test.Sample().is['test.Wrap']"), "nil");
}

TEST_F(RegistryTest, ConstructorArgumentsRunFromTheRootClassInDeclarationOrder) {
  // The metatable holds the constructor argument names in slots 1, 2, 3 and so on. Reading 20
  // slots goes well past the longest list here, which has 8 names, so extra entries would show up
  // too.
  const char* list = R"(
    local mt, names = kr_metatables[...], {}
    for i = 1, 20 do names[i] = mt[i] end
    return table.concat(names, ' ')
  )";
  auto arguments = [&](const char* class_name) {
    luaL_loadstring(lua.L, list);
    lua_pushstring(lua.L, class_name);
    lua_call(lua.L, 1, 1);
    // Copied before the pop, because Lua may free the string once it is off the stack.
    std::string names = lua_tostring(lua.L, -1);
    lua_pop(lua.L, 1);
    return names;
  };
  // speed is kept out by its flag; read-only fields and methods never count.
  EXPECT_EQ(arguments("test.Offset"), "child x y z");
  EXPECT_EQ(arguments("test.Sample"), "gain count loop mode label note target fallback");
  EXPECT_EQ(arguments("test.Node"), "");
  EXPECT_EQ(arguments("kr.Object"), "");
}

TEST_F(RegistryTest, MostDerivedDeclarationOfANameWins) {
  EXPECT_EQ(lua.run("o = test.Offset()"), "");
  // Sets the member of the base class from C++, as the script sees speed as read-only. The
  // property then gives 2 * 3 = 6.
  object("o", kr_expect_TestOffset)->speed = 3;
  EXPECT_EQ(lua.eval("o.speed"), "6");
  EXPECT_PRED2(error_matches, lua.run("o.speed = 1"), "Attempt to set readonly field 'speed'");
  // A method named "type" cannot replace the class name.
  EXPECT_EQ(lua.eval("test.Other().type"), "test.Other");
}

TEST_F(RegistryTest, ConstructorsLiveUnderTheirDottedNames) {
  EXPECT_EQ(lua.eval("type(kr)"), "table");
  EXPECT_EQ(lua.eval("type(box2d)"), "table");
  EXPECT_EQ(lua.eval("type(test.Offset)"), "function");
  EXPECT_EQ(lua.eval("kr.Object().type"), "kr.Object");
  EXPECT_EQ(lua.eval("rawequal(kr_metatables['test.Offset'], getmetatable(test.Offset()))"), "true");
  EXPECT_EQ(lua.eval("kr_metatables['kr.Object'].type"), "kr.Object");
}

TEST_F(RegistryTest, OwnNewMethodIsTheConstructor) {
  // test.Factory has its own new, so that very function is the global constructor, and the object
  // it returns may be of another class.
  EXPECT_EQ(lua.eval("rawequal(test.Factory, kr_metatables['test.Factory'].new)"), "true");
  EXPECT_EQ(lua.eval("test.Factory(4).type"), "test.Sample");
  EXPECT_EQ(lua.eval("test.Factory(4).count"), "4");
}

TEST_F(RegistryTest, IsChecksTheClassAndItsSubclassesOnly) {
  lua_State* L = lua.L;
  struct Case {
    const char* value;
    bool node, sample;
  } cases[] = {
      {"test.Node()", true, false},
      {"test.Sample()", true, true},
      {"test.Offset()", true, false},
      {"test.Other()", false, false},
      {"'test.Node'", false, false},
      {"12", false, false},
      {"{}", false, false},
      {"io.stdout", false, false},
      {"newproxy(true)", false, false},
      {"newproxy(false)", false, false},
      {"nil", false, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(lua.push(c.value)) << c.value;
    EXPECT_EQ(kr_is_TestNode(L, -1), c.node) << c.value;
    // Uses an absolute index where the line above uses a negative one, as both must find the same
    // value.
    EXPECT_EQ(kr_is_TestSample(L, lua_gettop(L)), c.sample) << c.value;
    // Reads as an implication: whatever counts as a node must also count as a KRObject. Other
    // values may go either way.
    EXPECT_TRUE(kr_is_KRObject(L, -1) || !c.node) << c.value;
    lua_pop(L, 1);
  }
}

// Checks position 2 and not 1, so that the error text must carry the index it was given.
static int expect_node(lua_State* L) {
  kr_expect_TestNode(L, 2);
  lua_pushboolean(L, 1);
  return 1;
}

TEST_F(RegistryTest, ExpectRaisesForAnythingButAnObjectOfTheClass) {
  lua_register(lua.L, "expect_node", expect_node);
  EXPECT_EQ(lua.eval("expect_node(1, test.Sample())"), "true");
  // The last value is a plain table with the real metatable of test.Node. It must still be
  // refused, since it has no C++ object behind it.
  for (const char* value : {"test.Other()", "'x'", "3", "{}", "io.stdout", "nil",
                            "setmetatable({}, kr_metatables['test.Node'])"}) {
    EXPECT_PRED2(error_matches, lua.run(std::string("expect_node(1, ") + value + ")"),
                 "Expecting a value of type test.Node at position 2")
        << value;
  }
}

TEST_F(RegistryTest, AllocGivesZeroedMemoryWithMetatableAndOwnEnvironment) {
  lua_State* L = lua.L;
  unsigned char* memory = static_cast<unsigned char*>(krLuaAllocUserData(L, KRClassOf<TestSample>::type()));
  // Has to come before the placement new below, which writes the members' initial values into this
  // memory.
  for (size_t i = 0; i < sizeof(TestSample); ++i) ASSERT_EQ(memory[i], 0) << i;
  // The order matters: the memory is allocated, the object is built in it, and only then is it
  // stamped with its type.
  krLuaStampObject(new (memory) TestSample(), KRClassOf<TestSample>::type());
  lua_setglobal(L, "fresh");
  EXPECT_EQ(lua.eval("fresh.type"), "test.Sample");
  EXPECT_EQ(lua.eval("fresh.gain"), "0.5");
  // The environment starts empty, and the next check shows that two objects do not share one.
  EXPECT_EQ(lua.eval("next(debug.getfenv(fresh))"), "nil");
  EXPECT_EQ(lua.eval("rawequal(debug.getfenv(fresh), debug.getfenv(test.Sample()))"), "false");
}

TEST_F(RegistryTest, LiveObjectCountStaysZero) {
  EXPECT_EQ(lua.run("keep = {test.Node(), test.Sample()}"), "");
  // Both objects are still held by keep, so the count is 0 even while objects exist.
  EXPECT_EQ(krNumLiveObjects(), 0);
}

// --- registry errors, each in a child process ---

// The test classes and one more class record.
static void set_up_state(const KRClassDef& extra) {
  KRRegistry registry = krTestRegistry();
  registry.add({&extra}, {});
  lua_State* L = luaL_newstate();
  krLuaInitFFI(L, registry.classes());
}

static void register_field_of_unknown_type() {
  // The record names no type of its own and only adds a field to TestOther, so the value type is
  // the one thing that cannot be found.
  static const KRFieldDef field = {"TestOther", "friend", KR_FIELD_OBJECT, "KRNoSuchClass", nullptr,
                                   nullptr, nullptr, 0, true};
  set_up_state({nullptr, &field, 1});
}

static void register_duplicate_script_name() {
  // The C++ name TestTwin is new and only the script name is taken, so the clash must be found by
  // script name.
  static const KRTypeDef twin = {"TestTwin", "test.Node", "kr.Object", sizeof(KRObject),
                                 krConstructInPlace<KRObject>};
  set_up_state({&twin, nullptr, 0});
}

static void register_orphan() {
  // The orphan's own names are unused, which leaves the missing parent as the only possible error.
  static const KRTypeDef orphan = {"TestOrphan", "test.Orphan", "test.Missing", sizeof(KRObject),
                                   krConstructInPlace<KRObject>};
  set_up_state({&orphan, nullptr, 0});
}

TEST(RegistryDeathTest, FieldOfUnknownValueTypeAborts) {
  EXPECT_EXIT(register_field_of_unknown_type(), testing::ExitedWithCode(1),
              "Unable to find value type KRNoSuchClass for field friend on TestOther\n.*ABORTING");
}

TEST(RegistryDeathTest, DuplicateScriptNameAborts) {
  EXPECT_EXIT(register_duplicate_script_name(), testing::ExitedWithCode(1),
              "Error: Duplicate entries for type test.Node\n.*ABORTING");
}

TEST(RegistryDeathTest, UnregisteredParentAborts) {
  EXPECT_EXIT(register_orphan(), testing::ExitedWithCode(1),
              "Error: Parent test.Missing for type test.Orphan not registered\n.*ABORTING");
}
