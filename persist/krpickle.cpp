/*
 * Turns Lua values into a flat run of bytes and back. Each value is a tag byte followed by its
 * content; a table is a run of key and value pairs closed by a nil tag, which cannot be mistaken
 * for a key because Lua tables have no nil keys. The pickler appends to a growing buffer, and the
 * unpickler gets its bytes through the bounds check in take(). Saving reports failure as a
 * message, whereas loading a damaged pickle goes on with nil for whatever is left.
 */
#include "persist/krpickle.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/krutil.h"
#include "binding/krbarrier.h"
#include "binding/krtablepath.h"

static_assert(sizeof(double) == 8, "doubles are stored as IEEE 754 binary64");

static const char kTooDeep[] = "Cannot save tables nested more than 1000 deep";
static_assert(kKRPickleMaxDepth == 1000, "keep the depth in the message in step");

// --- writer ---

const char kKRPickleTooLarge[] = "a pickle cannot hold more than 2147483647 bytes";
static_assert(std::numeric_limits<int32_t>::max() == 2147483647, "keep the limit in the message in step");

KRPickler::KRPickler() : size(0), capacity(1024), data(static_cast<uint8_t*>(malloc(1024))) {
  if (!data) throw std::bad_alloc();
}

KRPickler::~KRPickler() { free(data); }

void KRPickler::ensure_big_enough(int32_t n) {
  // Added in 64 bits, so a size near the limit cannot wrap around.
  int64_t needed = static_cast<int64_t>(size) + n;
  if (needed <= capacity) return;
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  if (n < 0 || needed > kLimit) throw std::length_error(kKRPickleTooLarge);
  // Doubling keeps the number of reallocations low: from 1024, a need of 5000 goes to 8192. The
  // last doubling would reach 2147483648, one more than an int32_t holds, hence the cap.
  int64_t grown = capacity;
  while (grown < needed) grown *= 2;
  if (grown > kLimit) grown = kLimit;
  // Kept apart from data until it is known to be valid: when realloc fails the old block still
  // exists, and the destructor must be able to free it.
  uint8_t* bigger = static_cast<uint8_t*>(realloc(data, static_cast<size_t>(grown)));
  if (!bigger) throw std::bad_alloc();
  data = bigger;
  capacity = static_cast<int32_t>(grown);
}

void KRPickler::write_data(const void* bytes, int32_t length) {
  ensure_big_enough(length);
  memcpy(data + size, bytes, static_cast<size_t>(length));
  size += length;
}

// Builds the number byte by byte, so the result does not depend on the machine's byte order: 1, 2,
// 0, 0 gives 1 + 2 * 256 = 513. At most 8 bytes fit.
uint64_t krLoadLE(const uint8_t* in, int count) {
  uint64_t bits = 0;
  for (int i = 0; i < count; ++i) bits |= static_cast<uint64_t>(in[i]) << (8 * i);
  return bits;
}

void KRPickler::write_byte(uint8_t value) {
  ensure_big_enough(1);
  data[size++] = value;
}

void KRPickler::write_bool(bool value) { write_byte(value ? 1 : 0); }

// The reverse of krLoadLE: 513 in four bytes is stored as 1, 2, 0, 0. Bits above the given count
// of bytes are dropped.
void krStoreLE(uint8_t* out, uint64_t bits, int count) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

void KRPickler::write_int(int32_t value) {
  uint8_t bytes[4];
  krStoreLE(bytes, static_cast<uint32_t>(value), 4);
  write_data(bytes, 4);
}

void KRPickler::write_double(double value) {
  uint64_t bits;
  memcpy(&bits, &value, 8);
  uint8_t bytes[8];
  krStoreLE(bytes, bits, 8);
  write_data(bytes, 8);
}

