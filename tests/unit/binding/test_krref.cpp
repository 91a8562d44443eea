// References between engine objects (binding/krref.h) in a real Lua state:
// what each kind keeps alive through full collections, what it lets go, and
// the programming errors that stop the process.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "binding_test.h"

namespace {

// An object field whose reference is not named after it.
class TestMisnamed : public TestNode {
 public:
  // The name given here differs from the field's, which is detected when Lua assigns the field;
  // the death test below does so.
  KRRef<TestNode> other{"another"};
};

}  // namespace

KR_DECLARE_CLASS(TestMisnamed);
KR_CLASS(TestMisnamed, "test.Misnamed", "test.Node", KR_FIELD(other));
KR_TEST_CLASS(TestMisnamed);

namespace {

// The references tested are C++ locals, but what they hold is stored in the owner's environment
// table, so the owner's stack index goes with set, push and clear.
class RefTest : public BindingTest {
 protected:
  // Pushes the owner (the global s, a test.Sample) and returns its index.
  int push_owner() {
    EXPECT_EQ(lua.run("s = test.Sample()"), "");
    lua_getglobal(lua.L, "s");
    return lua_gettop(lua.L);
  }
  // The integer keys in the owner's environment table.
  int numbered_entries(int owner) {
    int count = 0;
    lua_getfenv(lua.L, owner);
    lua_pushnil(lua.L);
    while (lua_next(lua.L, -2)) {
      // A number stored under a number key is not counted as a held value. lua_type reads the key
      // without converting it, which lua_next needs to go on from it.
      count += lua_type(lua.L, -2) == LUA_TNUMBER && lua_type(lua.L, -1) != LUA_TNUMBER;
      lua_pop(lua.L, 1);
    }
    lua_pop(lua.L, 1);
    return count;
  }
};

TEST_F(RefTest, AStrongReferenceKeepsItsTargetUntilClearedOrReplaced) {
  lua_State* L = lua.L;
  int owner = push_owner();
  KRRef<TestNode> ref;
  ASSERT_TRUE(lua.push("test.Node()"));
  TestNode* first = static_cast<TestNode*>(lua_touserdata(L, -1));
  // set leaves the target on the stack. The pop then removes that last other hold, so the
  // reference alone keeps the node through the collection.
  ref.set(L, owner, -1);
  lua_pop(L, 1);
  int destroyed = test_nodes_destroyed;
  lua.collect();
  EXPECT_EQ(test_nodes_destroyed, destroyed) << "held through full collections";
  EXPECT_EQ(ref.get(), first);
  ref.push(L, owner);
  EXPECT_EQ(lua_touserdata(L, -1), first);
  lua_pop(L, 1);

  ASSERT_TRUE(lua.push("test.Node()"));
  ref.set(L, owner, -1);
  lua_pop(L, 1);
  EXPECT_EQ(numbered_entries(owner), 1) << "the new target takes the old one's entry";
  lua.collect();
  EXPECT_EQ(test_nodes_destroyed, destroyed + 1) << "the replaced target goes";
  EXPECT_NE(ref.get(), nullptr);

  ref.clear(L, owner);
  EXPECT_FALSE(ref);
  EXPECT_EQ(numbered_entries(owner), 0);
  lua.collect();
  EXPECT_EQ(test_nodes_destroyed, destroyed + 2) << "the cleared target goes";
  ref.push(L, owner);
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_settop(L, 0);
}

TEST_F(RefTest, SettingNilClearsAndEveryEntryIsTheOwners) {
  lua_State* L = lua.L;
  int owner = push_owner();
  std::vector<KRRef<TestNode>> refs(3);
  for (KRRef<TestNode>& ref : refs) {
    ASSERT_TRUE(lua.push("test.Node()"));
    ref.set(L, owner, -1);
    lua_pop(L, 1);
  }
  EXPECT_EQ(numbered_entries(owner), 3);
  int destroyed = test_nodes_destroyed;
  lua_pushnil(L);
  // Setting nil releases the entry as clear does, and the other two references keep theirs.
  refs[1].set(L, owner, -1);
  lua_pop(L, 1);
  EXPECT_FALSE(refs[1].held());
  EXPECT_EQ(numbered_entries(owner), 2);
  lua.collect();
  EXPECT_EQ(test_nodes_destroyed, destroyed + 1);
  // The entries die with their owner (a test node too).
  lua_settop(L, 0);
  ASSERT_EQ(lua.run("s = nil"), "");
  lua.collect();
  // Four since the count was taken: the node let go above, the two still held and the owner s.
  EXPECT_EQ(test_nodes_destroyed, destroyed + 4);
}

TEST_F(RefTest, AValueReferenceHoldsAnyLuaValue) {
  lua_State* L = lua.L;
  int owner = push_owner();
  // The weak table gives a way to look at the function without keeping it, so weak.f turning nil
  // proves the release.
  ASSERT_EQ(lua.run("weak = setmetatable({}, {__mode = 'v'}); weak.f = function() return 7 end"), "");
  KRValueRef function;
  ASSERT_TRUE(lua.push("weak.f"));
  function.set(L, owner, -1);
  lua_pop(L, 1);
  lua.collect();
  EXPECT_EQ(lua.eval("weak.f()"), "7");
  function.push(L, owner);
  lua_call(L, 0, 1);
  EXPECT_EQ(lua_tointeger(L, -1), 7);
  lua_pop(L, 1);
  function.clear(L, owner);
  lua.collect();
  EXPECT_EQ(lua.eval("weak.f"), "nil");
  lua_settop(L, 0);
}

TEST_F(RefTest, MovingHandsTheEntryOver) {
  lua_State* L = lua.L;
  int owner = push_owner();
  KRRef<TestNode> from;
  ASSERT_TRUE(lua.push("test.Node()"));
  from.set(L, owner, -1);
  lua_pop(L, 1);
  // Moving changes which C++ object knows the entry, not the entry itself, so clearing the old one
  // has nothing to release.
  KRRef<TestNode> to(std::move(from));
  EXPECT_FALSE(from.held());
  EXPECT_TRUE(to.held());
  from.clear(L, owner);
  EXPECT_EQ(numbered_entries(owner), 1) << "clearing the moved-from reference releases nothing";
  KRRef<TestNode> again;
  // again is still empty here, as it must be: assigning over a held reference stops the process.
  again = std::move(to);
  again.push(L, owner);
  EXPECT_TRUE(kr_is_TestNode(L, -1));
  lua_settop(L, 0);
}

using RefDeathTest = RefTest;

TEST_F(RefDeathTest, ProgrammingErrorsStopTheProcess) {
  lua_State* L = lua.L;
  int owner = push_owner();
  // The block runs in a child process, so this one's state is untouched. Both references hold an
  // entry, and overwriting one would leave its entry with no holder to release it.
  EXPECT_DEATH(
      {
        KRRef<TestNode> held;
        KRRef<TestNode> other;
        lua.push("test.Node()");
        held.set(L, owner, -1);
        other.set(L, owner, -1);
        held = std::move(other);
      },
      "assigned over a reference still held");
  EXPECT_DEATH(
      {
        KRRef<TestWrap> wrap;
        lua.push("test.Node()");
        wrap.set(L, owner, -1);
      },
      "a userdata held where a test.Wrap belongs");
  EXPECT_DEATH(lua.run("test.Misnamed().other = test.Node()"), "the reference behind field 'other' is named 'another'");
  lua_settop(L, 0);
}

TEST_F(RefTest, AWeakReferenceFindsItsTargetOnlyWhileItLives) {
  lua_State* L = lua.L;
  ASSERT_EQ(lua.run("n = test.Node()"), "");
  KRWeakRef<TestNode> weak;
  lua_getglobal(L, "n");
  weak.set(L, -1);
  void* address = lua_touserdata(L, -1);
  lua_pop(L, 1);
  lua.collect();
  // push adds a value when the target lives. On failure it adds nothing, which the empty stack
  // below confirms.
  ASSERT_TRUE(weak.push(L)) << "a weak reference does not keep it alive, the global does";
  EXPECT_EQ(lua_touserdata(L, -1), address);
  lua_pop(L, 1);

  ASSERT_EQ(lua.run("n = nil"), "");
  lua.collect();
  EXPECT_FALSE(weak.push(L));
  EXPECT_EQ(lua_gettop(L), 0);
  // A later object at the same address is another object.
  ASSERT_EQ(lua.run("later = {}"), "");
  // The nodes are kept in later so that their addresses stay taken, until one lands on the old
  // address. If none does in 2000 tries, the checks still hold but without a reused address.
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(lua.run("later[#later + 1] = test.Node()"), "");
    lua.push("later[#later]");
    bool reused = lua_touserdata(L, -1) == address;
    lua_pop(L, 1);
    if (reused) break;
  }
  EXPECT_FALSE(weak.push(L));
  EXPECT_EQ(weak.target(), address) << "kept for comparison only";
}

TEST_F(RefTest, ObjectFieldsAreNamedEntriesThatReadsReturn) {
  ASSERT_EQ(lua.run("weak = setmetatable({}, {__mode = 'v'})\n"
                    "w = test.Wrap{child = test.Node()}\n"
                    "weak.child = w.child"),
            "");
  lua.collect();
  // The field's value is stored in the environment table under its name, child, and a read returns
  // that same object. weak.child shows that it survived the collection.
  expect_values({{"rawequal(w.child, weak.child)", "true"}, {"rawequal(debug.getfenv(w).child, weak.child)", "true"}});
  TestWrap* wrap = object("w", kr_expect_TestWrap);
  lua.push("weak.child");
  EXPECT_EQ(wrap->child.get(), lua_touserdata(lua.L, -1));
  lua_pop(lua.L, 1);
  ASSERT_EQ(lua.run("w.child = nil"), "");
  lua.collect();
  expect_values({{"weak.child", "nil"}, {"w.child", "nil"}});
  // Clearing the field from Lua empties the entry and the C++ pointer together.
  EXPECT_EQ(wrap->child.get(), nullptr);
}

}  // namespace
