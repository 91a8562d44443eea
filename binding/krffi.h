// The registry of script-visible classes.
#pragma once

#include <lua.hpp>

void krLuaInitFFI(lua_State* L);
int krNumLiveObjects();
void krResetNumLiveObjects();
