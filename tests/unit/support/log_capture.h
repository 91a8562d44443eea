// Collects the engine's log lines for the lifetime of the object.
#pragma once

#include <string>
#include <vector>

#include "base/krutil.h"

class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    krSetLogSink([](const char* line) { lines().push_back(line); });
  }
  ~LogCapture() { krSetLogSink(nullptr); }
  const std::vector<std::string>& captured() const { return lines(); }

 private:
  static std::vector<std::string>& lines() {
    static std::vector<std::string> store;
    return store;
  }
};
