// Scene nodes, activation and layers.
#pragma once

#include <lua.hpp>

void krDeactivateAllScenes(lua_State* L);
