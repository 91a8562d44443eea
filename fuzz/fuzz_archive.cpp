// Game archives as karvel opens them: the member list is checked, and the
// files the runtime reads first come out whole or as a failed read.
#include <cstdlib>
#include <string>

#include "base/krresource.h"
#include "base/krutil.h"
#include "fuzz/krfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = krFuzzWriteFile("game.karvel", data, size);
  krSetLogSink([](const char*) {});
  if (krSetResourcePrefix(path.c_str())) {
    krFuzzRequire(krResourceFromArchive(), "an archive that opens serves the game");
    for (const char* name : {"config", "main", "lib/init"}) {
      char* file = krResourcePath(name, ".lua");
      int length = -1;
      char* text = krReadTextResource(file, &length);
      krFuzzRequire(!text || length >= 0, "a read file has a size");
      free(text);
      delete[] file;
    }
  }
  krSetResourcePrefix("");
  krSetLogSink(nullptr);
  return 0;
}
