// The karvel command line: its options, the usage text made from them, and
// the check that the game directory holds a game.
#pragma once

#include <string>

struct KRCommandLine {
  const char* dir = "data";
  bool fullscreen = false;
  // The game side of the development link; off unless asked for, and then
  // on loopback unless an address is given.
  bool link = false;
  std::string link_address;
  int link_port;
  // karvel --record FILE or --replay FILE; at most one of them.
  std::string record, replay;
  int digest_every = 1;  // steps between a recording's digests
  bool replay_real_time = true;
  // The profiler overlay from the start (F3 toggles it).
  bool stats = false;
  // karvel --test: runs the game's tests instead of the game.
  bool test = false;
  // Set by an option that answers instead of running a game (--help,
  // --version, --api, --pack, --bundle): does its work and returns the exit
  // status.
  int (*answer)(const KRCommandLine& line) = nullptr;
  // The game --pack or --bundle works on, and where it writes (-o).
  std::string tool_game;
  std::string output;
  bool output_required = false;
  // The first mistake on the command line, in one line, or empty.
  std::string error;

  KRCommandLine();
};

// "-fullscreen" may come before or after the game directory; at most one
// directory may be given.
KRCommandLine krParseCommandLine(int argc, char** argv);

// How to call karvel: the options, the keys the host handles and where the
// saved state goes.
std::string krUsage();

// Empty when dir holds a game (its config.lua), otherwise the line that
// says why not.
std::string krGameDirectoryProblem(const char* dir);

// Raises a design shorter than 640 pixels to 640, keeping its shape.
void krWindowSizeForDesign(float design_width, float design_height, int* width, int* height);
