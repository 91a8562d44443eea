// Lua states set up as the runtime sets up its own, and the one way a
// benchmark runs its set-up chunks: a benchmark that cannot build what it
// measures measures nothing, so any error aborts the run.
#pragma once

#include <string>

#include <lua.hpp>

#include "base/krutil.h"
#include "../../tests/unit/support/test_classes.h"
#include "binding/krffi.h"
#include "runtime/krlibraries.h"

// Aborts with the error on top of the stack unless status is 0.
inline void bench_check(lua_State* L, int status) {
  if (status != 0) {
    krLog("%s", lua_tostring(L, -1));
    krAbort();
  }
}

inline void bench_run(lua_State* L, const std::string& chunk) { bench_check(L, luaL_dostring(L, chunk.c_str())); }

class BenchLuaState {
 public:
  BenchLuaState() : L(luaL_newstate()) {
    krLuaOpenEngine(L, krTestRegistry());
  }
  ~BenchLuaState() { krLuaCloseState(L); }
  BenchLuaState(const BenchLuaState&) = delete;
  BenchLuaState& operator=(const BenchLuaState&) = delete;

  void run(const std::string& chunk) { bench_run(L, chunk); }

  // Calls the global function.
  void call(const char* name) {
    lua_getglobal(L, name);
    bench_check(L, lua_pcall(L, 0, 0, 0));
  }

  // Calls kr.<name> on the value on top of the stack, replacing it with the
  // first result.
  void call_kr(const char* name) {
    lua_getglobal(L, "kr");
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
    lua_insert(L, -2);
    bench_check(L, lua_pcall(L, 1, 1, 0));
  }

  lua_State* const L;
};

// The same holding the global `document`, about 10 MB of nested tables,
// strings, numbers and booleans.
class BenchDocumentState : public BenchLuaState {
 public:
  BenchDocumentState() {
    run("local items = {}\n"
        "for i = 1, 62000 do\n"
        "  items[i] = {name = 'item' .. i, value = i * 1.25, flags = {true, false, i % 3 == 0},\n"
        "              tag = 'abcdefghijklmnopqrstuvwxyz', pos = {x = i / 7, y = -i / 3}}\n"
        "end\n"
        "document = {items = items, title = 'benchmark', version = 3}\n");
  }
};
