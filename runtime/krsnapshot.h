// What a game can observe of itself, as text: every data field of every node
// under kr.root and every value in kr.state, each under a path such as
// "kr.root/2:kr.Sprite.x" or "kr.state.best". Recordings digest it so that
// a replay can tell where it parted from the recorded game.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <lua.hpp>

// Path to value, in path order.
using KRSnapshot = std::map<std::string, std::string>;

// Reads L's kr.root and kr.state; leaves the stack as it was.
KRSnapshot krLuaSnapshot(lua_State* L);

// FNV-1a over each path and value in order.
uint64_t krSnapshotHash(const KRSnapshot& snapshot);
