// Recording files as karvel --replay reads them, compressed or not: either
// the whole file reads, or it is refused with one line.
#include <string>

#include "app/krrecordfile.h"
#include "fuzz/krfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = krFuzzWriteFile("input.krrec", data, size);
  KRRecording recording;
  std::string error;
  bool read = krReadRecording(path.c_str(), &recording, &error);
  krFuzzRequire(read == error.empty(), "a recording reads or has a reason");
  krFuzzRequire(error.find('\n') == std::string::npos, "the reason is one line");
  return 0;
}
