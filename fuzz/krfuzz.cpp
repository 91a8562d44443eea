/*
 * Turns input bytes into files under one scratch directory per process, and aborts when a write or
 * a checked property fails.
 */
#include "fuzz/krfuzz.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/krutil.h"

const std::string& krFuzzDirectory() {
  static const std::string directory = [] {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/karvel-fuzz.XXXXXX";
    // mkdtemp fills in the X's in place, so pattern then holds the real path.
    if (!mkdtemp(&pattern[0])) {
      perror("mkdtemp");
      abort();
    }
    setenv("HOME", pattern.c_str(), 1);
    return pattern;
  }();
  return directory;
}

std::string krFuzzWriteFile(const char* name, const uint8_t* data, size_t size) {
  std::string path = krFuzzDirectory() + "/" + name;
  FILE* file = fopen(path.c_str(), "wb");
  // Closing is checked too, since buffered bytes may fail to reach the file only then.
  krFuzzRequire(file && fwrite(data, 1, size, file) == size && fclose(file) == 0, "the scratch file is written");
  return path;
}

void krFuzzRequire(bool holds, const char* what) {
  if (holds) return;
  fprintf(stderr, "fuzz property failed: %s\n", what);
  abort();
}

// libFuzzer calls this once; log lines would drown its own output.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  krSetLogSink([](const char*) {});
  return 0;
}
