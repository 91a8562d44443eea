/*
 * Sorts function definitions in place while checking them for clashes, and sets them into a Lua
 * table.
 */
#include "binding/krfunctions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/krutil.h"

static void duplicate(const char* what, const KRFunctionDef& a, const KRFunctionDef& b) {
  krLog("kr functions %s (%d) and %s (%d) share a %s", a.name, a.position, b.name, b.position, what);
  krAbort();
}

void krSortFunctionDefs(KRFunctionDef* defs, int count) {
  std::stable_sort(defs, defs + count,
                   [](const KRFunctionDef& a, const KRFunctionDef& b) { return a.position < b.position; });
  for (int i = 0; i < count; ++i) {
    // Sorting makes equal positions neighbours, so one look back suffices: 3, 7, 7 is caught at i
    // = 2.
    if (i > 0 && defs[i].position == defs[i - 1].position) duplicate("position", defs[i - 1], defs[i]);
    // Names are unsorted, so each is compared with all earlier ones.
    for (int j = 0; j < i; ++j) {
      if (strcmp(defs[i].name, defs[j].name) == 0) duplicate("name", defs[j], defs[i]);
    }
  }
}

void krLuaSetFunctions(lua_State* L, const std::vector<KRFunctionDef>& defs) {
  for (const KRFunctionDef& def : defs) {
    lua_pushcfunction(L, def.function);
    // Pops the function, leaving the table on top for the next round.
    lua_setfield(L, -2, def.name);
  }
}
