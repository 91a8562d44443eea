#include "scene/krscene.h"

void krDeactivateAllScenes(lua_State*) {}
