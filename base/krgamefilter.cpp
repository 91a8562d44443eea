#include "base/krgamefilter.h"

#include <algorithm>
#include <iterator>

bool krIgnoredGameFile(const std::string& name) {
  static const char* const suffixes[] = {"~", ".swp", ".swx", ".swo", ".tmp", ".bak", ".orig", ".part"};
  auto ends_with = [&name](const std::string& end) {
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  if (name.empty() || name[0] == '.') return true;  // also the game's own .NAME.sync files
  if (name.size() > 1 && name.front() == '#' && name.back() == '#') return true;  // Emacs auto-save
  if (name.find("___jb_") != std::string::npos) return true;                       // JetBrains
  if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return true;  // vim's probe of whether the directory is writable ("4913")
  }
  return std::any_of(std::begin(suffixes), std::end(suffixes), ends_with);
}
