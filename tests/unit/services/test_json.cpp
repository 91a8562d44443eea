/*
 * Checks how Lua tables and values are read from JSON text by kr.FromJSON and written to it by
 * kr.ToJSON. Every test starts with a new LuaState into which the helper script has been run, so
 * its dump and show can be called from any expression. Most tests are tables of cases that become
 * Lua source, go through eval and come back as text to compare. The later ones send values through
 * the writer and then the reader, and compare the result with what went in.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/lua_state.h"

// A canonical text of a script value: table entries sorted, keys typed.
// Strings are quoted as PUC Lua 5.1's %q quotes them; LuaJIT's %q also
// escapes the other control characters.
static const char kShow[] = R"lua(
local escapes = {['"'] = '\\"', ['\\'] = '\\\\', ['\n'] = '\\\n', ['\r'] = '\\r', ['\0'] = '\\000'}
function dump(v)
  if type(v) ~= 'table' then
    return type(v) == 'string' and '"' .. v:gsub('["\\\n\r%z]', escapes) .. '"' or tostring(v)
  end
  local parts = {}
  for k, x in pairs(v) do
    parts[#parts + 1] = '[' .. dump(k) .. ']=' .. dump(x)
  end
  table.sort(parts)
  return '{' .. table.concat(parts, ',') .. '}'
end
function show(v, message)
  if v == nil and message then return 'error ' .. message end
  return dump(v)
end
)lua";

class JSON : public testing::Test {
 protected:
  // An ASSERT here keeps the test body from running if the helper script fails to load, as show
  // and dump would then be nil in every expression.
  void SetUp() override { ASSERT_EQ(script.run(kShow), ""); }
  // The value kr.FromJSON gives for an exact text, as dump shows it.
  std::string from_json(const std::string& text) {
    // The length is passed along so that zero bytes reach the reader. Going through a global also
    // spares the text from being quoted as Lua source.
    lua_pushlstring(script.L, text.data(), text.size());
    lua_setglobal(script.L, "text");
    // show takes both results of the call: nil with a message prints as an error, while nil alone,
    // which is what the text null gives, prints as nil.
    return script.eval("show(kr.FromJSON(text))");
  }
  LuaState script;
};

// Errors carry line:column, both counted from 1. Running out of text points one past the end, so
// the five characters of "[1, 2" fail at 1:6, but an unterminated string points at its opening
// quote. A bad literal or number points at its first character, and a bad escape at the letter
// after the backslash: in "ab\x" with its quotes that is column 5.
TEST_F(JSON, FromJSONValuesAndErrors) {
  struct Case {
    // A std::string rather than a char pointer, because some texts contain a zero byte that would
    // end a C string early.
    std::string text;
    // A null leaves no entry but still takes its place in an array, so [null, 2] has only key 2. A
    // repeated key takes the later value, yet a later null does not erase the earlier one. Numbers
    // too large become inf and those too small become 0 with their sign kept. A surrogate pair
    // joins into one character: d83d and de00 give 0x10000 + 0x3d * 0x400 + 0x200 = 0x1f600, four
    // bytes in UTF-8.
    std::string expected;
  } cases[] = {
      // arrays
      {"[1, 2", "error 1:6: unterminated array"},
      {"[1] x", "error 1:5: unexpected trailing characters"},
      {"[null, 2]", "{[2]=2}"},
      {"[]", "{}"},
      {"[ ]", "{}"},
      {"[1 2]", "error 1:4: unexpected character"},
      {"[1,]", "error 1:4: unexpected character"},
      {"[", "error 1:2: unexpected character"},
      {"[1,\n2,\nx]", "error 3:1: unexpected character"},
      {"[[1],[[]]]", "{[1]={[1]=1},[2]={[1]={}}}"},
      // objects
      {"{\"a\" 1}", "error 1:6: colon expected"},
      {"{\"a\"", "error 1:5: colon expected"},
      {"{\"a\":1", "error 1:7: unterminated object"},
      {"{\"a\":1,}", "error 1:8: unexpected character"},
      {"{\"a\":1,", "error 1:8: unterminated object"},
      {"{", "error 1:2: unterminated object"},
      {"{1:2}", "error 1:2: unexpected character"},
      {"{\"a\":1 \"b\":2}", "error 1:8: unexpected character"},
      {"{}", "{}"},
      {"{\"a\":1,\"a\":2}", "{[\"a\"]=2}"},
      {"{\"a\":1,\"a\":null}", "{[\"a\"]=1}"},
      {"{\"a\":null}", "{}"},
      {"{ \"a\" : [1, {\"b\": true}] , \"c\":false }", "{[\"a\"]={[1]=1,[2]={[\"b\"]=true}},[\"c\"]=false}"},
      {"{\"1\":2}", "{[\"1\"]=2}"},
      // literals
      {"tru", "error 1:1: expected 'true'"},
      {"nul", "error 1:1: expected 'null'"},
      {"nullx", "error 1:1: expected 'null'"},
      {"falsey", "error 1:1: expected 'false'"},
      {"[truex]", "error 1:2: expected 'true'"},
      {"true,", "error 1:5: unexpected trailing characters"},
      {"true", "true"},
      {"false", "false"},
      {"null", "nil"},
      {"[true,false,null]", "{[1]=true,[2]=false}"},
      // numbers
      {"12abc", "error 1:1: invalid number"},
      {"-", "error 1:1: invalid number"},
      {"- 1", "error 1:1: invalid number"},
      {"1.5e", "error 1:1: invalid number"},
      {"[1.5x]", "error 1:2: invalid number"},
      {"1e3", "1000"},
      {"-0.25", "-0.25"},
      {"1E+2", "100"},
      {"1e-2", "0.01"},
      {"0", "0"},
      {"-0", "-0"},
      {"0.5e1", "5"},
      {"[1e999, -1e999, 1e-999]", "{[1]=inf,[2]=-inf,[3]=0}"},
      {"[0." + std::string(400, '0') + "1, " + std::string(400, '9') + ", 0.001e-400, " + std::string(20, '0').insert(0, "1") +
           "e300, -0.0001e-330]",
       "{[1]=0,[2]=inf,[3]=0,[4]=inf,[5]=-0}"},
      {"0x10", "error 1:1: invalid number"},
      {"-inf", "error 1:1: invalid number"},
      {"-Infinity", "error 1:1: invalid number"},
      {"-NaN", "error 1:1: invalid number"},
      {"-01", "error 1:1: invalid number"},
      {"01", "error 1:1: invalid number"},
      {"2.", "error 1:1: invalid number"},
      {"[2.e5]", "error 1:2: invalid number"},
      {"1e", "error 1:1: invalid number"},
      {"1e+", "error 1:1: invalid number"},
      {"-.5", "error 1:1: invalid number"},
      {".5", "error 1:1: unexpected character"},
      {"+1", "error 1:1: unexpected character"},
      {"Infinity", "error 1:1: unexpected character"},
      {"NaN", "error 1:1: unexpected character"},
      {"[1,2]", "{[1]=1,[2]=2}"},
      {"{\"n\":7}", "{[\"n\"]=7}"},
      // strings
      {"\"\\u0041\"", "\"A\""},
      {"\"caf\\u00e9 \\u00E9\"", "\"caf\xc3\xa9 \xc3\xa9\""},
      {"\"\\u20ac\\u0800\\u07ff\\uffff\"", "\"\xe2\x82\xac\xe0\xa0\x80\xdf\xbf\xef\xbf\xbf\""},
      {"\"\\ud83d\\ude00!\"", "\"\xf0\x9f\x98\x80!\""},
      {"\"\\udbff\\udfff\"", "\"\xf4\x8f\xbf\xbf\""},
      {"\"a\\u0000b\"", "\"a\\000b\""},
      {"{\"\\u006b\":1}", "{[\"k\"]=1}"},
      {"\"ab\\ud83d\"", "error 1:5: lone surrogate"},
      {"\"\\ud83dx\"", "error 1:3: lone surrogate"},
      {"\"\\ud83d\\u0041\"", "error 1:3: lone surrogate"},
      {"\"\\ud83d\\ud83d\"", "error 1:3: lone surrogate"},
      {"\"\\ude00\"", "error 1:3: lone surrogate"},
      {"[\n \"\\u00g1\"]", "error 2:4: invalid unicode escape"},
      {"\"\\u12\"", "error 1:3: invalid unicode escape"},
      {"\"\\u", "error 1:3: invalid unicode escape"},
      {"\"ab\\x\"", "error 1:5: unrecognised escape sequence"},
      {"\"abc", "error 1:1: unterminated string"},
      {"[\"abc\\\"]", "error 1:2: unterminated string"},
      {"\"abc\\", "error 1:1: unterminated string"},
      {"\"ab\\\\\"", "\"ab\\\\\""},
      {"[\"ab\\\\\"]", "{[1]=\"ab\\\\\"}"},
      {"\"a\\\"b\"", "\"a\\\"b\""},
      {"\"\\\"\\'\\/\\\\\\b\\f\\n\\r\\t\"", "\"\\\"'/\\\\\b\f\\\n\\r\t\""},
      {"\"two\nlines\"", "\"two\\\nlines\""},
      {"\"caf\xc3\xa9\"", "\"caf\xc3\xa9\""},
      {"\"\"", "\"\""},
      // whitespace and the end of the text
      {"", "error 1:1: unexpected character"},
      {"   ", "error 1:4: unexpected character"},
      {" \n\t[1]\r\n ", "{[1]=1}"},
      {"\n\n  @", "error 3:3: unexpected character"},
      {std::string("[1]\0", 4), "error 1:4: unexpected trailing characters"},
      {std::string("\"a\0b\"", 5), "\"a\\000b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(from_json(c.text), c.expected) << c.text;
}

// Bad text gives nil and a message, but a bad argument raises a Lua error. Lua puts the chunk name
// and line before the message, so only the end is matched.
TEST_F(JSON, FromJSONArgument) {
  // The number is taken as the text "12", following Lua's usual conversion, and is then read back
  // as a number.
  EXPECT_EQ(script.eval("show(kr.FromJSON(12))"), "12");
  EXPECT_THAT(script.eval("kr.FromJSON({})"), testing::EndsWith("]:1: Argument 1 must be a string"));
  EXPECT_THAT(script.eval("kr.FromJSON()"), testing::EndsWith("]:1: Expecting at least 1 args, got 0."));
}

// The limit is 1000 open levels, and the error points at the bracket that would open level 1001.
// Each '{"a":' is five characters long, so in the second case that bracket stands at 1000 * 5 + 1
// = 5001.
TEST_F(JSON, DeepInputFailsCleanly) {
  EXPECT_EQ(script.eval("show(kr.FromJSON(string.rep('[', 100000)))"), "error 1:1001: nesting too deep");
  EXPECT_EQ(script.eval("show(kr.FromJSON(string.rep('{\"a\":', 100000)))"), "error 1:5001: nesting too deep");
  // Exactly 1000 levels are still accepted. A single result means success, since a failure would
  // return nil and a message.
  EXPECT_EQ(script.eval("select('#', kr.FromJSON(string.rep('[', 1000) .. string.rep(']', 1000)))"), "1");
}

// Numbers get no more digits than they need to read back: 0.1 stays 0.1, where 17 digits would
// give 0.10000000000000001. Functions are written as null, and a table met twice side by side is
// written twice, not taken for a cycle.
TEST_F(JSON, ToJSONText) {
  struct Case {
    const char* expression;
    // Slot 1 of an array is written even when it is nil, and from slot 2 on the first nil ends the
    // array. That is why {nil, 2} gives [null,2] but a table with slots 1 and 3 gives [1].
    const char* expected;
  } cases[] = {
      {"{}", "[]"},
      {"{1, 2, 3}", "[1,2,3]"},
      {"{a = 1}", "{\"a\":1}"},
      {"1/3", "0.3333333333333333"},
      {"3.141592653589793", "3.141592653589793"},
      {"0.1", "0.1"},
      {"1e20", "1e+20"},
      {"-2.5e-7", "-2.5e-07"},
      {"123456789012", "123456789012"},
      {"123456789012345", "123456789012345"},
      {"2^53", "9007199254740992"},
      {"nil", "null"},
      {"true", "true"},
      {"false", "false"},
      {"print", "null"},
      {"'a\"b\\\\c\\n\\t\\b\\f\\r/\\1\\31\\127\\255'", "\"a\\\"b\\\\c\\n\\t\\b\\f\\r/\\u0001\\u001f\x7f\xff\""},
      {"'ab\\0cd'", "\"ab\\u0000cd\""},
      {"{['k\\0'] = 1}", "{\"k\\u0000\":1}"},
      {"{nil, 2}", "[null,2]"},
      {"{[1] = 1, [3] = 3}", "[1]"},
      {"{print, 'x'}", "[null,\"x\"]"},
      {"{a = {b = {1, {c = true}}}}", "{\"a\":{\"b\":[1,{\"c\":true}]}}"},
      {"(function() local s = {x = 1} return {s, s} end)()", "[{\"x\":1},{\"x\":1}]"},
  };
  for (const Case& c : cases) EXPECT_EQ(script.eval(std::string("kr.ToJSON(") + c.expression + ")"), c.expected)
      << c.expression;
}

// The order in which Lua walks a mixed table depends on its internal layout, so the test asks next
// which key comes first and expects the matching form instead of fixing one.
TEST_F(JSON, ToJSONFirstKeyDecidesBetweenObjectAndArray) {
  for (const char* build : {"{a = 1, b = 2, [1] = 3, [2] = 4}", "{[1] = 3, a = 1}", "{[10] = 1, a = 2, b = 3}",
                            "{a = 1, [1] = 2}"}) {
    // Kept in a global so that next and both calls of the writer see the very same table, whose
    // order holds as long as nobody changes it.
    ASSERT_EQ(script.run(std::string("t = ") + build), "");
    std::string text = script.eval("kr.ToJSON(t)");
    if (script.eval("type(next(t))") == "string") {
      // As an object the table keeps only its string keys: {a = 1, b = 2, [1] = 3, [2] = 4} must
      // read back as a and b alone.
      EXPECT_EQ(script.eval("show(kr.FromJSON(kr.ToJSON(t)))"),
                script.eval("(function() local s = {} for k, v in pairs(t) do if type(k) == 'string' then s[k] = v "
                            "end end return dump(s) end)()"))
          << build;
      // A skipped numeric key must not leave its comma behind before the closing brace.
      EXPECT_EQ(text.find(",}"), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.front(), '[') << text;
      // The expected copy follows the writer's array rule: slot 1 whatever it holds, then slots
      // from 2 up to the first nil. For {[10] = 1, a = 2, b = 3} slot 1 is nil, so both sides come
      // to {}.
      EXPECT_EQ(script.eval("show(kr.FromJSON(kr.ToJSON(t)))"),
                script.eval("(function() local s, i = {}, 1 s[1] = t[1] i = 2 while t[i] ~= nil do s[i] = t[i] "
                            "i = i + 1 end return dump(s) end)()"))
          << build;
    }
  }
}

TEST_F(JSON, ToJSONRefusesTablesThatContainThemselves) {
  EXPECT_THAT(script.eval("(function() local t = {} t.self = t return kr.ToJSON(t) end)()"), testing::EndsWith("]:1: kr.ToJSON: cannot write a table that contains itself"));
  // Here the cycle closes through a table in between, so comparing a table with its direct parent
  // would not find it.
  EXPECT_THAT(script.eval("(function() local t = {} t[1] = {t} return kr.ToJSON(t) end)()"), testing::EndsWith("]:1: kr.ToJSON: cannot write a table that contains itself"));
  // No table repeats here, so the depth limit has to stop the writer, and it does so with a
  // message of its own.
  EXPECT_THAT(script.eval("(function() local t = 1 for i = 1, 100000 do t = {t} end return kr.ToJSON(t) end)()"), testing::EndsWith("]:1: kr.ToJSON: cannot write tables nested more than 1000 deep"));
  EXPECT_THAT(script.eval("kr.ToJSON()"), testing::EndsWith("]:1: Expecting at least 1 args, got 0."));
}

// JSON has no text for these values. The reader can still produce inf from 1e999, so a value that
// was read is not always one that can be written.
TEST_F(JSON, ToJSONRefusesInfinityAndNaNNamingTheValue) {
  struct Case {
    const char* expression;
    const char* message;
  } cases[] = {
      {"1/0", "kr.ToJSON: cannot write inf"},
      {"-1/0", "kr.ToJSON: cannot write -inf"},
      {"0/0", "kr.ToJSON: cannot write nan"},
      {"-(0/0)", "kr.ToJSON: cannot write nan"},
      {"{1, {x = 1/0}}", "kr.ToJSON: cannot write inf"},
      {"kr.FromJSON('[1e999]')", "kr.ToJSON: cannot write inf"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(script.eval(std::string("kr.ToJSON(") + c.expression + ")"), testing::EndsWith(c.message))
        << c.expression;
  }
  // Called straight from pcall, the function has no Lua line as its caller, so the message comes
  // without a position and can be compared whole.
  EXPECT_EQ(script.eval("select(2, pcall(kr.ToJSON, 1/0))"), "kr.ToJSON: cannot write inf");
  // The largest finite double, negative zero and the smallest positive double are all accepted,
  // and the zero keeps its sign.
  EXPECT_EQ(script.eval("kr.ToJSON({1.7976931348623157e308, -0.0, 5e-324})"), "[1.7976931348623157e+308,-0,5e-324]");
}

// Every double, whatever its magnitude, reads back bit for bit from what the
// writer made of it.
TEST_F(JSON, NumbersRoundTripExactly) {
  // The exponents run from the smallest subnormals up to the largest doubles, and every third
  // value is floored so that whole numbers are covered too. The fixed seed repeats the same draws
  // on each run.
  ASSERT_EQ(script.run("math.randomseed(2027) bad = {} "
                       "for i = 1, 20000 do "
                       "  local x = (math.random() - 0.5) * 2 ^ math.random(-1074, 1023) "
                       "  if i % 3 == 0 then x = math.floor(x) end "
                       "  local back = kr.FromJSON(kr.ToJSON({x}))[1] "
                       "  if back ~= x then bad[#bad + 1] = string.format('%.17g', x) end "
                       "end"),
            "");
  // Prints the number of failures and at most five of them, so a broken writer does not flood the
  // log. With none, the text is "0 " with an empty list after it.
  EXPECT_EQ(script.eval("#bad .. ' ' .. table.concat(bad, ' ', 1, math.min(#bad, 5))"), "0 ");
}

// Strings of any bytes come back as they went, zero bytes and control
// characters included.
TEST_F(JSON, StringsOfAnyBytesRoundTrip) {
  ASSERT_EQ(script.run("local t = {} for i = 0, 255 do t[#t + 1] = string.char(i) end all = table.concat(t)"), "");
  // The 256 bytes in a row are not valid UTF-8, so both directions have to pass bytes from 128 up
  // as they are.
  EXPECT_EQ(script.eval("kr.FromJSON(kr.ToJSON(all)) == all"), "true");
  EXPECT_EQ(script.eval("kr.FromJSON(kr.ToJSON({[all] = all}))[all] == all"), "true");
}

TEST_F(JSON, NestedTablesRoundTrip) {
  ASSERT_EQ(script.run("v = {name = 'hero', stats = {hp = 12.5, tags = {'a', 'b', 'c\\n\"'}}, list = {{x = 1}, "
                       "{y = {true, false}}}, deep = {{{{{{'bottom'}}}}}}}"),
            "");
  // Compared through dump, which sorts the entries, because the table read back may list its keys
  // in another order.
  EXPECT_EQ(script.eval("show(kr.FromJSON(kr.ToJSON(v)))"), script.eval("dump(v)"));
  // Each side reads and writes afresh, so two separate passes over v must agree to the letter,
  // order of keys included.
  EXPECT_EQ(script.eval("kr.ToJSON(kr.FromJSON(kr.ToJSON(v))) == kr.ToJSON(kr.FromJSON(kr.ToJSON(v)))"), "true");
}
