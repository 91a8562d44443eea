#include "binding/krffi.h"

static int num_objs = 0;

void krLuaInitFFI(lua_State* L) {
  lua_newtable(L);
  lua_setglobal(L, "kr");
  lua_newtable(L);
  lua_setglobal(L, "box2d");
}

int krNumLiveObjects() { return num_objs; }
void krResetNumLiveObjects() { num_objs = 0; }
