// The game's saved state: the script value kr.state, pickled into the
// stored pickle "krstate".
#pragma once

#include <lua.hpp>

class KRPickler;
class KRUnpickler;

// The runtime hands over the script state whose kr.state the saves and
// restores use; null when there is none.
void krSetSavedStateScript(lua_State* L);

// A new pickler holding kr.state, owned by the caller; null without a
// script state, or (with a log line) when kr.state cannot be pickled.
KRPickler* krLuaPickleState();
// Sets kr.state from the unpickler (null or nil gives an empty table).
void krLuaUnpickleState(KRUnpickler* unpickler);

// The automatic save of shutdown, mode switch and reset. While kr.state is
// nil it writes nothing: a game that has not restored its state yet must not
// overwrite the saved one.
void krSaveState();
void krRestoreState();
