// The results of a kr function that reads or changes something outside the
// engine (the player's save files), passed through the outside tape of
// base/kroutside.h as one text: a recording writes them down, a replay
// skips the call and pushes what was recorded.
#pragma once

#include <functional>

#include <lua.hpp>

// Calls live, which pushes the function's results and returns their number,
// unless a replay runs; returns the number of results now on the stack.
// Results may be nil, booleans, strings and arrays of strings.
int krOutsideResults(lua_State* L, const char* source, const std::function<int()>& live);
