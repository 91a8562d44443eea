/*
 * Checks logging, aborting, directory creation and the data directory of a game. LogCapture
 * collects what a call logs, so a test can demand an exact line or silence. The data directory
 * cases run in EXPECT_EXIT children, which report through their exit code: 0 if the case held, 2
 * if not.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "base/krutil.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

TEST(Log, LongMessageIsCutToBufferSize) {
  LogCapture log;
  std::string message(200000, 'x');
  krLog("%s", message.c_str());
  // 102399 is 100 * 1024 - 1, a full buffer less its terminating zero. The rest of the 200000
  // characters is dropped, and the message stays one entry.
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_EQ(log.captured()[0].size(), 102399u);
}

TEST(Log, WritesOneLineToStandardError) {
  // No LogCapture is active here, so the line reaches the real standard error, with the newline
  // added by krLog.
  testing::internal::CaptureStderr();
  krLog("a %d b", 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "a 7 b\n");
}

TEST(Abort, LogsFileAndLineThenExitsWithOne) {
  EXPECT_EXIT(krAbortImpl("krthing.cpp", 42), testing::ExitedWithCode(1), "krthing.cpp:42: ABORTING");
}

TEST(MkDir, CreatesMissingDirectoryAndLeavesExistingPathAlone) {
  TempDir dir;
  std::string sub = dir.file("sub");
  EXPECT_TRUE(krMkDir(sub.c_str()));
  struct stat st;
  ASSERT_EQ(stat(sub.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  std::string file = dir.write("file", "x");
  LogCapture log;
  // An existing path counts as success even when it is a plain file, so true does not prove that a
  // directory is there.
  EXPECT_TRUE(krMkDir(file.c_str()));
  EXPECT_TRUE(log.captured().empty());
}

TEST(MkDir, FailureIsOneLogLine) {
  LogCapture log;
  EXPECT_FALSE(krMkDir("/nonexistent-parent/child"));
  EXPECT_EQ(log.captured(), std::vector<std::string>{"Error creating directory /nonexistent-parent/child: No such "
                                                     "file or directory. Nothing is saved there."});
}

// The data directory is computed once per process, so each case runs in a
// child process of its own.
class AppDataDir : public testing::Test {
 protected:
  TempDir home;
};

TEST_F(AppDataDir, IsCreatedUnderHomeAndFixedAtFirstUse) {
  // The second short name comes after the first call and must change nothing: both calls give
  // .mygame under HOME.
  EXPECT_EXIT(
      {
        setenv("HOME", home.path().c_str(), 1);
        krSetAppShortName("mygame");
        std::string first = krAppDataDir();
        krSetAppShortName("othergame");
        std::string second = krAppDataDir();
        struct stat st;
        // rwxrwx--- before the umask: never readable by others
        bool created = stat(first.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0007) == 0;
        exit(first == home.path() + "/.mygame" && second == first && created ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(AppDataDir, WithoutAPlaceToSaveItIsNullWithOneLine) {
  // A plain file used as HOME does exist, so this case gets past the missing home check and fails
  // only when the directory is created beneath it.
  std::string file = home.write("file", "x");
  struct Case {
    const char* home;
    const char* short_name;
    std::string message;
  } cases[] = {
      {"/tmp", nullptr, "kr_app_short_name not set. Nothing is saved."},
      {"/tmp", "", "kr_app_short_name not set. Nothing is saved."},
      {nullptr, "game", "Unable to find your home directory. Please set the HOME env var. Nothing is saved."},
      {"", "game", "Unable to find your home directory. Please set the HOME env var. Nothing is saved."},
      {"/no/such/home", "game", "Home directory '/no/such/home' does not exist. Nothing is saved."},
      {file.c_str(), "game", "Error creating directory " + file + "/.game: Not a directory. Nothing is saved there."},
  };
  for (const Case& c : cases) {
    // HOME and the short name change only in the child, so no case sees the settings of another.
    EXPECT_EXIT(
        {
          if (c.home) setenv("HOME", c.home, 1); else unsetenv("HOME");
          if (c.short_name) krSetAppShortName(c.short_name); else krClearAppShortName();
          LogCapture log;
          bool null = krAppDataDir() == nullptr;
          exit(null && log.captured() == std::vector<std::string>{c.message} ? 0 : 2);
        },
        testing::ExitedWithCode(0), "")
        << c.message;
  }
}
