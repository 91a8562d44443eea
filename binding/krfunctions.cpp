#include "binding/krfunctions.h"

#include <algorithm>
#include <vector>

#include "host/krutil.h"

// Created on first use: registration runs during static initialisation.
static std::vector<KRFunctionDef>& function_registry() {
  static std::vector<KRFunctionDef> registry;
  return registry;
}

KRRegisterFunction::KRRegisterFunction(int position, const char* name, lua_CFunction function) {
  function_registry().push_back({position, name, function});
}

void krLuaRegisterFunctions(lua_State* L) {
  std::vector<KRFunctionDef>& registry = function_registry();
  std::stable_sort(registry.begin(), registry.end(),
                   [](const KRFunctionDef& a, const KRFunctionDef& b) { return a.position < b.position; });
  for (const KRFunctionDef& def : registry) {
    lua_pushcfunction(L, def.function);
    lua_setfield(L, -2, def.name);
  }
}
