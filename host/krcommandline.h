// The host's command line and the window shape it derives from the design.
#pragma once

struct KRCommandLine {
  const char* dir = "data";
  bool fullscreen = false;
  bool api = false;  // print the engine's description and exit
};

// "-fullscreen" requests full-screen mode, "--api" the engine's description;
// any other argument names the game directory, the last one winning.
KRCommandLine krParseCommandLine(int argc, char** argv);

// Raises a design shorter than 640 pixels to 640, keeping its shape.
void krWindowSizeForDesign(float design_width, float design_height, int* width, int* height);
