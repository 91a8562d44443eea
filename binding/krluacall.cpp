#include "binding/krluacall.h"

#include <new>
#include <string>
#include <vector>

#include "host/krutil.h"

// Filled by the message handler while the failing stack still exists.
static std::vector<std::string> error_traceback;

static void describe_frame(lua_Debug& ar, std::string& line) {
  line = "\t";
  line += ar.short_src;
  if (ar.currentline > 0) line += ":" + std::to_string(ar.currentline);
  line += ": in ";
  if (ar.namewhat && *ar.namewhat) {
    line += std::string("function '") + ar.name + "'";
  } else if (*ar.what == 'm') {
    line += "main chunk";
  } else if (*ar.what == 'C') {
    line += "C function";
  } else {
    line += "function <" + std::string(ar.short_src) + ":" + std::to_string(ar.linedefined) + ">";
  }
}

static int capture_traceback(lua_State* L) {
  error_traceback.clear();
  lua_Debug ar;
  // Out of memory, the traceback stops where it is; the error itself goes on.
  try {
    std::string line;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
      lua_getinfo(L, "Snl", &ar);
      describe_frame(ar, line);
      error_traceback.push_back(line);
    }
  } catch (const std::bad_alloc&) {
  }
  return 1;  // the error value itself, unchanged
}

void krLuaCallProtectedImpl(lua_State* L, int nargs, int nresults, const char* file, int line) {
  int base = lua_gettop(L) - nargs;
  lua_pushcfunction(L, capture_traceback);
  lua_insert(L, base);
  int status = lua_pcall(L, nargs, nresults, base);
  if (status == 0) {
    lua_remove(L, base);
    return;
  }
  const char* message = lua_isstring(L, -1) ? lua_tostring(L, -1)
                                            : "Unknown error (error object is not a string).";
  krLog("%s", message);
  if (!error_traceback.empty()) {
    krLog("stack traceback:");
    for (const std::string& frame : error_traceback) krLog("%s", frame.c_str());
  }
  lua_pop(L, 2);
  krAbortImpl(file, line);
}
