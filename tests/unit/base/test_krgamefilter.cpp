// The files of a game directory that are not the game's: what karvel-push
// never pushes and karvel --pack never packs.
#include <gtest/gtest.h>

#include "base/krgamefilter.h"

TEST(IgnoredGameFile, EditorFilesButNotTheGamesOwn) {
  const struct {
    const char* name;
    bool ignored;
  } cases[] = {
      {"main.lua", false},        {"ship.png", false},          {"click.wav", false},
      {"theme.ogg", false},       {"ship.obj", false},          {"level2.lua", false},
      {"main.lua~", true},        {".main.lua.swp", true},      {".main.lua.swx", true},
      {"#main.lua#", true},       {".#main.lua", true},         {"4913", true},
      {"main.lua___jb_tmp___", true}, {".main.lua.sync", true}, {".goutputstream-ABC123", true},
      {"notes.tmp", true},        {"main.lua.bak", true},       {"main.lua.orig", true},
      {"#", false},               {"a#", false},
  };
  for (const auto& c : cases) EXPECT_EQ(krIgnoredGameFile(c.name), c.ignored) << c.name;
}
