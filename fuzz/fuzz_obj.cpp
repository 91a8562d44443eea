// Wavefront OBJ models as kr.LoadModels reads them.
#include "fuzz/krfuzz.h"
#include "render/krwavefront.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KRMesh mesh;
  krParseWavefrontMesh("input.obj", reinterpret_cast<const char*>(data), size, &mesh);
  return 0;
}
