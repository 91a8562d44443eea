// kr.FromJSON and kr.ToJSON: JSON text to script values and back, in one
// pass on the script stack.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "binding/krfunctions.h"
#include "binding/krguard.h"
#include "binding/krobject.h"
#include "binding/krtablepath.h"

// Nesting beyond this is refused, so that neither the C nor the Lua stack
// can run out.
static constexpr int kMaxDepth = 1000;

// --- reading ---

namespace {
// The state one FromJSON call threads through the parse functions. p moves from start towards end;
// a function that parses a value leaves it on top of the Lua stack and p just past its text. On
// failure error_at and error are set, and the half-built values stay on the stack until
// parse_error drops them.
struct Parser {
  Parser(lua_State* state, const char* text, size_t length)
      : L(state), start(text), p(text), end(text + length) {}
  lua_State* L;
  const char* start;
  const char* p;
  const char* end;
  const char* error_at = nullptr;
  const char* error = nullptr;
  int depth = 0;
  // Collects strings that contain escapes. One buffer serves the whole parse, because each string
  // is copied to Lua before the next one clears it.
  std::string scratch;
};
}  // namespace

// Returns false so that callers can fail in one statement. They return at once in turn, so the
// error recorded is the first one met.
static bool fail(Parser& ps, const char* at, const char* message) {
  ps.error_at = at;
  ps.error = message;
  return false;
}

static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

static void skip_space(Parser& ps) {
  while (ps.p < ps.end && is_space(*ps.p)) ++ps.p;
}

// Keeps a number or literal from being accepted as the front of a longer word, such as "truex".
// The zero byte is excluded by hand because strchr would match it against its own terminator.
static bool at_delimiter(const Parser& ps, const char* q) {
  return q == ps.end || is_space(*q) || (*q != '\0' && strchr(",:[]{}", *q) != nullptr);
}

