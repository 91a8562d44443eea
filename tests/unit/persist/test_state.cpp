/*
 * Tests how kr.state and keyed saves reach the data directory and come back, including damaged
 * files, failed writes and leftover temporaries. Scripts save with kr.SaveState, while krSaveState
 * is the automatic route, working on the Lua state registered through krSetSavedStateScript; the
 * two differ in how they treat nil and errors. Cases run their body in a forked child whose HOME
 * is the fixture's temporary directory, so the parent learns only the exit code and the output.
 * Files stay on disk between the children of one test, and several tests rely on that.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/krutil.h"
#include "persist/krfilestore.h"
#include "persist/krpickle.h"
#include "persist/krstate.h"
#include "persist/krstore.h"
#include "support/log_capture.h"
#include "support/lua_state.h"
#include "support/temp_dir.h"

// A missing file reads as an empty string, the same as an empty one, so tests that care about the
// difference ask krFileExists.
static std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

static std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type keeps c >> 4 between 0 and 15; a signed byte such as 0xff would give a
  // negative index.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Entries but the hidden ones, as the shell's "*" counts them.
static int count_files(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  if (!dir) return 0;
  // Skipping names that begin with a dot also leaves out "." and "..".
  int count = 0;
  while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}

static bool has_line(const LogCapture& log, const std::string& text) {
  for (const std::string& line : log.captured()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// "level = 3": a 22-byte pickle after its 4-byte length.
static const char kLevel3Hex[] = "16000000" "04" "0306000000" "6c6576656c00" "01" "0000000000000840" "00";

// The data directory is fixed at its first use in a process, so every case
// runs in a child process with its own home directory.
class SavedState : public testing::Test {
 protected:
  TempDir home;
  // The directory name is the short name that in_child sets, with a dot in front. The two must be
  // changed together.
  std::string data_dir() const { return home.path() + "/.statetest"; }
  std::string state_file() const { return data_dir() + "/krstate"; }
  void write_state_file(const std::string& bytes) const {
    // The result is ignored because the directory may exist from an earlier call. The unnamed
    // stream below is closed at the end of its statement, so the bytes are on file before a child
    // starts.
    mkdir(data_dir().c_str(), 0770);
    std::ofstream(state_file(), std::ios::binary) << bytes;
  }

  template <class Body>
  void in_child(Body body) {
    // A failure recorded in the child is unknown to the parent, so it is turned into exit code 1.
    // An ASSERT only returns from the body and ends up here too. Leaving through exit also means
    // that the child does not destroy its copy of the fixture.
    EXPECT_EXIT(
        {
          setenv("HOME", home.path().c_str(), 1);
          krSetAppShortName("statetest");
          body();
          exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
  }

  template <class Body>
  void expect_abort(Body body, const std::string& message) {
    // There is no exit after the body on purpose: if it returns, the death test fails. The message
    // is used as a regular expression.
    EXPECT_EXIT(
        {
          setenv("HOME", home.path().c_str(), 1);
          krSetAppShortName("statetest");
          body();
        },
        testing::ExitedWithCode(1), message + "\n.*ABORTING");
  }
};

TEST_F(SavedState, FirstRunRestoresAnEmptyTableAndSavesLevelThree) {
  in_child([&] {
    {
      // The inner block destroys this Lua state before the next one is created, so the level read
      // at the end can only come from the file.
      LuaState script;
      EXPECT_EQ(script.run("kr.RestoreState() assert(next(kr.state) == nil) kr.state.level = 3 kr.SaveState()"), "");
      // The 22 bytes after the header are the table tag (1), the key "level" with tag, length and
      // terminator (1 + 4 + 6), the number 3.0 with its tag (1 + 8) and the closing 0 (1). 22 is
      // 0x16, stored low byte first.
      EXPECT_EQ(hex(read_file(state_file())), kLevel3Hex);
      // A count of one shows that no temporary file is left behind.
      EXPECT_EQ(count_files(data_dir()), 1);
    }
    LuaState next_run;
    EXPECT_EQ(next_run.eval("(function() kr.RestoreState() return kr.state.level end)()"), "3");
  });
}

TEST_F(SavedState, SaveStateStoresNilAndRestoringNilGivesAnEmptyTable) {
  in_child([&] {
    LuaState script;
    EXPECT_EQ(script.run("kr.SaveState()"), "");
    // kr.state was never set, so the pickle is the single nil tag 00 behind a length of 1.
    // Restoring turns that nil into an empty table, so scripts can index kr.state without a check.
    EXPECT_EQ(hex(read_file(state_file())), "0100000000");
    EXPECT_EQ(script.eval("(function() kr.RestoreState() return type(kr.state) .. tostring(next(kr.state)) end)()"),
              "tablenil");
  });
}

TEST_F(SavedState, NonTableStateComesBackAsItWas) {
  in_child([&] {
    LuaState script;
    // Only nil is replaced by a table; a string must come back as a string.
    EXPECT_EQ(script.run("kr.state = 'just text' kr.SaveState() kr.state = nil kr.RestoreState()"), "");
    EXPECT_EQ(script.eval("kr.state"), "just text");
  });
}

TEST_F(SavedState, ExtraBytesAfterTheStatedLengthAreIgnored) {
  std::string bytes;
  // sizeof counts the terminator, so the bound i + 1 < 53 ends the loop after the 26 pairs of
  // digits.
  for (size_t i = 0; i + 1 < sizeof kLevel3Hex; i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(kLevel3Hex + i, 2), nullptr, 16));
  }
  write_state_file(bytes + "trailing junk");
  in_child([&] {
    LuaState script;
    EXPECT_EQ(script.eval("(function() kr.RestoreState() return kr.state.level end)()"), "3");
  });
}

TEST_F(SavedState, ShortOrDamagedFilesAreSetAsideAndTheGameStartsEmpty) {
  // The headers are little-endian signed ints: 0a 00 00 00 announces 10 bytes and fe ff ff ff
  // announces -2. Lengths are passed to std::string because a zero byte would end the literal
  // early, and "abc" is a separate literal because its letters are hex digits that would join the
  // escape before it. In the last case the header is right, but the table stops after a string
  // tag.
  struct Case {
    std::string bytes;
    std::string why;
  } cases[] = {
      {"", "only 0 bytes of its 4-byte header"},
      {std::string("\x0a\x00", 2), "only 2 bytes of its 4-byte header"},
      {std::string("\x0a\x00\x00\x00", 4), "only 0 of the 10 bytes its header announces"},
      {std::string("\x0a\x00\x00\x00" "abc", 7), "only 3 of the 10 bytes its header announces"},
      {std::string("\xff\xff\xff\x7f" "abc", 7), "only 3 of the 2147483647 bytes its header announces"},
      {std::string("\xfe\xff\xff\xff" "abc", 7), "the header announces -2 bytes"},
      // A header that fits, and a table whose contents stop short.
      {std::string("\x02\x00\x00\x00\x04\x03", 6), "its pickle ends early or is malformed"},
  };
  for (const Case& c : cases) {
    write_state_file(c.bytes);
    in_child([&] {
      LogCapture log;
      LuaState script;
      EXPECT_EQ(script.eval("(function() kr.RestoreState() return type(kr.state) .. tostring(next(kr.state)) end)()"),
                "tablenil")
          << c.why;
      EXPECT_FALSE(krFileExists(state_file().c_str())) << c.why;
      EXPECT_EQ(read_file(state_file() + ".damaged"), c.bytes) << c.why;
      EXPECT_THAT(log.captured(), testing::Contains(testing::HasSubstr(
                                      "is damaged (" + c.why + "): it is kept as " + state_file() + ".damaged")));
    });
    // Files outlive the child, so without this the next case would find the name taken and be kept
    // as ".damaged.2".
    remove((state_file() + ".damaged").c_str());
  }
}

TEST_F(SavedState, ASecondDamagedFileDoesNotReplaceTheFirst) {
  write_state_file("xx");
  in_child([&] {
    LuaState script;
    script.run("kr.RestoreState()");
    // The first restore has moved the file away, so this creates a new one under the same name.
    std::ofstream(state_file(), std::ios::binary) << "yy";
    script.run("kr.RestoreState()");
    EXPECT_EQ(read_file(state_file() + ".damaged"), "xx");
    EXPECT_EQ(read_file(state_file() + ".damaged.2"), "yy");
  });
}

TEST_F(SavedState, AutomaticSaveLeavesTheFileAloneWhileStateIsNil) {
  in_child([&] {
    LuaState script;
    EXPECT_EQ(script.run("kr.state = {level = 9} kr.SaveState() kr.state = nil"), "");
    std::string saved = read_file(state_file());
    krSetSavedStateScript(script.L);
    // Unlike kr.SaveState, which writes a nil state as the test above shows, the automatic save
    // must skip it, or level 9 would be lost.
    krSaveState();
    EXPECT_EQ(read_file(state_file()), saved);

    script.run("kr.state = {level = 10}");
    krSaveState();
    EXPECT_NE(read_file(state_file()), saved);
    EXPECT_EQ(script.eval("(function() kr.state = nil kr.RestoreState() return kr.state.level end)()"), "10");
    // The Lua state is destroyed when the body ends, so the registered pointer is cleared first.
    krSetSavedStateScript(nullptr);
  });
}

TEST_F(SavedState, AutomaticSaveOfNilNeedsNoDataDirectory) {
  // in_child is not used because it sets the short name that this test needs to be absent. Exit
  // code 0 is reached only if krSaveState returns without ending the process.
  EXPECT_EXIT(
      {
        krClearAppShortName();
        LuaState script;
        krSetSavedStateScript(script.L);
        krSaveState();
        krSetSavedStateScript(nullptr);
        exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(SavedState, NothingHappensWithoutAScriptState) {
  in_child([&] {
    krSetSavedStateScript(nullptr);
    // With no state registered, pickling returns null, and saving, restoring and unpickling must
    // return without touching the disk.
    EXPECT_EQ(krLuaPickleState(), nullptr);
    krSaveState();
    krRestoreState();
    krLuaUnpickleState(nullptr);
    EXPECT_FALSE(krFileExists(state_file().c_str()));
  });
}

TEST_F(SavedState, StateThatContainsItselfIsRefusedAndTheFileKept) {
  in_child([&] {
    LuaState script;
    EXPECT_EQ(script.run("kr.state = {level = 1} kr.SaveState()"), "");
    std::string saved = read_file(state_file());
    // The script's own save raises a Lua error, with the chunk position in front of it. The
    // automatic save further down has no caller to raise to, so it logs the same reason and
    // returns.
    EXPECT_THAT(script.run("kr.state.me = kr.state kr.SaveState()"), testing::EndsWith("]:1: Cannot save a table that contains itself"));
    EXPECT_EQ(read_file(state_file()), saved);

    krSetSavedStateScript(script.L);
    LogCapture log;
    krSaveState();
    EXPECT_EQ(read_file(state_file()), saved);
    EXPECT_TRUE(has_line(log, "Error: kr.state is not saved: Cannot save a table that contains itself"));
    krSetSavedStateScript(nullptr);
  });
}

TEST_F(SavedState, FailedWriteKeepsThePreviousFile) {
  in_child([&] {
    LuaState script;
    EXPECT_EQ(script.run("kr.state = {level = 1} kr.SaveState()"), "");
    std::string saved = read_file(state_file());

    // A file size limit makes the write fail the way a full disk does.
    signal(SIGXFSZ, SIG_IGN);
    // Writing past the limit would kill the process with SIGXFSZ; with the signal ignored, the
    // write fails with "File too large" instead. The limit holds for the whole process and cannot
    // easily be raised again, which is harmless in a child that ends soon. 100000 bytes are far
    // over 4096.
    struct rlimit limit = {4096, 4096};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    LogCapture log;
    // A failed write raises no Lua error here, so run still returns an empty string and only the
    // log tells of it.
    EXPECT_EQ(script.run("kr.state = {big = string.rep('x', 100000)} kr.SaveState()"), "");
    EXPECT_EQ(read_file(state_file()), saved);
    EXPECT_TRUE(has_line(log, "Error writing " + state_file() + ": File too large. The previous saved state is kept."));
    // The partly written temporary must be removed as well, leaving just the old file.
    EXPECT_EQ(count_files(data_dir()), 1);
  });
}

TEST_F(SavedState, SaveFileThatCannotBeWrittenKeepsThePreviousFile) {
  in_child([&] {
    LuaState script;
    EXPECT_EQ(script.eval("kr.WriteSaveFile('slot', 'old')"), "true");
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    LogCapture log;
    std::string message = "Error writing " + data_dir() + "/slot: File too large. The previous file is kept.";
    // WriteSaveFile reports failure through its second result, which select(2, ...) picks out. The
    // same text goes to the log.
    EXPECT_EQ(script.eval("select(2, kr.WriteSaveFile('slot', string.rep('x', 100000)))"), message);
    EXPECT_TRUE(has_line(log, message));
    EXPECT_EQ(read_file(data_dir() + "/slot"), "old");
    EXPECT_EQ(count_files(data_dir()), 1);
  });
}

TEST_F(SavedState, SavesAndRestoresRemoveOnlyTheTemporariesOfEndedProcesses) {
  in_child([&] {
    pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    // The ended child has to be reaped: until then its process ID still exists and would look like
    // a running process.
    waitpid(ended, nullptr, 0);
    // The parent is waiting for this child, so its ID surely belongs to a running process.
    std::string running = std::to_string(getppid()), gone = std::to_string(ended);
    mkdir(data_dir().c_str(), 0770);
    auto touch = [&](const std::string& name) { std::ofstream(data_dir() + "/" + name) << "partial"; };
    auto present = [&](const std::string& name) { return krFileExists((data_dir() + "/" + name).c_str()); };
    // Each name misses the pattern in one way: its process still runs, the process part is no
    // number, the random suffix is absent, it belongs to another file, or it has no ".tmp." part.
    const std::string kept[] = {"krstate.tmp." + running + ".aB3dE5", "krstate.tmp.notapid.aB3dE5",
                                "krstate.tmp." + gone, "slot.tmp." + gone + ".aB3dE5", "krstate.aB3dE5"};
    for (const std::string& name : kept) touch(name);
    touch("krstate.tmp." + gone + ".aB3dE5");

    LuaState script;
    EXPECT_EQ(script.run("kr.state = {level = 1} kr.SaveState()"), "");
    EXPECT_FALSE(present("krstate.tmp." + gone + ".aB3dE5"));
    for (const std::string& name : kept) EXPECT_TRUE(present(name)) << name;

    // The save has cleaned up already, so a second leftover shows that restoring does the same.
    touch("krstate.tmp." + gone + ".zZ9yY8");
    EXPECT_EQ(script.eval("(function() kr.RestoreState() return kr.state.level end)()"), "1");
    EXPECT_FALSE(present("krstate.tmp." + gone + ".zZ9yY8"));
    // The saved state itself plus the five kept names makes six.
    EXPECT_EQ(count_files(data_dir()), 1 + static_cast<int>(std::size(kept)));
  });
}

TEST_F(SavedState, PickledDataFilePathJoinsTheDataDirectoryAndTheKey) {
  in_child([&] {
    EXPECT_EQ(krPickledDataFilePath("slot1"), data_dir() + "/slot1");
    std::string long_key(3000, 'k');
    // The whole path is cut to 1023 characters, directory included, so long keys that differ only
    // near their end would share a file.
    EXPECT_EQ(krPickledDataFilePath(long_key.c_str()).size(), 1023u);
  });
  // The cast gives both list elements the type const char*; a bare nullptr would stop the compiler
  // from deducing the list's type.
  for (const char* key : {"", static_cast<const char*>(nullptr)}) {
    expect_abort([key] { krPickledDataFilePath(key); }, "krPickledDataFilePath: key null or empty");
  }
}

TEST_F(SavedState, KeyedStoreKeepsOnePicklePerKey) {
  in_child([&] {
    // A key that was never stored gives null, not an empty unpickler.
    EXPECT_EQ(krRetrievePickledData("slot"), nullptr);
    EXPECT_FALSE(krHasPickledData("slot"));
    KRPickler pickler;
    pickler.write_string("payload");
    EXPECT_TRUE(krStorePickledData("slot", &pickler));
    EXPECT_TRUE(krHasPickledData("slot"));
    KRUnpickler* unpickler = krRetrievePickledData("slot");
    ASSERT_NE(unpickler, nullptr);
    char* text = unpickler->read_string();
    EXPECT_STREQ(text, "payload");
    delete[] text;
    // The caller owns the returned unpickler and, separately, the string read from it.
    delete unpickler;
  });
}

