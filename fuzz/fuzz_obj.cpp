// Wavefront OBJ models as kr.LoadModels reads them.
#include "formats/krwavefront.h"
#include "fuzz/krfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KRWavefrontModel model;
  krParseWavefront("input.obj", reinterpret_cast<const char*>(data), size, &model);
  return 0;
}
