// Engine state that lives on the Lua stack for the length of one call: a
// userdata holding a T whose destructor the collector runs. A Lua error that
// abandons the call halfway therefore loses nothing, where a C++ local would
// never be destroyed.
#pragma once

#include <new>

#include <lua.hpp>

template <class T>
int krCollectGuarded(lua_State* L) {
  static_cast<T*>(lua_touserdata(L, 1))->~T();
  return 0;
}

// Pushes the userdata and returns the new T inside it.
template <class T>
T* krLuaPushGuarded(lua_State* L) {
  static const char metatable_key = 0;  // one metatable per T, in the registry
  void* memory = lua_newuserdata(L, sizeof(T));
  lua_pushlightuserdata(L, const_cast<char*>(&metatable_key));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, krCollectGuarded<T>);
    lua_setfield(L, -2, "__gc");
    lua_pushlightuserdata(L, const_cast<char*>(&metatable_key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  T* object = new (memory) T();
  lua_setmetatable(L, -2);
  return object;
}
