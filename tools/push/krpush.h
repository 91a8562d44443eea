// karvel-push: the tool side of the development link, keeping a game that
// runs with karvel --link in step with a game directory.
#pragma once

#include <string>

struct KRPushSettings {
  std::string dir;
  // The local address announcements are heard on.
  std::string address = "127.0.0.1";
  int port;
  // Push everything, restart the game and exit, instead of watching.
  bool once = false;

  KRPushSettings();
};

// Runs until the user quits, or with once until the game has taken every
// file and restarted; returns the exit status (0 when that worked).
int krPush(const KRPushSettings& settings);