static bool parse_value(Parser& ps);

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hexadecimal digits after the "\u" at at, or -1.
static long hex4(const Parser& ps, const char* at) {
  // The length test comes first, so a call with at near or on the end of the text reads nothing
  // beyond it.
  if (ps.end - at < 6 || at[0] != '\\' || at[1] != 'u') return -1;
  long value = 0;
  for (int i = 2; i < 6; ++i) {
    int digit = hex_digit(at[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

static void append_utf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // Shifts bind tighter than |, so the lead byte takes the top bits. For 0xE9 this gives 0xC0 |
    // 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The "\u" escape under ps.p, a surrogate pair taken as one, appended as
// UTF-8; moves past it.
static bool parse_unicode_escape(Parser& ps) {
  long unit = hex4(ps, ps.p);
  if (unit < 0) return fail(ps, ps.p + 1, "invalid unicode escape");
  unsigned long code = static_cast<unsigned long>(unit);
  if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(ps, ps.p + 1, "lone surrogate");
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    long low = hex4(ps, ps.p + 6);
    // A missing or malformed second escape comes back as -1, which also falls below 0xDC00 and is
    // reported here.
    if (low < 0xDC00 || low > 0xDFFF) return fail(ps, ps.p + 1, "lone surrogate");
    code = 0x10000 + ((code - 0xD800) << 10) + static_cast<unsigned long>(low - 0xDC00);
    ps.p += 6;
  }
  append_utf8(ps.scratch, code);
  ps.p += 6;
  return true;
}

// Pushes the string that starts at the opening quote under ps.p. Bytes
// other than the quote and the backslash, control characters included, are
// taken as they are.
static bool parse_string(Parser& ps) {
  const char* open = ps.p++;
  const char* run = ps.p;
  while (run < ps.end && *run != '"' && *run != '\\') ++run;
  // A string without a backslash is pushed straight from the input. Otherwise, or if the text ends
  // first, the loop below starts again from the first character and builds the string in scratch.
  if (run < ps.end && *run == '"') {
    lua_pushlstring(ps.L, ps.p, static_cast<size_t>(run - ps.p));
    ps.p = run + 1;
    return true;
  }
  ps.scratch.clear();
  while (ps.p < ps.end) {
    char c = *ps.p;
    if (c == '"') {
      lua_pushlstring(ps.L, ps.scratch.data(), ps.scratch.size());
      ++ps.p;
      return true;
    }
    if (c != '\\') {
      ps.scratch += c;
      ++ps.p;
      continue;
    }
    // A backslash as the last byte has no partner to read, so it ends in the unterminated error.
    if (ps.p + 1 == ps.end) break;
    char escaped = ps.p[1];
    if (escaped == 'u') {
      if (!parse_unicode_escape(ps)) return false;
      continue;
    }
    switch (escaped) {
      case '"': case '\'': case '/': case '\\': ps.scratch += escaped; break;
      case 'b': ps.scratch += '\b'; break;
      case 'f': ps.scratch += '\f'; break;
      case 'n': ps.scratch += '\n'; break;
      case 'r': ps.scratch += '\r'; break;
      case 't': ps.scratch += '\t'; break;
      default: return fail(ps, ps.p + 1, "unrecognised escape sequence");
    }
    ps.p += 2;
  }
  // Points at the opening quote rather than the end of the text, so the message shows which string
  // was left open.
  return fail(ps, open, "unterminated string");
}

static const char* skip_digits(const char* q, const char* end) {
  while (q < end && *q >= '0' && *q <= '9') ++q;
  return q;
}

// The end of the longest run from q that the JSON number grammar accepts
// (-? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?), or null.
static const char* number_end(const char* q, const char* end) {
  if (q < end && *q == '-') ++q;
  if (q == end || *q < '0' || *q > '9') return nullptr;
  // A leading zero is the whole integer part. For "01" the run ends after the 0, and parse_number
  // then refuses it because 1 is no delimiter.
  q = *q == '0' ? q + 1 : skip_digits(q, end);
  if (q < end && *q == '.') {
    const char* digits = q + 1;
    q = skip_digits(digits, end);
    if (q == digits) return nullptr;
  }
  if (q < end && (*q == 'e' || *q == 'E')) {
    ++q;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    const char* digits = q;
    q = skip_digits(digits, end);
    if (q == digits) return nullptr;
  }
  return q;
}

// For a number no double can hold: whether it lies beyond the largest
// (rather than below the smallest), from the place of its first nonzero
// digit plus its exponent.
static bool beyond_largest(const char* q, const char* end) {
  // Doubles run out only some 300 decimal places either side of 1, so the sign of the sum is
  // enough. 1e400 gives 1 + 400, beyond the largest; 0.001e-400 gives -2 - 400, below the
  // smallest.
  if (*q == '-') ++q;
  long place = 0;
  bool before_point = true, seen_digit = false;
  for (; q < end && *q != 'e' && *q != 'E'; ++q) {
    if (*q == '.') {
      before_point = false;
    } else if (*q != '0' || seen_digit) {
      seen_digit = true;
      if (before_point) ++place;
    } else if (!before_point) {
      --place;
    }
  }
  long exponent = 0;
  if (q < end) {
    bool negative = *++q == '-';
    if (*q == '-' || *q == '+') ++q;
    // Stopping once the value reaches 100000 keeps it under a million, so a long run of exponent
    // digits cannot overflow.
    for (; q < end && exponent < 100000; ++q) exponent = exponent * 10 + (*q - '0');
    if (negative) exponent = -exponent;
  }
  return place + exponent > 0;
}

static bool parse_number(Parser& ps) {
  const char* after = number_end(ps.p, ps.end);
  if (!after || !at_delimiter(ps, after)) return fail(ps, ps.p, "invalid number");
  double value = 0;
  // Locale-independent, unlike strtod; out of range means past the largest
  // double (infinity, as other readers give) or below the smallest (zero).
  if (std::from_chars(ps.p, after, value).ec == std::errc::result_out_of_range) {
    value = beyond_largest(ps.p, after) ? HUGE_VAL : 0.0;
    // beyond_largest ignores the sign, so it is put back here: -1e400 becomes minus infinity and
    // -1e-400 becomes negative zero.
    if (*ps.p == '-') value = -value;
  }
  lua_pushnumber(ps.L, value);
  ps.p = after;
  return true;
}

// Only moves past the word; the caller pushes the value. The length is compared first so that
// memcmp stays inside the text.
static bool parse_literal(Parser& ps, const char* word, const char* message) {
  size_t length = strlen(word);
  if (static_cast<size_t>(ps.end - ps.p) < length || memcmp(ps.p, word, length) != 0 ||
      !at_delimiter(ps, ps.p + length)) {
    return fail(ps, ps.p, message);
  }
  ps.p += length;
  return true;
}

// Opens a nested array or object: a new table on the stack.
static bool enter(Parser& ps) {
  // With depth counted from 0, 1000 levels are accepted and the next is refused. The stack slots
  // cover what a level holds at once, at most a table, a key and a value.
  if (ps.depth >= kMaxDepth || !lua_checkstack(ps.L, 4)) return fail(ps, ps.p, "nesting too deep");
  ++ps.depth;
  ++ps.p;
  lua_newtable(ps.L);
  skip_space(ps);
  return true;
}

static bool parse_array(Parser& ps) {
  if (!enter(ps)) return false;
  if (ps.p < ps.end && *ps.p == ']') {
    ++ps.p;
  } else {
    for (int index = 1;; ++index) {
      // A comma must be followed by a value, so "[1,]" fails here on the bracket.
      if (!parse_value(ps)) return false;
      // A null stores nothing but still uses up its index: [1,null,3] fills fields 1 and 3 and
      // leaves 2 absent.
      if (lua_isnil(ps.L, -1)) {
        lua_pop(ps.L, 1);
      } else {
        lua_rawseti(ps.L, -2, index);
      }
      skip_space(ps);
      if (ps.p == ps.end) return fail(ps, ps.p, "unterminated array");
      if (*ps.p == ']') break;
      if (*ps.p != ',') return fail(ps, ps.p, "unexpected character");
      ++ps.p;
    }
    ++ps.p;
  }
  --ps.depth;
  return true;
}

static bool parse_object(Parser& ps) {
  if (!enter(ps)) return false;
  if (ps.p < ps.end && *ps.p == '}') {
    ++ps.p;
  } else {
    for (;;) {
      skip_space(ps);
      if (ps.p == ps.end) return fail(ps, ps.p, "unterminated object");
      if (*ps.p != '"') return fail(ps, ps.p, "unexpected character");
      // The key stays on the stack beneath its value, which is why the table is at -3 when the
      // pair is stored.
      if (!parse_string(ps)) return false;
      skip_space(ps);
      if (ps.p == ps.end || *ps.p != ':') return fail(ps, ps.p, "colon expected");
      ++ps.p;
      if (!parse_value(ps)) return false;
      // A null value drops its key as well. Of duplicate keys the last non-null one wins, so
      // {"a":1,"a":null} keeps 1.
      if (lua_isnil(ps.L, -1)) {
        lua_pop(ps.L, 2);
      } else {
        lua_rawset(ps.L, -3);
      }
      skip_space(ps);
      if (ps.p == ps.end) return fail(ps, ps.p, "unterminated object");
      if (*ps.p == '}') break;
      if (*ps.p != ',') return fail(ps, ps.p, "unexpected character");
      ++ps.p;
    }
    ++ps.p;
  }
  --ps.depth;
  return true;
}

// Pushes one value, or fails (leaving whatever it pushed).
static bool parse_value(Parser& ps) {
  skip_space(ps);
  if (ps.p == ps.end) return fail(ps, ps.p, "unexpected character");
  char c = *ps.p;
  if (c == '"') return parse_string(ps);
  if (c == '-' || (c >= '0' && c <= '9')) return parse_number(ps);
  switch (c) {
    case 't':
      if (!parse_literal(ps, "true", "expected 'true'")) return false;
      lua_pushboolean(ps.L, 1);
      return true;
    case 'f':
      if (!parse_literal(ps, "false", "expected 'false'")) return false;
      lua_pushboolean(ps.L, 0);
      return true;
    case 'n':
      if (!parse_literal(ps, "null", "expected 'null'")) return false;
      lua_pushnil(ps.L);
      return true;
    case '[':
      return parse_array(ps);
    case '{':
      return parse_object(ps);
    default:
      return fail(ps, ps.p, "unexpected character");
  }
}

// Replaces everything above base with nil and "line:column: message".
static int parse_error(Parser& ps, int base) {
  // Lines are counted only once an error is known, so good text pays nothing for it. Columns count
  // bytes from 1: an x after "[1,", a line break and one space is reported as 2:2.
  int line = 1;
  const char* line_start = ps.start;
  for (const char* q = ps.start; q < ps.error_at; ++q) {
    if (*q == '\n') {
      ++line;
      line_start = q + 1;
    }
  }
  lua_settop(ps.L, base);
  lua_pushnil(ps.L);
  lua_pushfstring(ps.L, "%d:%d: %s", line, static_cast<int>(ps.error_at - line_start) + 1, ps.error);
  return 2;
}

KR_FUNCTION(FromJSON) {
  krLuaCheckNArgs(L, 1);
  if (!lua_isstring(L, 1)) return luaL_error(L, "Argument 1 must be a string");
  size_t length;
  // lua_isstring accepts numbers too; those are turned into text in place. The argument stays at
  // index 1 throughout, which keeps the text alive while the parser points into it.
  const char* text = lua_tolstring(L, 1, &length);
  int base = lua_gettop(L);
  Parser ps(L, text, length);
  if (!parse_value(ps)) return parse_error(ps, base);
  skip_space(ps);
  if (ps.p != ps.end) {
    fail(ps, ps.p, "unexpected trailing characters");
    return parse_error(ps, base);
  }
  // The text "null" also returns nil, but as a single result; a failure is told apart by the
  // message that follows its nil.
  return 1;
}

// --- writing ---

namespace {
// State shared by the write functions. They append to out and return null, or return an error
// message and leave the stack as it is for ToJSON to deal with.
struct Writer {
  lua_State* L = nullptr;
  std::string out;
  KRTablePath path{kMaxDepth};
};
}  // namespace

// Control characters are escaped, so the text is JSON whatever the string
// holds; other bytes, those above 127 included, are copied as they are.
static void write_string(Writer& w, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  w.out += '"';
  // run marks the first byte not yet copied. Plain bytes are skipped by the continue below and
  // appended in one piece when an escape or the end is reached.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    const char* escape;
    char control[] = "\\u00XX";
    switch (c) {
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      case '\b': escape = "\\b"; break;
      case '\f': escape = "\\f"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case '\t': escape = "\\t"; break;
      default:
        if (c >= 0x20) continue;
        control[4] = kHex[c >> 4];
        control[5] = kHex[c & 0xF];
        escape = control;
    }
    w.out.append(text.substr(run, i - run));
    w.out += escape;
    run = i + 1;
  }
  w.out.append(text.substr(run));
  w.out += '"';
}

static void write_string_at(Writer& w, int index) {
  size_t length = 0;
  const char* chars = lua_tolstring(w.L, index, &length);
  write_string(w, {chars, length});
}

// The shortest text that reads back as the same double. JSON has no
// infinity or NaN, so those are refused.
static const char* write_number(Writer& w, double value) {
  if (std::isnan(value)) return "kr.ToJSON: cannot write nan";
  if (std::isinf(value)) return value > 0 ? "kr.ToJSON: cannot write inf" : "kr.ToJSON: cannot write -inf";
  char number[32];
  // The buffer is ample: the shortest form of a double takes at most 24 characters. Whole values
  // carry no fraction, so 3.0 is written as 3.
  char* end = std::to_chars(number, number + sizeof number, value).ptr;
  w.out.append(number, static_cast<size_t>(end - number));
  return nullptr;
}

static const char* write_value(Writer& w, int index);

// Starts with the first key and value already on the stack, left by lua_next in write_table, hence
// the loop that tests at its end.
static const char* write_object(Writer& w, int index) {
  w.out += '{';
  bool first = true;
  do {
    // Keys of other types are left out. Testing the exact type matters: lua_tolstring would
    // convert a number key in place and confuse the next lua_next.
    if (lua_type(w.L, -2) == LUA_TSTRING) {
      if (!first) w.out += ',';
      first = false;
      write_string_at(w, -2);
      w.out += ':';
      // An absolute index is passed because deeper calls push more values, which would shift a
      // relative one.
      if (const char* error = write_value(w, lua_gettop(w.L))) return error;
    }
    lua_pop(w.L, 1);
  } while (lua_next(w.L, index));
  w.out += '}';
  return nullptr;
}

static const char* write_array(Writer& w, int index) {
  w.out += '[';
  for (int i = 1;; ++i) {
    lua_rawgeti(w.L, index, i);
    // The array ends at the first nil after element 1. Element 1 is written even when nil, so
    // {nil, 5} gives [null,5], while a table with only field 3 gives [null].
    if (i > 1 && lua_isnil(w.L, -1)) break;
    if (i > 1) w.out += ',';
    if (const char* error = write_value(w, lua_gettop(w.L))) return error;
    lua_pop(w.L, 1);
  }
  lua_pop(w.L, 1);
  w.out += ']';
  return nullptr;
}

static const char* write_table(Writer& w, int index) {
  switch (w.path.enter(w.L, index)) {
    case KRTablePath::kContainsItself:
      return "kr.ToJSON: cannot write a table that contains itself";
    case KRTablePath::kTooDeep:
      return "kr.ToJSON: cannot write tables nested more than 1000 deep";
    case KRTablePath::kEntered:
      break;
  }
  lua_pushnil(w.L);
  // An empty table could be either kind and is written as an array. lua_next has already popped
  // the key in that case, so the stack is level.
  if (!lua_next(w.L, index)) {
    w.path.leave();
    w.out += "[]";
    return nullptr;
  }
  const char* error;
  // The first key lua_next yields settles the form of the whole table: a string makes it an
  // object, anything else an array read by index from 1.
  if (lua_type(w.L, -2) == LUA_TSTRING) {
    error = write_object(w, index);
  } else {
    lua_pop(w.L, 2);
    error = write_array(w, index);
  }
  // Runs on errors as well, so each successful enter is matched by one leave.
  w.path.leave();
  return error;
}

static const char* write_value(Writer& w, int index) {
  switch (lua_type(w.L, index)) {
    case LUA_TBOOLEAN:
      w.out += lua_toboolean(w.L, index) ? "true" : "false";
      return nullptr;
    case LUA_TNUMBER:
      return write_number(w, lua_tonumber(w.L, index));
    case LUA_TSTRING:
      write_string_at(w, index);
      return nullptr;
    case LUA_TTABLE:
      return write_table(w, index);
    default:
      // Nil, functions, userdata and other types without a JSON form become null rather than an
      // error.
      w.out += "null";
      return nullptr;
  }
}

KR_FUNCTION(ToJSON) {
  krLuaCheckNArgs(L, 1);
  // The writer is the collector's, so a Lua error while the text is handed
  // over (or an exception while it grows) cannot leak it.
  Writer* w = krLuaPushGuarded<Writer>(L);
  int top = lua_gettop(L);
  w->L = L;
  w->out.reserve(256);
  if (const char* error = write_value(*w, 1)) return luaL_error(L, "%s", error);
  // Drops anything above the writer but keeps the writer itself on the stack, so it cannot be
  // collected while its text is being copied.
  lua_settop(L, top);
  lua_pushlstring(L, w->out.data(), w->out.size());
  // Frees the buffer now instead of holding a possibly large text until the collector gets to the
  // writer.
  std::string().swap(w->out);
  return 1;
}
