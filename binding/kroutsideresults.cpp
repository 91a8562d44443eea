#include "binding/kroutsideresults.h"

#include <cstdlib>
#include <string>

#include "base/kroutside.h"

// A string as its length, ':' and its bytes.
static void put_string(lua_State* L, int index, std::string* out) {
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  *out += std::to_string(length) + ":" + std::string(text, length);
}

// Each result as one letter and its value: n, b0, b1, s<string>,
// t<count>:<strings>.
static std::string encode(lua_State* L, int first, int count) {
  std::string out;
  for (int i = first; i < first + count; ++i) {
    switch (lua_type(L, i)) {
      case LUA_TBOOLEAN:
        out += lua_toboolean(L, i) ? "b1" : "b0";
        break;
      case LUA_TSTRING:
      case LUA_TNUMBER:
        out += "s";
        put_string(L, i, &out);
        break;
      case LUA_TTABLE: {
        int n = static_cast<int>(lua_objlen(L, i));
        out += "t" + std::to_string(n) + ":";
        for (int k = 1; k <= n; ++k) {
          lua_rawgeti(L, i, k);
          put_string(L, -1, &out);
          lua_pop(L, 1);
        }
        break;
      }
      default:
        out += "n";
    }
  }
  return out;
}

namespace {
// Reads what encode wrote; a damaged text reads as nils from where it fails.
class Decoder {
 public:
  explicit Decoder(const std::string& text) : text_(text) {}
  bool done() const { return at_ >= text_.size(); }

  bool number(size_t* value) {
    size_t colon = text_.find(':', at_);
    if (colon == std::string::npos || colon == at_ || colon - at_ > 12) return false;
    char* end;
    *value = strtoull(text_.c_str() + at_, &end, 10);
    if (end != text_.c_str() + colon) return false;
    at_ = colon + 1;
    return true;
  }

  bool string(lua_State* L) {
    size_t length;
    if (!number(&length) || length > text_.size() - at_) return false;
    lua_pushlstring(L, text_.data() + at_, length);
    at_ += length;
    return true;
  }

  // Pushes one result; false (with nothing pushed) when the text is damaged.
  bool result(lua_State* L) {
    char kind = text_[at_++];
    size_t count;
    switch (kind) {
      case 'n':
        lua_pushnil(L);
        return true;
      case 'b':
        if (done() || (text_[at_] != '0' && text_[at_] != '1')) return false;
        lua_pushboolean(L, text_[at_++] == '1');
        return true;
      case 's':
        return string(L);
      case 't':
        if (!number(&count) || count > text_.size()) return false;
        lua_newtable(L);
        for (size_t k = 1; k <= count; ++k) {
          if (!string(L)) {
            lua_pop(L, 1);
            return false;
          }
          lua_rawseti(L, -2, static_cast<int>(k));
        }
        return true;
      default:
        return false;
    }
  }

 private:
  const std::string& text_;
  size_t at_ = 0;
};
}  // namespace

int krOutsideResults(lua_State* L, const char* source, const std::function<int()>& live) {
  int top = lua_gettop(L);
  std::string text;
  if (!krOutsideReplaying()) text = encode(L, top + 1, live());
  std::string seen = krOutsideText(source, text);
  if (seen == text && !krOutsideReplaying()) return lua_gettop(L) - top;
  lua_settop(L, top);
  Decoder decoder(seen);
  while (!decoder.done() && decoder.result(L)) {
  }
  return lua_gettop(L) - top;
}