// The stored length includes the closing zero byte, so "abc" becomes 4, a, b, c, 0. Zero bytes
// inside the text survive because the reader goes by the length. A text of 2147483647 bytes is
// refused, as the added one would overflow.
void KRPickler::write_string(std::string_view text) {
  if (text.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw std::length_error(kKRPickleTooLarge);
  int32_t length = static_cast<int32_t>(text.size());
  write_int(length + 1);
  write_data(text.data(), length);
  write_byte(0);
}

// --- reader ---

KRUnpickler::KRUnpickler(int32_t length)
    : size(length > 0 ? length : 0), position(0), data(static_cast<uint8_t*>(malloc(size > 0 ? size : 1))) {
  if (!data) throw std::bad_alloc();
}

// Takes a copy, so the caller's bytes may go away afterwards.
KRUnpickler::KRUnpickler(const void* bytes, int32_t length) : KRUnpickler(length) {
  if (size > 0) memcpy(data, bytes, static_cast<size_t>(size));
}

KRUnpickler::~KRUnpickler() { free(data); }

// Moving to the end makes later reads of one byte or more fail as well, so nested readers wind
// down by themselves and the damage is logged once.
void KRUnpickler::abandon(const char* why) {
  if (!damaged_) krLog("Error: %s at byte %d of a %d-byte pickle; the rest reads as nil", why, position, size);
  damaged_ = true;
  position = size;
}

// The check subtracts rather than adding n to position, which could overflow for a damaged length.
// The returned pointer leads into this object's buffer and is valid only as long as the object
// lives.
const uint8_t* KRUnpickler::take(int32_t n) {
  if (n < 0 || size - position < n) {
    abandon("the pickle ends early");
    return nullptr;
  }
  const uint8_t* bytes = data + position;
  position += n;
  return bytes;
}

uint8_t KRUnpickler::read_byte() {
  const uint8_t* bytes = take(1);
  return bytes ? bytes[0] : 0;
}

bool KRUnpickler::read_bool() { return read_byte() != 0; }

int32_t KRUnpickler::read_int() {
  const uint8_t* bytes = take(4);
  return bytes ? static_cast<int32_t>(static_cast<uint32_t>(krLoadLE(bytes, 4))) : 0;
}

double KRUnpickler::read_double() {
  const uint8_t* bytes = take(8);
  if (!bytes) return 0.0;
  uint64_t bits = krLoadLE(bytes, 8);
  double value;
  memcpy(&value, &bits, 8);
  return value;
}

void KRUnpickler::read_data(void* destination, int32_t length) {
  const uint8_t* bytes = take(length);
  if (bytes) {
    memcpy(destination, bytes, static_cast<size_t>(length));
  } else if (length > 0) {
    // A failed read clears the destination, so the caller does not go on with uninitialized bytes.
    memset(destination, 0, static_cast<size_t>(length));
  }
}

const char* KRUnpickler::read_string_in_place(size_t* length) {
  int32_t stored = read_int();
  // A valid length is at least 1, because it counts the closing zero even for an empty text.
  if (stored < 1 || stored > size - position) {
    if (!eof()) abandon("a string length does not fit the pickle");
    *length = 0;
    return "";
  }
  const char* chars = reinterpret_cast<const char*>(take(stored));
  *length = static_cast<size_t>(stored - 1);
  return chars;
}

// The copy belongs to the caller, who releases it with delete[].
char* KRUnpickler::read_string() {
  size_t length;
  const char* chars = read_string_in_place(&length);
  char* text = new char[length + 1];
  memcpy(text, chars, length);
  text[length] = '\0';
  return text;
}

// --- script values ---

namespace {
// Shared by the whole recursion of one krPickleValue call. The path follows the tables currently
// being written, so a cycle is refused, while a table reached through two separate branches is
// written twice and comes back as two tables.
struct ValueWriter {
  lua_State* L;
  KRPickler* pickler;
  KRTablePath path{kKRPickleMaxDepth};
};
}  // namespace

static bool picklable(int type) {
  return type == LUA_TNIL || type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING ||
         type == LUA_TTABLE;
}

static const char* write_value(ValueWriter& w, int index);

static const char* write_table(ValueWriter& w, int index) {
  lua_State* L = w.L;
  switch (w.path.enter(L, index)) {
    case KRTablePath::kContainsItself:
      return "Cannot save a table that contains itself";
    case KRTablePath::kTooDeep:
      return kTooDeep;
    case KRTablePath::kEntered:
      break;
  }
  w.pickler->write_byte(KR_PICKLE_TABLE);
  lua_pushnil(L);
  while (lua_next(L, index)) {
    // Absolute positions, because nested tables push more values and relative ones would then
    // point elsewhere.
    int value = lua_gettop(L), key = value - 1;
    const char* error = nullptr;
    if (picklable(lua_type(L, key))) {
      error = write_value(w, key);
      // A value of an unsupported type, such as a function, is written as nil, and read_table then
      // drops the pair.
      if (!error) error = write_value(w, value);
    } else {
      // A placeholder key would read back as the end of the table.
      krLog("Error: Unsupported pickle type: %d", lua_type(L, key));
    }
    // Removes the value but leaves the key, from which lua_next continues.
    lua_pop(L, 1);
    if (error) return error;  // krPickleValue restores the stack
  }
  w.pickler->write_byte(KR_PICKLE_NIL);
  w.path.leave();
  return nullptr;
}

static const char* write_value(ValueWriter& w, int index) {
  lua_State* L = w.L;
  int type = lua_type(L, index);
  switch (type) {
    case LUA_TNIL:
      w.pickler->write_byte(KR_PICKLE_NIL);
      return nullptr;
    case LUA_TBOOLEAN:
      w.pickler->write_byte(KR_PICKLE_BOOL);
      w.pickler->write_bool(lua_toboolean(L, index));
      return nullptr;
    case LUA_TNUMBER:
      w.pickler->write_byte(KR_PICKLE_NUMBER);
      w.pickler->write_double(lua_tonumber(L, index));
      return nullptr;
    // Only real strings get here. lua_tolstring changes a number into a string in place, and doing
    // so to a table key would confuse lua_next in write_table.
    case LUA_TSTRING: {
      size_t length = 0;
      const char* chars = lua_tolstring(L, index, &length);
      w.pickler->write_byte(KR_PICKLE_STRING);
      w.pickler->write_string({chars, length});
      return nullptr;
    }
    case LUA_TTABLE:
      return write_table(w, index);
    default:
      krLog("Error: Unsupported pickle type: %d", type);
      w.pickler->write_byte(KR_PICKLE_NIL);
      return nullptr;
  }
}

// Pickles the value on top of the stack and returns null or a message. The pickler's exceptions
// are caught here so that they do not travel through Lua; after an error the pickler holds an
// incomplete pickle.
const char* krPickleValue(lua_State* L, KRPickler* pickler) {
  int top = lua_gettop(L);
  const char* error;
  try {
    ValueWriter writer{L, pickler};
    error = write_value(writer, top);
  } catch (const std::bad_alloc&) {
    error = kKRNotEnoughMemory;
  } catch (const std::length_error&) {
    error = kKRPickleTooLarge;
  }
  // An error inside nested tables leaves their keys and values on the stack; this removes them.
  lua_settop(L, top);
  return error;
}

static void read_value(lua_State* L, KRUnpickler* u, int depth);

static void read_table(lua_State* L, KRUnpickler* u, int depth) {
  if (depth >= kKRPickleMaxDepth || !lua_checkstack(L, 4)) {
    // After this the enclosing tables read nil where a key should be and close, keeping the pairs
    // they already had.
    u->abandon("tables nest too deep");
    lua_pushnil(L);
    return;
  }
  lua_newtable(L);
  for (;;) {
    read_value(L, u, depth + 1);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      return;
    }
    read_value(L, u, depth + 1);
    // Lua raises an error when NaN is used as a key, so such a pair is dropped instead.
    bool nan_key = lua_type(L, -2) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -2));
    if (lua_isnil(L, -1) || nan_key) {
      lua_pop(L, 2);
    } else {
      lua_rawset(L, -3);
    }
  }
}

// Pushes exactly one value whatever the tag, which the stack positions in read_table rely on.
static void read_value(lua_State* L, KRUnpickler* u, int depth) {
  uint8_t tag = u->read_byte();
  switch (tag) {
    case KR_PICKLE_NIL:
      lua_pushnil(L);
      return;
    case KR_PICKLE_NUMBER:
      lua_pushnumber(L, u->read_double());
      return;
    case KR_PICKLE_BOOL:
      lua_pushboolean(L, u->read_bool());
      return;
    case KR_PICKLE_STRING: {
      size_t length;
      const char* chars = u->read_string_in_place(&length);
      lua_pushlstring(L, chars, length);
      return;
    }
    case KR_PICKLE_TABLE:
      read_table(L, u, depth);
      return;
    default:
      krLog("Error: Unexpected type while unpickling: %d", tag);
      lua_pushnil(L);
      return;
  }
}

// The outermost table is at depth 0, so depths 0 to 999 are accepted. Only one value is read and
// the position stays right after it.
void krUnpickleValue(lua_State* L, KRUnpickler* unpickler) { read_value(L, unpickler, 0); }
