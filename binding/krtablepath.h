// The tables a recursive writer of script values is inside, outermost first.
// Meeting one of them again means a table contains itself; the path's length
// bounds the nesting, so neither the C nor the Lua stack can run out.
#pragma once

#include <vector>

#include <lua.hpp>

class KRTablePath {
 public:
  enum Step { kEntered, kContainsItself, kTooDeep };

  explicit KRTablePath(int max_depth) : max_depth_(max_depth) {}
  // Enters the table at index; after kEntered the writer calls leave() when
  // it is done with the table.
  Step enter(lua_State* L, int index);
  void leave() { open_.pop_back(); }

 private:
  int max_depth_;
  // Paths are short, so a scan beats hashing.
  std::vector<const void*> open_;
};
