// A Lua state set up as the runtime sets up its own, holding a document of
// about 10 MB of nested tables, strings, numbers and booleans.
#pragma once

#include <lua.hpp>

#include "binding/krffi.h"
#include "binding/krfunctions.h"
#include "host/krutil.h"

class BenchLuaState {
 public:
  BenchLuaState() : L(luaL_newstate()) {
    krLuaInitFFI(L);
    luaL_openlibs(L);
    lua_getglobal(L, "kr");
    krLuaRegisterFunctions(L);
    lua_pop(L, 1);
    static const char build[] =
        "local items = {}\n"
        "for i = 1, 62000 do\n"
        "  items[i] = {name = 'item' .. i, value = i * 1.25, flags = {true, false, i % 3 == 0},\n"
        "              tag = 'abcdefghijklmnopqrstuvwxyz', pos = {x = i / 7, y = -i / 3}}\n"
        "end\n"
        "document = {items = items, title = 'benchmark', version = 3}\n";
    if (luaL_dostring(L, build) != 0) {
      krLog("%s", lua_tostring(L, -1));
      krAbort();
    }
  }
  ~BenchLuaState() { lua_close(L); }
  BenchLuaState(const BenchLuaState&) = delete;
  BenchLuaState& operator=(const BenchLuaState&) = delete;

  // Calls kr.<name> on the value on top of the stack, replacing it with the
  // first result.
  void call_kr(const char* name) {
    lua_getglobal(L, "kr");
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
    lua_insert(L, -2);
    if (lua_pcall(L, 1, 1, 0) != 0) {
      krLog("%s", lua_tostring(L, -1));
      krAbort();
    }
  }

  lua_State* const L;
};
