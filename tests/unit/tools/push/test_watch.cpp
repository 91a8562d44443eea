// What karvel-push sees of a game directory: the files that change, without
// the editors' temporary and backup files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "support/temp_dir.h"
#include "tools/push/krwatch.h"

using testing::ElementsAre;
using testing::IsEmpty;

TEST(DirectoryWatch, WrittenAndMovedInFilesOnceEach) {
  TempDir dir;
  KRDirectoryWatch watch(dir.path());
  ASSERT_EQ(watch.error(), "");
  EXPECT_THAT(watch.changes(), IsEmpty());

  dir.write("main.lua", "one");
  // Two writes to one file before the next changes() call must come out as a single entry.
  dir.write("main.lua", "two");
  dir.write("main.lua~", "backup");
  dir.write(".ship.png.swp", "png");
  // An editor that saves through a temporary file touches the final name only by this rename, so
  // ship.png must be reported though nothing wrote to it directly.
  ASSERT_EQ(rename(dir.file(".ship.png.swp").c_str(), dir.file("ship.png").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("art").c_str(), 0755), 0);
  // Neither the new subdirectory nor a file inside it may appear in the list.
  dir.write("art/inside.png", "not directly in the directory");
  EXPECT_THAT(watch.changes(), ElementsAre("main.lua", "ship.png"));
  // The call above used up the pending names.
  EXPECT_THAT(watch.changes(), IsEmpty());
}

TEST(DirectoryWatch, AMissingDirectorySaysWhy) {
  KRDirectoryWatch watch("/no/such/dir");
  EXPECT_EQ(watch.error(), "cannot watch /no/such/dir: No such file or directory");
}
