/*
 * Fits image boxes into a rectangle by splitting it as they arrive, and draws the result as one
 * picture. Each placed box turns a free leaf into an occupied node with two new leaves, the strip
 * beside it and the space above. When no leaf is big enough, all the boxes are packed afresh into
 * a scratch tree that grows until they fit, and the root then adopts that tree. The picture is
 * drawn from the node positions, so a later repack can leave it out of date.
 */
#include "nodes/krpacker.h"

#include <algorithm>

// Gives two neighbours one pixel each for the ring bleed_edges paints: a box 10 wide at x 0 ends
// at 9 and the next starts at 12, leaving columns 10 and 11.
static const int kCellMargin = 2;

KRImagePacker::KRImagePacker(int left_, int bottom_, int width_, int height_, int max_size_)
    : left(left_), bottom(bottom_), width(width_), height(height_), max_size(max_size_) {}

KRImagePacker::~KRImagePacker() = default;

int KRImagePacker::size() const {
  int count = 0;
  visit_occupied([&count](const KRImagePacker&) { ++count; });
  return count;
}

void KRImagePacker::get_images(std::vector<KRImageBuffer*>* images) const {
  visit_occupied([images](const KRImagePacker& node) { images->push_back(node.occupant); });
}

void KRImagePacker::clear() {
  occupant = nullptr;
  above.reset();
  beside.reset();
}

void KRImagePacker::delete_occupants() {
  visit_occupied([](const KRImagePacker& node) { delete node.occupant; });
  clear();
}

void KRImagePacker::visit_occupied(const std::function<void(const KRImagePacker&)>& visit) const {
  // place_image sets the occupant and both children together and clear drops them together, so an
  // occupied node's children need no null check.
  if (!occupant) return;
  visit(*this);
  beside->visit_occupied(visit);
  above->visit_occupied(visit);
}

// Prefers the rest of the current row, then the space above it.
static KRImagePacker* place_image(KRImagePacker* node, KRImageBuffer* buffer) {
  while (node->occupant) {
    if (KRImagePacker* placed = place_image(node->beside.get(), buffer)) return placed;
    node = node->above.get();
  }
  int w2 = buffer->bb_width() + kCellMargin, h2 = buffer->bb_height() + kCellMargin;
  // The margin counts at the outer edges too: a box 64 wide needs a node at least 66 wide.
  if (w2 > node->width || h2 > node->height) return nullptr;
  node->occupant = buffer;
  // In an empty 64 by 64 root at the origin, a 30 by 20 box takes a 32 by 22 cell, leaving 64 by
  // 42 above from y 22 and 32 by 22 beside from x 32.
  node->above.reset(new KRImagePacker(node->left, node->bottom + h2, node->width,
                                      node->height - h2, node->max_size));
  node->beside.reset(
      new KRImagePacker(node->left + w2, node->bottom, node->width - w2, h2, node->max_size));
  return node;
}

KRImagePacker* krPackImageInPlace(KRImagePacker* packer, KRImageBuffer* buffer) { return place_image(packer, buffer); }

int krCompareImageBuffers(const KRImageBuffer* a, const KRImageBuffer* b) {
  return a->bb_height() < b->bb_height() ? -1 : a->bb_height() > b->bb_height() ? 1 : 0;
}

static bool pack_all(KRImagePacker* root, const std::vector<KRImageBuffer*>& tallest_last) {
  for (auto it = tallest_last.rbegin(); it != tallest_last.rend(); ++it) {
    if (!place_image(root, *it)) return false;
  }
  return true;
}

bool krPackImage(KRImagePacker* packer, KRImageBuffer* buffer) {
  if (place_image(packer, buffer)) return true;
  std::vector<KRImageBuffer*> images;
  packer->get_images(&images);
  images.push_back(buffer);
  std::stable_sort(images.begin(), images.end(), [](const KRImageBuffer* a, const KRImageBuffer* b) {
    return krCompareImageBuffers(a, b) < 0;
  });
  KRImagePacker scratch(packer->left, packer->bottom, packer->width, packer->height,
                        packer->max_size);
  while (!pack_all(&scratch, images)) {
    // A failed attempt leaves a partly filled tree, which must go before the next size is tried.
    scratch.clear();
    // Sides alternate so the atlas stays square or twice as wide as high.
    if (scratch.width <= scratch.height) {
      scratch.width *= 2;
      if (scratch.width > scratch.max_size) return false;
    } else {
      scratch.height = scratch.width;
      if (scratch.height > scratch.max_size) return false;
    }
  }
  // The scratch tree covers the same origin, so it becomes the packer's own.
  packer->width = scratch.width;
  packer->height = scratch.height;
  packer->occupant = scratch.occupant;
  // The old children are destroyed here, so node pointers below the root from earlier placements
  // become invalid.
  packer->above = std::move(scratch.above);
  packer->beside = std::move(scratch.beside);
  return true;
}

// Linear filtering at a picture's edge also samples the margin around it;
// transparent black there darkens every edge. The margin ring takes the
// edge's colour at zero alpha instead, which on its own shows nothing.
static void bleed_edges(KRImageBuffer* atlas, const KRImagePacker& node) {
  int stride = atlas->bb_width(), rows = atlas->bb_height();
  uint32_t* pixels = atlas->bb_pixels.get();
  int left = node.left, bottom = node.bottom;
  int right = left + node.occupant->bb_width() - 1, top = bottom + node.occupant->bb_height() - 1;
  auto bleed = [&](int from_x, int from_y, int to_x, int to_y) {
    // A box at the atlas origin has part of its ring at -1, outside the picture.
    if (to_x < 0 || to_y < 0 || to_x >= stride || to_y >= rows) return;
    uint32_t& target = pixels[to_y * stride + to_x];
    if (!krPixelVisible(target)) target = pixels[from_y * stride + from_x] & 0x00FFFFFFu;
  };
  for (int y = bottom; y <= top; ++y) {
    bleed(left, y, left - 1, y);
    bleed(right, y, right + 1, y);
  }
  // Running one pixel past both sides fills the ring's corners, which clamp to the nearest corner
  // pixel.
  for (int x = left - 1; x <= right + 1; ++x) {
    int from_x = std::clamp(x, left, right);
    bleed(from_x, bottom, x, bottom - 1);
    bleed(from_x, top, x, top + 1);
  }
}

KRImageBuffer* krCreateAtlasImage(const char* name, const KRImagePacker* packer) {
  KRImageBuffer* atlas = krCreateEmptyImageBuffer(name, packer->width, packer->height);
  if (!atlas) return nullptr;
  packer->visit_occupied([atlas](const KRImagePacker& node) {
    krPasteImage(node.occupant, atlas, node.left, node.bottom);
  });
  packer->visit_occupied([atlas](const KRImagePacker& node) { bleed_edges(atlas, node); });
  return atlas;
}
