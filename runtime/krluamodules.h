// The library modules, embedded at build time from script/lib/*.lua.
#pragma once

struct KRLuaModule {
  const char* name;
  const char* text;
};

// In the order set-up runs them.
extern const KRLuaModule kr_setup_scripts[];
extern const int kr_num_setup_scripts;
