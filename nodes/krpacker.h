// Packing image boxes into one power-of-two atlas: a tree of free and used
// rectangles that grows, up to a limit, when an image no longer fits.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "formats/krimage.h"

// Every occupant takes a cell 2 pixels wider and higher than its box, so
// neighbours never bleed into each other when the atlas is filtered.
class KRImagePacker {
 public:
  KRImagePacker(int left, int bottom, int width, int height, int max_size);
  virtual ~KRImagePacker();
  KRImagePacker(const KRImagePacker&) = delete;
  KRImagePacker& operator=(const KRImagePacker&) = delete;

  int size() const;
  void get_images(std::vector<KRImageBuffer*>* images) const;
  // Forgets the occupants without destroying them; the rectangle stays.
  void clear();
  void delete_occupants();
  // Occupied nodes in pre-order: a node, its beside tree, its above tree.
  void visit_occupied(const std::function<void(const KRImagePacker&)>& visit) const;

  int left, bottom, width, height, max_size;
  KRImageBuffer* occupant = nullptr;  // not owned
  std::unique_ptr<KRImagePacker> above;
  std::unique_ptr<KRImagePacker> beside;
};

// Places a buffer in a root packer, repacking everything tallest first and
// growing the root when it must; false, with the root unchanged, when the
// buffer cannot fit within max_size.
bool krPackImage(KRImagePacker* packer, KRImageBuffer* buffer);
// Places a buffer where it fits without moving anything placed before and
// returns its node; null when there is no room.
KRImagePacker* krPackImageInPlace(KRImagePacker* packer, KRImageBuffer* buffer);
// By box height, smaller first.
int krCompareImageBuffers(const KRImageBuffer* a, const KRImageBuffer* b);
// The root's picture with every occupant pasted in place; null when it
// cannot be allocated.
KRImageBuffer* krCreateAtlasImage(const char* name, const KRImagePacker* packer);
