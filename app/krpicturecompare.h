// A frame against a stored picture, for the game tests' t:compare_image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixels as 0xAARRGGBB words, rows from the bottom.
struct KRPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// Compares the picture with the PNG folder/name: it matches when every
// channel of every pixel is within tolerance, but for at most max_pixels
// pixels. Returns "" on a match (and removes what an earlier failure left).
// Otherwise writes the picture as <stem>.actual.png and, when the sizes
// agree, <stem>.diff.png (differing pixels red on a dimmed grey copy) beside
// the PNG, and returns one line saying what differs and where they are.
std::string krCompareWithPicture(const KRPicture& actual, const std::string& folder, const std::string& name,
                                 int tolerance, int max_pixels);
