#include "runtime/krscreenshot.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/krutil.h"
#include "binding/krfunctions.h"
#include "formats/krimage.h"
#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "persist/krreplace.h"
#include "persist/krsavefiles.h"

// Names asked for by kr.SaveScreenshot, written at the end of the frame,
// when the frame is whole.
static struct {
  std::vector<std::string> pending;
} SHOTS;

static void ask_for(const char* name) { SHOTS.pending.push_back(name); }

KR_FUNCTION(SaveScreenshot) {
  const char* name = luaL_checkstring(L, 1);
  if (const char* problem = krSaveFileNameProblem(name)) {
    return luaL_error(L, "Not a save file name: '%s' %s", name, problem);
  }
  ask_for(name);
  return 0;
}

// The window's pixels as an opaque picture, rows from the bottom.
static std::unique_ptr<KRImageBuffer> read_frame() {
  int width = 0, height = 0;
  krGetScreenSize(&width, &height);
  if (width <= 0 || height <= 0) return nullptr;
  std::unique_ptr<KRImageBuffer> frame(krCreateEmptyImageBuffer("screenshot", width, height));
  if (!frame) return nullptr;
  std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
  krReadPixels(0, 0, width, height, rgba.data());
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    const unsigned char* p = &rgba[i * 4];
    frame->bb_pixels[i] = 0xff000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  return frame;
}

static void write_screenshot(const std::string& name, const std::string& png) {
  std::string path = krSaveFilePath(name.c_str());
  if (path.empty()) {
    krLog("Error: no save directory, so the screenshot %s is not written", name.c_str());
    return;
  }
  const KRBytes pieces[] = {{png.data(), png.size()}};
  int error = 0;
  if (krReplaceFile(path.c_str(), pieces, 1, &error) != KRReplaceResult::kReplaced) {
    krLog("Error writing the screenshot %s: %s", path.c_str(), strerror(error));
  }
}

void krTakeScreenshots() {
  if (SHOTS.pending.empty()) return;
  std::vector<std::string> names;
  names.swap(SHOTS.pending);
  std::unique_ptr<KRImageBuffer> frame = read_frame();
  std::string png;
  if (!frame) {
    krLog("Error: no screenshot taken: not enough memory for the frame");
    return;
  }
  if (!krEncodeImage(names[0].c_str(), frame.get(), &png)) return;
  for (const std::string& name : names) write_screenshot(name, png);
}
