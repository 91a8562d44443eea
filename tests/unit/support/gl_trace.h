// Records the OpenGL calls that the device layer issues, as their source
// text ("glEnable(GL_TEXTURE_2D)"), for the lifetime of the object.
#pragma once

#include <string>
#include <vector>

#include "gfx/kropengl.h"

class GLTrace {
 public:
  GLTrace() {
    store().clear();
    krSetGLTrace([](const char* call) { store().push_back(call); });
  }
  ~GLTrace() { krSetGLTrace(nullptr); }
  GLTrace(const GLTrace&) = delete;
  GLTrace& operator=(const GLTrace&) = delete;

  const std::vector<std::string>& calls() const { return store(); }
  // The calls other than the error checks.
  std::vector<std::string> state_calls() const {
    std::vector<std::string> result;
    for (const std::string& call : store()) {
      if (call != "glGetError()") result.push_back(call);
    }
    return result;
  }
  // How many calls began with prefix, e.g. "glEnable(".
  int count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& call : store()) n += call.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  void clear() { store().clear(); }

 private:
  static std::vector<std::string>& store() {
    static std::vector<std::string> calls;
    return calls;
  }
};
