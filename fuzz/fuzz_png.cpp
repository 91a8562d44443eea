// PNG files as kr.LoadImages reads them, "KRBB" chunk included, and the
// font cutting that runs on a decoded font image.
#include "formats/krimage.h"
#include "formats/krtext.h"
#include "fuzz/krfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = krFuzzWriteFile("input.png", data, size);
  KRImageBuffer* buffer = krReadImage(path.c_str(), "fuzz");
  if (buffer) {
    krFuzzRequire(buffer->bb_left >= 0 && buffer->bb_right < buffer->width && buffer->bb_bottom >= 0 &&
                      buffer->bb_top < buffer->height && buffer->num_bb_pixels() > 0,
                  "a decoded box lies inside its picture");
    krImageBufferToGlyphs(buffer, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "fuzz input");
  }
  delete buffer;
  return 0;
}
