#include "runtime/krscreenshot.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/kroutside.h"
#include "base/krutil.h"
#include "binding/krfunctions.h"
#include "formats/krimage.h"
#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "persist/krreplace.h"
#include "persist/krsavefiles.h"

// The files kr.SaveScreenshot asked for, written at the end of the frame,
// when the frame is whole.
static struct {
  std::vector<std::string> pending;
} SHOTS;

// Pushes the path the screenshot will have, or nil and why there is none.
static int ask_for(lua_State* L, const char* name) {
  std::string path = krSaveFilePath(name);
  if (path.empty()) {
    lua_pushnil(L);
    lua_pushfstring(L, "No save directory, so no save file %s", name);
    return 2;
  }
  SHOTS.pending.push_back(path);
  lua_pushstring(L, path.c_str());
  return 1;
}

KR_FUNCTION(SaveScreenshot) {
  const char* name = luaL_checkstring(L, 1);
  if (const char* problem = krSaveFileNameProblem(name)) {
    return luaL_error(L, "Not a save file name: '%s' %s", name, problem);
  }
  return ask_for(L, name);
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

static void write_screenshot(const std::string& path, const std::string& png) {
  // A replay leaves the player's save directory as it is.
  if (krOutsideReplaying()) return;
  const KRBytes pieces[] = {{png.data(), png.size()}};
  int error = 0;
  if (krReplaceFile(path.c_str(), pieces, 1, &error) != KRReplaceResult::kReplaced) {
    krLog("Error writing the screenshot %s: %s", path.c_str(), strerror(error));
  }
}

void krTakeScreenshots() {
  if (SHOTS.pending.empty()) return;
  std::vector<std::string> paths;
  paths.swap(SHOTS.pending);
  std::unique_ptr<KRImageBuffer> frame = read_frame();
  std::string png;
  if (!frame) {
    krLog("Error: no screenshot taken: not enough memory for the frame");
    return;
  }
  if (!krEncodeImage(paths[0].c_str(), frame.get(), &png)) return;
  for (const std::string& path : paths) write_screenshot(path, png);
}

// Asked for by a game that has gone.
void krResetScreenshotRunState() { SHOTS.pending.clear(); }
