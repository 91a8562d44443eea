#include "formats/krimage.h"

#include <cstring>
#include <new>

#include "base/krutil.h"

KRImageBuffer::KRImageBuffer(const char* buffer_name) : name(buffer_name) {}

KRImageBuffer::~KRImageBuffer() = default;

bool KRImageBuffer::allocate_pixels() {
  bb_pixels.reset(new (std::nothrow) uint32_t[num_bb_pixels()]());
  return bb_pixels != nullptr;
}

void krPasteImage(const KRImageBuffer* source, KRImageBuffer* destination, int x, int y) {
  int columns = source->bb_width();
  if (x + columns > destination->bb_width()) {
    krLog("%s too wide to be pasted into %s at x = %d", source->name.c_str(),
          destination->name.c_str(), x);
    return;
  }
  if (y + source->bb_height() > destination->bb_height()) {
    krLog("%s too high to be pasted into %s at y = %d", source->name.c_str(),
          destination->name.c_str(), y);
    return;
  }
  int stride = destination->bb_width();
  for (int r = 0; r < source->bb_height(); ++r) {
    memcpy(&destination->bb_pixels[(y + r) * stride + x], &source->bb_pixels[r * columns],
           columns * sizeof(uint32_t));
  }
}

KRImageBuffer* krCreateEmptyImageBuffer(const char* name, int width, int height) {
  KRImageBuffer* buffer = new KRImageBuffer(name);
  buffer->width = width;
  buffer->height = height;
  buffer->bb_right = width - 1;
  buffer->bb_top = height - 1;
  if (!buffer->allocate_pixels()) {
    krLog("Error: not enough memory for a %dx%d image %s", width, height, name);
    delete buffer;
    return nullptr;
  }
  return buffer;
}
