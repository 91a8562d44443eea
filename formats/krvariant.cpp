// Resolution variants: one image name may exist at several pixel densities;
// the one nearest the screen's density wins, preferring the sharper side
// only when nothing at or below the preferred density exists.
#include <cstdio>
#include <cstring>

#include "base/krresource.h"
#include "base/krutil.h"
#include "formats/krimage.h"

namespace {

struct Density {
  float threshold;  // the screen factor above which this density is preferred
  const char* const* order;
};

// Each order starts at its preferred density, goes down through the lower ones, then up through
// the higher ones; nullptr ends it. The empty suffix is the unmarked name.
const char* const kOrder8[] = {"_8x", "_4x", "_2x", "", "_1x", "_05x", "_025x", nullptr};
const char* const kOrder4[] = {"_4x", "_2x", "", "_1x", "_05x", "_025x", "_8x", nullptr};
const char* const kOrder2[] = {"_2x", "", "_1x", "_05x", "_025x", "_4x", "_8x", nullptr};
const char* const kOrder1[] = {"", "_1x", "_05x", "_025x", "_2x", "_4x", "_8x", nullptr};
const char* const kOrder05[] = {"_05x", "_025x", "", "_1x", "_2x", "_4x", "_8x", nullptr};
const char* const kOrder025[] = {"_025x", "_05x", "", "_1x", "_2x", "_4x", "_8x", nullptr};

// Must stay in descending order, because the first threshold below the factor wins.
const Density kDensities[] = {
    {4.4f, kOrder8}, {2.2f, kOrder4}, {1.1f, kOrder2}, {0.55f, kOrder1}, {0.275f, kOrder05},
};

struct Marker {
  const char* text;
  float scaling;
};

// The closing dot ties a marker to the end of a name part, so "map_2xl.png" does not count as 2x.
const Marker kMarkers[] = {{"_025x.", 0.25f}, {"_05x.", 0.5f}, {"_1x.", 1},
                           {"_2x.", 2},       {"_4x.", 4},     {"_8x.", 8}};

}  // namespace

// Returns the first existing path, which the caller must release with delete[], or nullptr.
char* krFindImageFile(const char* name, const char* suffix) {
  for (const char* extension : {".png", ".png_"}) {
    char text[20];
    snprintf(text, sizeof text, "%s%s", suffix, extension);
    char* path = krResourcePath(name, text);
    if (krResourceExists(path)) return path;
    delete[] path;
  }
  return nullptr;
}

char* krImagePathForScreen(const char* name, int screen_width, int screen_height,
                           float design_width, float design_height) {
  float sw = static_cast<float>(screen_width), sh = static_cast<float>(screen_height);
  // The smaller of the two ratios, at which the whole design fits the screen. A 1920x1080 screen
  // with a 1024x768 design gives 1080/768, about 1.41, which selects kOrder2.
  float f = sw / sh > design_width / design_height ? sh / design_height : sw / design_width;
  // Stays in force for factors of 0.275 or less, which pass no threshold.
  const char* const* order = kOrder025;
  for (const Density& density : kDensities) {
    if (f > density.threshold) {
      order = density.order;
      break;
    }
  }
  for (const char* const* suffix = order; *suffix; ++suffix) {
    if (char* path = krFindImageFile(name, *suffix)) return path;
  }
  krLog("WARNING: no suitable images found for %s", name);
  // Every order includes the unmarked name, so this file was already looked for and not found; the
  // caller still gets a path to report or try.
  return krResourcePath(name, ".png");
}

float krScalingFromPath(const char* path) {
  for (const Marker& marker : kMarkers) {
    if (strstr(path, marker.text)) return marker.scaling;
  }
  // An unmarked name counts as density 1, matching its place beside "_1x" in the orders.
  return 1;
}
