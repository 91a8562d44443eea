// The pickle byte format: a growable writer, a reader over its own copy of
// the bytes, and the encoding of script values (nil, numbers, booleans,
// strings and tables of these) on top of them. Little-endian, no header.
#pragma once

#include <cstdint>
#include <string_view>

#include <lua.hpp>

enum KRPickleTag : uint8_t {
  KR_PICKLE_NIL = 0,
  KR_PICKLE_NUMBER = 1,
  KR_PICKLE_BOOL = 2,
  KR_PICKLE_STRING = 3,
  KR_PICKLE_TABLE = 4,
};

// Deepest nesting of tables either direction accepts; deeper values are
// refused instead of running the C or Lua stack out.
constexpr int kKRPickleMaxDepth = 1000;

// Little-endian integers of count bytes (at most 8), as every stored or
// framed length is written.
void krStoreLE(uint8_t* out, uint64_t bits, int count);
uint64_t krLoadLE(const uint8_t* in, int count);

// The writer throws std::bad_alloc when memory runs out and
// std::length_error (with this text) past the 32-bit size limit.
extern const char kKRPickleTooLarge[];

class KRPickler {
 public:
  KRPickler();
  virtual ~KRPickler();
  KRPickler(const KRPickler&) = delete;
  KRPickler& operator=(const KRPickler&) = delete;

  void write_byte(uint8_t value);
  void write_bool(bool value);
  void write_int(int32_t value);
  void write_double(double value);
  // The length plus one, the bytes (zero bytes included), then a zero byte;
  // a reader that stops at the first zero still finds a terminated string.
  void write_string(std::string_view text);
  void write_data(const void* bytes, int32_t length);
  // Grows the buffer so that n more bytes fit.
  void ensure_big_enough(int32_t n);

  int32_t size;
  int32_t capacity;
  uint8_t* data;
};

// Reads never leave the copy: past the end every read yields zeros (so a
// value decodes as nil) and the first such read is logged.
class KRUnpickler {
 public:
  KRUnpickler(const void* bytes, int32_t length);
  // Room for length bytes, which the caller fills through data before the
  // first read: a file is read straight into the copy.
  explicit KRUnpickler(int32_t length);
  virtual ~KRUnpickler();
  KRUnpickler(const KRUnpickler&) = delete;
  KRUnpickler& operator=(const KRUnpickler&) = delete;

  bool eof() const { return position >= size; }
  uint8_t read_byte();
  bool read_bool();
  int32_t read_int();
  double read_double();
  // A new zero-terminated string owned by the caller (delete[]); zero bytes
  // inside it are kept, so the length is the one read_string_in_place gives.
  char* read_string();
  // The stored bytes (all but the stored terminator) where they lie in the
  // copy, valid while the unpickler lives.
  const char* read_string_in_place(size_t* length);
  void read_data(void* destination, int32_t length);
  // Treats everything not yet read as missing.
  void abandon(const char* why);
  // Whether a read ran past the end or the data was abandoned.
  bool damaged() const { return damaged_; }

  int32_t size;
  int32_t position;
  uint8_t* data;

 private:
  // The next n bytes, or null (with one log line) when fewer are left.
  const uint8_t* take(int32_t n);
  bool damaged_ = false;
};

// Encodes the value on top of the stack and leaves the stack as it was.
// Returns null, or the reason the value cannot be saved (a table inside
// itself, nesting beyond kKRPickleMaxDepth, no memory left, or a pickle too
// large); the pickler's contents are then unusable.
const char* krPickleValue(lua_State* L, KRPickler* pickler);
// Decodes one value and pushes it.
void krUnpickleValue(lua_State* L, KRUnpickler* unpickler);
