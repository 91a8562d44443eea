#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/krresource.h"
#include "formats/krimage.h"
#include "gfx/krgraphics.h"
#include "nodes/krloadimages.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

// Runs with the resource prefix on a directory holding exactly these files.
class VariantDir {
 public:
  explicit VariantDir(const std::vector<std::string>& files) {
    for (const std::string& f : files) dir_.write(f, "");
    krSetResourcePrefix(dir_.path().c_str());
  }
  ~VariantDir() { krSetResourcePrefix(""); }
  std::string pick(const char* name, int sw, int sh, float dw, float dh) const {
    char* path = krImagePathForScreen(name, sw, sh, dw, dh);
    std::string result = path;
    delete[] path;
    return result.substr(dir_.path().size() + 1);
  }

 private:
  TempDir dir_;
};

const std::vector<std::string> kAllVariants = {"a_8x.png", "a_4x.png", "a_2x.png",  "a.png",
                                               "a_1x.png", "a_05x.png", "a_025x.png"};

}  // namespace

TEST(ImageVariants, PreferredDensityFollowsTheScreenFactorStrictly) {
  VariantDir dir(kAllVariants);
  struct Case {
    int screen;  // a square screen over a 100 x 100 (or 1000 x 1000) design
    float design;
    const char* expected;
  } cases[] = {
      {441, 100, "a_8x.png"}, {440, 100, "a_4x.png"}, {221, 100, "a_4x.png"},
      {220, 100, "a_2x.png"}, {111, 100, "a_2x.png"}, {110, 100, "a.png"},
      {56, 100, "a.png"},     {55, 100, "a_05x.png"}, {276, 1000, "a_05x.png"},
      {275, 1000, "a_025x.png"}, {1, 1000, "a_025x.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dir.pick("a", c.screen, c.screen, c.design, c.design), c.expected)
        << c.screen << " over " << c.design;
  }
}

TEST(ImageVariants, FactorIsTheSmallerScreenToDesignRatio) {
  VariantDir dir({"a.png", "a_2x.png", "a_4x.png"});
  // 1280 x 720 over 640 x 480: min(2, 1.5) = 1.5.
  EXPECT_EQ(dir.pick("a", 1280, 720, 640, 480), "a_2x.png");
  // Taller than the design: 480 x 1280 over 640 x 480 gives min(0.75, 2.67).
  EXPECT_EQ(dir.pick("a", 480, 1280, 640, 480), "a.png");
  // Exactly 1.1 is not above 1.1.
  EXPECT_EQ(dir.pick("a", 1056, 704, 960, 640), "a.png");
}

TEST(ImageVariants, SearchOrderAroundThePreferredDensity) {
  struct Case {
    std::vector<std::string> files;
    int screen;  // over a 100 x 100 design
    const char* expected;
  } cases[] = {
      {{"a.png"}, 150, "a.png"},                        // bare name right after "_2x"
      {{"a_1x.png", "a_05x.png"}, 150, "a_1x.png"},     // "_1x" after the bare name
      {{"a_4x.png", "a_025x.png"}, 150, "a_025x.png"},  // lower densities before higher
      {{"a_4x.png", "a_8x.png"}, 150, "a_4x.png"},      // then upward
      {{"a_05x.png"}, 300, "a_05x.png"},                // tree_05x with f = 3
      {{"a_1x.png", "a_2x.png"}, 40, "a_1x.png"},       // at 0.5, "_1x" before "_2x"
      {{"a.png", "a_1x.png"}, 20, "a.png"},             // at 0.25, bare before "_1x"
      {{"a_2x.png_"}, 150, "a_2x.png_"},                // the second extension
      {{"a_2x.png_", "a_2x.png"}, 150, "a_2x.png"},     // ".png" before ".png_"
      {{"a.png", "a_2x.png_"}, 150, "a_2x.png_"},       // a suffix beats an extension
  };
  for (const Case& c : cases) {
    VariantDir dir(c.files);
    EXPECT_EQ(dir.pick("a", c.screen, c.screen, 100, 100), c.expected) << c.expected;
  }
}

TEST(ImageVariants, NoFileWarnsAndNamesThePlainPng) {
  VariantDir dir({"b.png"});
  LogCapture log;
  EXPECT_EQ(dir.pick("sub/a", 100, 100, 100, 100), "sub/a.png");
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_EQ(log.captured()[0], "WARNING: no suitable images found for sub/a");
}

TEST(ImageVariants, FindImageFileTriesBothExtensions) {
  VariantDir dir({"s_4x.png_"});
  EXPECT_EQ(krFindImageFile("s", "_2x"), nullptr);
  char* path = krFindImageFile("s", "_4x");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path).substr(std::string(path).size() - 10), "/s_4x.png_");
  delete[] path;
}

TEST(ImageVariants, ImagePathUsesTheScreenAndDesignSizes) {
  VariantDir dir({"a.png", "a_2x.png"});
  int sw, sh;
  float dw, dh;
  krGetScreenSize(&sw, &sh);
  krGetDesignScreenSize(&dw, &dh);
  for (auto c : {std::pair<int, const char*>{1920, "a_2x.png"}, {960, "a.png"}}) {
    krSetScreenSize(c.first, c.first * 2 / 3);
    krSetDesignScreenSize(960, 640);
    char* path = krImagePath("a");
    EXPECT_EQ(std::string(path).substr(std::string(path).rfind('/') + 1), c.second);
    delete[] path;
  }
  krSetScreenSize(sw, sh);
  krSetDesignScreenSize(dw, dh);
}
