/*
 * Keeps script texts in a map keyed by exact path; adding a path again replaces its text and may
 * invalidate pointers already handed out.
 */
#include "base/krluacache.h"

#include <map>
#include <string>

static std::map<std::string, std::string>& module_cache() {
  // Per process: the verified texts, read once.
  static std::map<std::string, std::string> cache;
  return cache;
}

void krLuaCacheAdd(const char* path, const char* text) { module_cache()[path] = text; }

const char* krLuaReadCache(const char* path) {
  auto found = module_cache().find(path);
  return found == module_cache().end() ? nullptr : found->second.c_str();
}
