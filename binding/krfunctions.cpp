#include "binding/krfunctions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/krutil.h"

// Created on first use: registration runs during static initialisation.
static std::vector<KRFunctionDef>& function_registry() {
  static std::vector<KRFunctionDef> registry;
  return registry;
}

KRRegisterFunction::KRRegisterFunction(int position, const char* name, lua_CFunction function) {
  function_registry().push_back({position, name, function});
}

static void duplicate(const char* what, const KRFunctionDef& a, const KRFunctionDef& b) {
  krLog("kr functions %s (%d) and %s (%d) share a %s", a.name, a.position, b.name, b.position, what);
  krAbort();
}

void krSortFunctionDefs(KRFunctionDef* defs, int count) {
  std::stable_sort(defs, defs + count,
                   [](const KRFunctionDef& a, const KRFunctionDef& b) { return a.position < b.position; });
  for (int i = 0; i < count; ++i) {
    if (i > 0 && defs[i].position == defs[i - 1].position) duplicate("position", defs[i - 1], defs[i]);
    for (int j = 0; j < i; ++j) {
      if (strcmp(defs[i].name, defs[j].name) == 0) duplicate("name", defs[j], defs[i]);
    }
  }
}

std::vector<KRFunctionDef> krRegisteredFunctions() {
  std::vector<KRFunctionDef> defs = function_registry();
  krSortFunctionDefs(defs.data(), static_cast<int>(defs.size()));
  return defs;
}

void krLuaRegisterFunctions(lua_State* L) {
  std::vector<KRFunctionDef>& registry = function_registry();
  krSortFunctionDefs(registry.data(), static_cast<int>(registry.size()));
  for (const KRFunctionDef& def : registry) {
    lua_pushcfunction(L, def.function);
    lua_setfield(L, -2, def.name);
  }
}
