/*
 * Scans the open tables for the same address before testing depth, so a table inside itself is
 * reported as such even at the limit.
 */
#include "binding/krtablepath.h"

#include <algorithm>

KRTablePath::Step KRTablePath::enter(lua_State* L, int index) {
  const void* identity = lua_topointer(L, index);
  if (std::find(open_.begin(), open_.end(), identity) != open_.end()) return kContainsItself;
  // lua_checkstack returns false instead of raising an error, so running out of stack becomes a
  // result too.
  if (static_cast<int>(open_.size()) >= max_depth_ || !lua_checkstack(L, 3)) return kTooDeep;
  open_.push_back(identity);
  return kEntered;
}
