/*
 * Checks a rendered frame against a stored PNG and leaves pictures behind when the two part.
 * krCompareWithPicture() first settles the cases of no file, an unreadable file and another size,
 * and only then lets difference() walk the pixels, count those beyond the tolerance and paint the
 * diff. The returned string is the whole verdict: empty is a match, anything else is the message.
 */
#include "app/krpicturecompare.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "formats/krimage.h"

// The bitmap covers only the rectangle between the inclusive bb_ edges; a pixel outside it counts
// as 0, fully transparent. With bb_left 2, bb_bottom 1 and a bb_width() of 5, pixel (4, 3) is word
// (3 - 1) * 5 + (4 - 2) = 12.
static uint32_t pixel_of(const KRImageBuffer& image, int x, int y) {
  if (x < image.bb_left || x > image.bb_right || y < image.bb_bottom || y > image.bb_top) return 0;
  return image.bb_pixels[(y - image.bb_bottom) * image.bb_width() + (x - image.bb_left)];
}

// The largest gap among the four bytes, alpha included: 0xff102030 against 0xff10252e gives 0, 0,
// 5 and 2, so 5. The casts come before the subtraction because unsigned values would wrap below
// zero.
static int channel_difference(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
  }
  return most;
}

static void write_picture(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
  std::unique_ptr<KRImageBuffer> image(krCreateEmptyImageBuffer(path.c_str(), width, height));
  if (!image) return;
  std::copy(pixels.begin(), pixels.end(), image->bb_pixels.get());
  krWriteImage(path.c_str(), image.get());
}

// Differing pixels red; the rest a dimmed grey of the actual picture.
static std::vector<uint32_t> difference(const KRPicture& actual, const KRImageBuffer& expected, int tolerance,
                                        int* count) {
  std::vector<uint32_t> diff(actual.pixels.size());
  *count = 0;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      size_t i = static_cast<size_t>(y) * actual.width + x;
      uint32_t a = actual.pixels[i];
      if (channel_difference(a, pixel_of(expected, x, y)) > tolerance) {
        diff[i] = 0xffff0000u;
        ++*count;
      } else {
        // Black becomes 64 and white 64 + 765 / 6 = 191, so the copy stays mid-grey and the red
        // stands out on it.
        uint32_t grey = 64 + (((a >> 16) & 0xff) + ((a >> 8) & 0xff) + (a & 0xff)) / 6;
        diff[i] = 0xff000000u | grey << 16 | grey << 8 | grey;
      }
    }
  }
  return diff;
}

std::string krCompareWithPicture(const KRPicture& actual, const std::string& folder, const std::string& name,
                                 int tolerance, int max_pixels) {
  std::string path = folder + "/" + name;
  size_t dot = name.rfind('.');
  // Only the last dot counts: "a.b.png" has the stem "a.b".
  std::string stem = folder + "/" + (dot == std::string::npos ? name : name.substr(0, dot));
  std::string actual_path = stem + ".actual.png", diff_path = stem + ".diff.png";
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    write_picture(actual_path, actual.width, actual.height, actual.pixels);
    return "there is no " + path + " yet; the frame is in " + actual_path +
           ": look at it, and rename it to " + name + " if it is right";
  }
  std::unique_ptr<KRImageBuffer> expected(krReadImage(path.c_str(), name.c_str()));
  if (!expected) return path + " cannot be read as a PNG picture";
  if (expected->width != actual.width || expected->height != actual.height) {
    write_picture(actual_path, actual.width, actual.height, actual.pixels);
    return "the frame is " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", " + path +
           " is " + std::to_string(expected->width) + "x" + std::to_string(expected->height) + "; see " +
           actual_path;
  }
  int count;
  std::vector<uint32_t> diff = difference(actual, *expected, tolerance, &count);
  if (count <= max_pixels) {
    remove(actual_path.c_str());
    remove(diff_path.c_str());
    return "";
  }
  write_picture(actual_path, actual.width, actual.height, actual.pixels);
  write_picture(diff_path, actual.width, actual.height, diff);
  return "the frame differs from " + path + " in " + std::to_string(count) + " of " +
         std::to_string(actual.pixels.size()) + " pixels (tolerance " + std::to_string(tolerance) + "); see " +
         actual_path + " and " + diff_path;
}
