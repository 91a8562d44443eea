/*
 * Turns program arguments into start-up settings and a design size into whole window pixels.
 */
#include "host/krcommandline.h"

#include <cstring>

KRCommandLine krParseCommandLine(int argc, char** argv) {
  KRCommandLine line;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-fullscreen") == 0) {
      line.fullscreen = true;
    } else if (strcmp(argv[i], "--api") == 0) {
      line.api = true;
    } else {
      line.dir = argv[i];
    }
  }
  return line;
}

void krWindowSizeForDesign(float w, float h, int* width, int* height) {
  if (h < 640) {
    // Width goes first, while h is still the old height: 480x320 becomes 960x640.
    w = w / h * 640;
    h = 640;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
}
