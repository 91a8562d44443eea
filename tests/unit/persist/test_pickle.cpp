/*
 * Tests the binary pickle format from three sides. The first tests drive KRPickler and KRUnpickler
 * directly with single primitives, the next ones push Lua values through krPickleValue and compare
 * the bytes or read them back, and the last ones feed krUnpickleValue damaged input. The script
 * tests pass their data through two Lua globals: pickle_expression puts the value to encode in
 * "__value", and unpickle_into_global leaves the decoded one in "restored" for eval to inspect.
 * Each call overwrites the global of the call before it, so results must be checked before the
 * next call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "persist/krpickle.h"
#include "support/log_capture.h"
#include "support/lua_state.h"

using Bytes = std::vector<uint8_t>;

// Copies only the size bytes written so far, not the whole capacity. The copy is needed because
// the helpers below return it after their local pickler is gone.
static Bytes bytes_of(const KRPickler& pickler) { return Bytes(pickler.data, pickler.data + pickler.size); }

// Pickles the value of a Lua expression.
static Bytes pickle_expression(LuaState& script, const std::string& expression) {
  // The expression becomes the right side of an assignment, so it must be a single Lua expression;
  // longer code has to be wrapped in a function that is called at once. An empty result from run
  // means that the chunk raised no error.
  EXPECT_EQ(script.run("__value = " + expression), "");
  lua_getglobal(script.L, "__value");
  int top = lua_gettop(script.L);
  KRPickler pickler;
  EXPECT_EQ(krPickleValue(script.L, &pickler), nullptr);
  // krPickleValue must leave the value where it was and add nothing, or the single pop below would
  // leave the stack unbalanced.
  EXPECT_EQ(lua_gettop(script.L), top);
  lua_pop(script.L, 1);
  return bytes_of(pickler);
}

// Decodes bytes into the global "restored".
static void unpickle_into_global(LuaState& script, const Bytes& bytes) {
  KRUnpickler unpickler(bytes.data(), static_cast<int32_t>(bytes.size()));
  int top = lua_gettop(script.L);
  krUnpickleValue(script.L, &unpickler);
  // Decoding has to push exactly one value, which lua_setglobal then pops. A failing ASSERT
  // returns from this helper only: the calling test goes on with the old "restored".
  ASSERT_EQ(lua_gettop(script.L), top + 1);
  lua_setglobal(script.L, "restored");
}

// --- primitives ---

TEST(Pickler, StartsEmptyWithRoomFor1024BytesAndDoubles) {
  KRPickler pickler;
  EXPECT_EQ(pickler.size, 0);
  EXPECT_EQ(pickler.capacity, 1024);
  std::vector<uint8_t> block(1000, 7);
  // 1000 bytes fit into the first 1024. The second block brings the total to 2000, so one doubling
  // to 2048 is enough.
  pickler.write_data(block.data(), 1000);
  EXPECT_EQ(pickler.capacity, 1024);
  pickler.write_data(block.data(), 1000);
  EXPECT_EQ(pickler.capacity, 2048);
  // Doubling from 2048 passes 4096 and stops at 8192, the first step that holds 5000 bytes.
  // Reserving room changes neither the size nor the bytes already written, as the last two checks
  // show.
  pickler.ensure_big_enough(5000);
  EXPECT_EQ(pickler.capacity, 8192);
  EXPECT_EQ(pickler.size, 2000);
  EXPECT_EQ(pickler.data[1999], 7);
}

// The expected 25 bytes follow the order of the calls. -2 is FE FF FF FF, and 1.0 is
// 0x3FF0000000000000, so its only non-zero bytes, F0 3F, come last. write_string stores the length
// 3 for "ab" because it counts the terminator, while write_data stores its bytes with no length at
// all.
TEST(Pickler, PrimitivesAreLittleEndianWithoutPadding) {
  KRPickler pickler;
  pickler.write_byte(0xAB);
  pickler.write_bool(true);
  pickler.write_bool(false);
  pickler.write_int(-2);
  pickler.write_double(1.0);
  pickler.write_string("ab");
  pickler.write_data("xyz", 3);
  EXPECT_EQ(bytes_of(pickler), (Bytes{0xAB, 1, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
                                      3, 0, 0, 0, 'a', 'b', 0, 'x', 'y', 'z'}));
}

TEST(Unpickler, ReadsBackEveryPrimitiveFromItsOwnCopy) {
  KRPickler pickler;
  pickler.write_byte(200);
  pickler.write_bool(true);
  pickler.write_int(std::numeric_limits<int32_t>::min());
  pickler.write_double(-0.125);
  pickler.write_string("hello");
  pickler.write_data("raw", 3);
  Bytes bytes = bytes_of(pickler);
  // Offset 1 is the bool, right after the single byte 200.
  bytes[1] = 9;  // any non-zero byte is true
  KRUnpickler unpickler(bytes.data(), static_cast<int32_t>(bytes.size()));
  // Wiping the source after the unpickler is built makes the reads below fail unless it works on a
  // copy made in its constructor.
  std::fill(bytes.begin(), bytes.end(), 0);

  EXPECT_EQ(unpickler.read_byte(), 200);
  EXPECT_TRUE(unpickler.read_bool());
  EXPECT_EQ(unpickler.read_int(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(unpickler.read_double(), -0.125);
  char* text = unpickler.read_string();
  EXPECT_STREQ(text, "hello");
  // read_string returns a new array that the caller has to release with delete[].
  delete[] text;
  // The three raw bytes are still unread here, so the end is reported only after the last of them.
  EXPECT_FALSE(unpickler.eof());
  char raw[3];
  unpickler.read_data(raw, 3);
  EXPECT_EQ(std::string(raw, 3), "raw");
  EXPECT_TRUE(unpickler.eof());
}

TEST(Unpickler, ReadsPastTheEndGiveZerosAndOneLogLine) {
  LogCapture log;
  const uint8_t bytes[] = {1, 2, 3};
  KRUnpickler unpickler(bytes, 3);
  EXPECT_EQ(unpickler.read_byte(), 1);
  // Two bytes are left but an int needs four, so the result is 0 and not a number made from a part
  // of the input.
  EXPECT_EQ(unpickler.read_int(), 0);
  EXPECT_EQ(unpickler.read_double(), 0.0);
  // The short int read must also have used up the rest: were the position still at offset 1, the
  // byte 2 there would read as true.
  EXPECT_FALSE(unpickler.read_bool());
  char* text = unpickler.read_string();
  EXPECT_STREQ(text, "");
  delete[] text;
  // Starting from nines shows that a failed read_data fills the caller's buffer with zeros and
  // does not leave it as it was.
  char raw[4] = {9, 9, 9, 9};
  unpickler.read_data(raw, 4);
  EXPECT_EQ(std::string(raw, 4), std::string(4, '\0'));
  EXPECT_TRUE(unpickler.eof());
  // Five reads have failed by now (int, double, bool, string and raw data), but only the first one
  // may log.
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_NE(log.captured()[0].find("ends early"), std::string::npos) << log.captured()[0];
}

TEST(Unpickler, StringLengthsThatDoNotFitAreRefused) {
  LogCapture log;
  // The stored length counts the terminator, so 0 is as impossible as -1. 6 is one more than the
  // five bytes that follow, and the largest int would overflow a check that adds it to the
  // position. A refused length also drops the remaining input, which is why eof is expected.
  for (int32_t length : {0, -1, 6, std::numeric_limits<int32_t>::max()}) {
    KRPickler pickler;
    pickler.write_int(length);
    pickler.write_data("abcde", 5);
    KRUnpickler unpickler(pickler.data, pickler.size);
    char* text = unpickler.read_string();
    EXPECT_STREQ(text, "") << length;
    delete[] text;
    EXPECT_TRUE(unpickler.eof()) << length;
  }
}

// --- script values ---

TEST(PickleValue, TableWithOneEntryIsTheEighteenByteExample) {
  LuaState script;
  // Read in order: 4 opens a table, 3 starts a string key of length 2 ('a' and its terminator), 1
  // starts a number with the eight bytes of 1.0, and the final 0, a nil in the place of a key,
  // closes the table. That makes 1 + 1 + 4 + 2 + 1 + 8 + 1 = 18 bytes.
  EXPECT_EQ(pickle_expression(script, "{a = 1}"),
            (Bytes{4, 3, 2, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0}));
}

// The tags are 0 for nil, 1 for a number, 2 for a boolean, 3 for a string and 4 for a table. An
// empty string still stores one byte, its terminator, and 'ab\0cd' stores 6: five bytes with the
// inner zero, then the terminator.
TEST(PickleValue, ScalarsEncodeAsTagAndPayload) {
  LuaState script;
  struct Case {
    const char* expression;
    Bytes bytes;
  } cases[] = {
      {"nil", {0}},
      {"true", {2, 1}},
      {"false", {2, 0}},
      {"2", {1, 0, 0, 0, 0, 0, 0, 0, 0x40}},
      {"''", {3, 1, 0, 0, 0, 0}},
      {"'ab\\0cd'", {3, 6, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 0}},
      {"{}", {4, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(pickle_expression(script, c.expression), c.bytes) << c.expression;
}

TEST(PickleValue, UnsupportedValuesBecomeNilWithTheirTypeLogged) {
  LuaState script;
  LogCapture log;
  // In the place of a value, nil is harmless to the layout: the first 0 after the key is the value
  // of f, the second closes the table.
  EXPECT_EQ(pickle_expression(script, "{f = print}"), (Bytes{4, 3, 2, 0, 0, 0, 'f', 0, 0, 0}));
  EXPECT_EQ(pickle_expression(script, "coroutine.create(function() end)"), Bytes{0});
  EXPECT_EQ(pickle_expression(script, "newproxy()"), Bytes{0});
  // The logged numbers are Lua's own type codes: 6 is a function, 8 a thread and 7 a userdata,
  // which is what newproxy creates.
  EXPECT_EQ(log.captured(), (std::vector<std::string>{"Error: Unsupported pickle type: 6",
                                                      "Error: Unsupported pickle type: 8",
                                                      "Error: Unsupported pickle type: 7"}));
}

// A key cannot be replaced by nil as a value can, because a nil key marks the end of the table and
// the pairs after it would be lost. The writer therefore drops the whole pair and logs it, once
// for each of the two bad keys here.
TEST(PickleValue, PairWithUnsupportedKeyIsLeftOutSoTheRestStaysReadable) {
  LuaState script;
  LogCapture log;
  Bytes bytes = pickle_expression(script, "{[print] = 1, a = 2, [coroutine.create(function() end)] = 3, b = {c = 4}}");
  unpickle_into_global(script, bytes);
  EXPECT_EQ(script.eval("restored.a + restored.b.c"), "6");
  EXPECT_EQ(script.eval("(function() local n = 0 for _ in pairs(restored) do n = n + 1 end return n end)()"),
            "2");
  EXPECT_EQ(log.captured().size(), 2u);
}

TEST(PickleValue, TablesContainingThemselvesStopWithAnError) {
  LuaState script;
  // The three loops close in different ways: directly through a field, through a table two levels
  // further down, and through a table used as a key. The last one fails if only values are
  // checked.
  for (const char* build : {"local t = {} t.self = t return t",
                            "local a = {b = {}} a.b.c = {a} return a",
                            "local k = {} local t = {} t[k] = 1 k.t = t return t"}) {
    ASSERT_EQ(script.run(std::string("__value = (function() ") + build + " end)()"), "");
    lua_getglobal(script.L, "__value");
    KRPickler pickler;
    const char* error = krPickleValue(script.L, &pickler);
    ASSERT_NE(error, nullptr) << build;
    EXPECT_STREQ(error, "Cannot save a table that contains itself");
    // The error return must unwind whatever the traversal had pushed, so that only the value
    // itself is left.
    EXPECT_EQ(lua_gettop(script.L), 1);
    lua_pop(script.L, 1);
  }
}

TEST(PickleValue, NestingIsLimitedToTheDepthTheReaderAccepts) {
  LuaState script;
  // Wraps 'leaf' in the given number of one-element tables and returns the error text, empty on
  // success, with the bytes written.
  auto nested = [&](int depth) {
    script.run("__value = 'leaf' for i = 1, " + std::to_string(depth) + " do __value = {__value} end");
    lua_getglobal(script.L, "__value");
    KRPickler pickler;
    const char* error = krPickleValue(script.L, &pickler);
    lua_pop(script.L, 1);
    return std::make_pair(error ? std::string(error) : std::string(), bytes_of(pickler));
  };
  auto deepest = nested(kKRPickleMaxDepth);
  ASSERT_EQ(deepest.first, "");
  unpickle_into_global(script, deepest.second);
  // Follows t[1] until it meets something other than a table and counts the steps, so the text
  // shows both that the leaf survived and that no level was lost.
  EXPECT_EQ(script.eval("(function() local t, n = restored, 0 while type(t) == 'table' do t, n = t[1], n + 1 end "
                        "return t .. n end)()"),
            "leaf" + std::to_string(kKRPickleMaxDepth));
  EXPECT_EQ(nested(kKRPickleMaxDepth + 1).first, "Cannot save tables nested more than 1000 deep");
  // A far deeper value must give the same error, so the writer has to stop at the limit and not
  // descend to the bottom first.
  EXPECT_EQ(nested(100000).first, "Cannot save tables nested more than 1000 deep");
}

TEST(PickleValue, SharedSubtableComesBackAsTwoEqualTables) {
  LuaState script;
  // The same table appears twice but never inside itself, so it must not be taken for a cycle. It
  // is written out twice and identity is lost: Lua compares tables by reference, hence the ~=
  // below.
  unpickle_into_global(script, pickle_expression(script, "(function() local s = {x = 1} return {s, s} end)()"));
  EXPECT_EQ(script.eval("restored[1] ~= restored[2] and restored[1].x == 1 and restored[2].x == 1"), "true");
}

TEST(PickleValue, KeysKeepTheirTypes) {
  LuaState script;
  unpickle_into_global(script, pickle_expression(script, "{'one', 'two', [2.5] = true, ['1'] = 's', [false] = 0}"));
  // The number 1 and the string '1' are separate keys in Lua. If the pickle mixed them up, one of
  // 'one' and 's' would overwrite the other.
  EXPECT_EQ(script.eval("restored[1] .. restored[2] .. restored['1']"), "onetwos");
  EXPECT_EQ(script.eval("restored[2.5] and restored[false] == 0"), "true");
  EXPECT_EQ(script.eval("#restored"), "2");
}

TEST(PickleValue, TableKeysAndNestedTablesRoundTrip) {
  LuaState script;
  unpickle_into_global(script, pickle_expression(script, "{[{k = 'key'}] = {v = {w = 'deep'}}}"));
  // A decoded table key is a new table, so it cannot be looked up by the original; next fetches
  // the only pair instead.
  EXPECT_EQ(script.eval("(function() local k, v = next(restored) return k.k .. v.v.w end)()"), "keydeep");
}

// Zero bytes and every other byte value survive, in values and in keys, and
// keys that differ only after a zero byte stay two keys.
TEST(PickleValue, StringsKeepEveryByte) {
  LuaState script;
  unpickle_into_global(script, pickle_expression(script,
                                                 "{s = 'a\\0b', ['k\\0one'] = 1, ['k\\0two'] = 2, "
                                                 "all = (function() local t = {} for i = 0, 255 do "
                                                 "t[#t + 1] = string.char(i) end return table.concat(t) end)(), "
                                                 "['\\0'] = '\\0\\0', trailing = 'x\\0'}"));
  EXPECT_EQ(script.eval("#restored.s .. ' ' .. (restored.s == 'a\\0b' and 'same' or 'differs')"), "3 same");
  // If keys were cut at their zero byte, both would become 'k' and only one value would be left.
  EXPECT_EQ(script.eval("restored['k\\0one'] .. restored['k\\0two']"), "12");
  // Returns the first byte value that does not match its position, or the length, 256, when they
  // all do.
  EXPECT_EQ(script.eval("(function() for i = 0, 255 do if restored.all:byte(i + 1) ~= i then return i end end "
                        "return #restored.all end)()"),
            "256");
  EXPECT_EQ(script.eval("restored['\\0'] == '\\0\\0' and restored.trailing == 'x\\0'"), "true");
}

// What the engine wrote before strings kept their zero bytes: the stored
// length counts up to the terminator, which is the last stored byte.
TEST(UnpickleValue, StringsWrittenUpToTheirFirstZeroByteStillRead) {
  LuaState script;
  // The stored length 3 covers 'a', 'b' and the terminator, so the string has two characters. The
  // last 0 closes the table.
  unpickle_into_global(script, {4, 3, 2, 0, 0, 0, 's', 0, 3, 3, 0, 0, 0, 'a', 'b', 0, 0});
  EXPECT_EQ(script.eval("restored.s .. ' ' .. #restored.s"), "ab 2");
}

TEST(PickleValue, NumbersSurviveBitForBit) {
  LuaState script;
  // The list holds values that text or a float would spoil: a negative zero, subnormals and
  // infinities. 9007199254740993 is 2^53 + 1, which the literal itself already rounds to 2^53.
  const double values[] = {0.0, -0.0, 1.0 / 3.0, 0.1, -1e-310, 1e308, 9007199254740993.0,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::denorm_min()};
  for (double value : values) {
    lua_pushnumber(script.L, value);
    KRPickler pickler;
    ASSERT_EQ(krPickleValue(script.L, &pickler), nullptr);
    lua_pop(script.L, 1);
    KRUnpickler unpickler(pickler.data, pickler.size);
    krUnpickleValue(script.L, &unpickler);
    double back = lua_tonumber(script.L, -1);
    lua_pop(script.L, 1);
    // Bytes are compared because 0.0 == -0.0 would hide a lost sign.
    EXPECT_EQ(memcmp(&back, &value, sizeof value), 0) << value;
  }
}

// --- damaged pickles ---

TEST(UnpickleValue, UnknownTagGivesNilAndEndsAnEnclosingTable) {
  LuaState script;
  LogCapture log;
  unpickle_into_global(script, Bytes{7});
  EXPECT_EQ(script.eval("restored"), "nil");
  // After a = true, the 9 stands where a key is expected. It decodes as nil, which ends the table,
  // so the well-formed pair for b behind it is not read.
  unpickle_into_global(script, Bytes{4, 3, 2, 0, 0, 0, 'a', 0, 2, 1, 9, 3, 2, 0, 0, 0, 'b', 0, 2, 1, 0});
  EXPECT_EQ(script.eval("restored.a"), "true");
  EXPECT_EQ(script.eval("restored.b"), "nil");
  EXPECT_EQ(log.captured(), (std::vector<std::string>{"Error: Unexpected type while unpickling: 7",
                                                      "Error: Unexpected type while unpickling: 9"}));
}

TEST(UnpickleValue, NaNKeysAreSkipped) {
  LuaState script;
  // The key's bytes form 0x7FF8000000000000, a NaN. Lua raises an error when NaN is used as a
  // table index, so the reader has to consume the pair, here with the value 1.0, without storing
  // it.
  Bytes bytes{4, 1, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F, 1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0};
  unpickle_into_global(script, bytes);
  EXPECT_EQ(script.eval("next(restored)"), "nil");
}

TEST(UnpickleValue, EndlessNestingIsAbandonedNotRecursedInto) {
  LuaState script;
  LogCapture log;
  // Each 4 opens a table as the first key of the one before it, so the nesting would be 200000
  // deep. The reader must give up at its limit, log once and still leave a table as the result.
  unpickle_into_global(script, Bytes(200000, 4));
  EXPECT_EQ(script.eval("type(restored)"), "table");
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_NE(log.captured()[0].find("nest too deep"), std::string::npos) << log.captured()[0];
}

static Bytes sample_pickle(LuaState& script) {
  return pickle_expression(script,
                           "{level = 3, name = 'hero', flags = {true, false, 'x'}, [7] = {nested = {1.5, -2}}, "
                           "inventory = {sword = {damage = 12}, potions = 4}}");
}

TEST(UnpickleValue, EveryTruncationDecodesWithoutLeavingTheBuffer) {
  LuaState script;
  Bytes full = sample_pickle(script);
  LogCapture log;
  // Covers each proper prefix, from no bytes at all up to one byte short. All of them lack at
  // least the closing 0, so the reader must run into the end, yet it still pushes one value to
  // pop.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    Bytes prefix(full.begin(), full.begin() + static_cast<long>(cut));
    KRUnpickler unpickler(prefix.data(), static_cast<int32_t>(prefix.size()));
    krUnpickleValue(script.L, &unpickler);
    lua_pop(script.L, 1);
    EXPECT_TRUE(unpickler.eof());
    EXPECT_LE(unpickler.position, unpickler.size);
  }
  EXPECT_EQ(lua_gettop(script.L), 0);
}

// Random and mutated pickles; run under AddressSanitizer (make asan) this
// proves that no read leaves the unpickler's copy.
TEST(UnpickleValue, RandomBytesDecodeWithoutLeavingTheBuffer) {
  LuaState script;
  Bytes seed = sample_pickle(script);
  LogCapture log;
  // The fixed seed makes each run produce the same inputs, so a failing round can be repeated.
  std::mt19937 random(20240611);
  for (int round = 0; round < 20000; ++round) {
    Bytes bytes;
    // Odd rounds start from a valid pickle, overwrite one to eight bytes with values from 0 to 5,
    // mostly valid tags, and cut it at a random length, possibly 0 or the full size. Even rounds
    // are up to 63 bytes of pure noise from 0 to 7. The first kind gets deep into the nested
    // tables, the second fails early in many ways.
    if (round % 2) {
      bytes = seed;
      int flips = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<uint8_t>(random() % 6);
      bytes.resize(random() % (bytes.size() + 1));
    } else {
      bytes.resize(random() % 64);
      for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random() % 8);
    }
    KRUnpickler unpickler(bytes.data(), static_cast<int32_t>(bytes.size()));
    krUnpickleValue(script.L, &unpickler);
    // Clears the stack whatever the round left on it, so 20000 rounds cannot pile up values.
    lua_settop(script.L, 0);
    ASSERT_LE(unpickler.position, unpickler.size);
  }
}
