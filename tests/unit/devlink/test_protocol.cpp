/*
 * Checks how link commands turn into payload bytes and back, and what happens when they are
 * carried out, all without a socket. Payloads here carry no length prefix, as that belongs to the
 * connection. The file tests call do_command directly with a temporary directory as the resource
 * prefix, then judge the result by the directory's contents and the captured log. The prefix and
 * the game control are process-wide, so the tests that set them must put them back before the next
 * one runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "app/krgamelink.h"
#include "base/krresource.h"
#include "devlink/krnet.h"
#include "devlink/krprotocol.h"
#include "runtime/krlua.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using testing::ElementsAre;

static std::vector<uint8_t> bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Passes the pointer and the size, so zero bytes inside the payload reach the decoder. The result
// is null when the payload is not a command.
static std::unique_ptr<KRCommand> decode(const std::string& payload) {
  return krDecodeCommand(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}


// --- payloads ---

TEST(Protocol, EncodesEachCommand) {
  // Text ends with a zero, a file is its name, a zero and then raw data with no terminator, and
  // the other commands are a single letter. Strings with zeros need an explicit length, or they
  // would be cut at the first one: "Umain.lua", a zero and "x = 1" make 15.
  const struct {
    std::unique_ptr<KRCommand> command;
    std::string payload;
  } cases[] = {
      {std::make_unique<KRCommandLog>("hello"), std::string("Lhello\0", 7)},
      {std::make_unique<KRCommandLog>(""), std::string("L\0", 2)},
      {std::make_unique<KRCommandLog>(std::string("a\0b", 3)), std::string("La\0b\0", 5)},
      {std::make_unique<KRCommandUpdateFile>("main.lua", bytes("x = 1")), std::string("Umain.lua\0x = 1", 15)},
      {std::make_unique<KRCommandUpdateFile>("e.lua", bytes("")), std::string("Ue.lua\0", 7)},
      {std::make_unique<KRCommandUpdateFile>("b", bytes(std::string("\0\1\0", 3))), std::string("Ub\0\0\1\0", 6)},
      {std::make_unique<KRCommandReset>(), "R"},
      {std::make_unique<KRCommandSuspend>(), "S"},
      {std::make_unique<KRCommandResume>(), "P"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(krEncodeCommand(*c.command), bytes(c.payload)) << c.payload;
  }
}

TEST(Protocol, DecodesPayloadsAndIgnoresMalformedOnes) {
  // A log line must end with a zero; just that last one is removed, so "ab", zero, "cd", zero
  // keeps its inner zero. A file splits at the first zero, so "a", zero, "b", zero, "c" gives the
  // name "a" and three bytes of data. An empty name still decodes, because names are judged when
  // the command is carried out.
  const struct {
    std::string payload;
    int code;  // 0: no command
    std::string text;
    std::string data;
  } cases[] = {
      {std::string("Lline\0", 6), 'L', "line", ""},
      {std::string("L\0", 2), 'L', "", ""},
      {std::string("Lab\0cd\0", 7), 'L', std::string("ab\0cd", 5), ""},
      {std::string("L\0\0", 3), 'L', std::string("\0", 1), ""},
      {"L", 0, "", ""},
      {"Lno zero", 0, "", ""},
      {std::string("Lzero\0inside", 12), 0, "", ""},
      {std::string("Ua.lua\0body", 11), 'U', "a.lua", "body"},
      {std::string("Ua.lua\0", 7), 'U', "a.lua", ""},
      {std::string("U\0data", 6), 'U', "", "data"},
      {std::string("Ua\0b\0c", 6), 'U', "a", std::string("b\0c", 3)},
      {"U", 0, "", ""},
      {"Uname without zero", 0, "", ""},
      {"R", 'R', "", ""},
      {"Rextra bytes", 'R', "", ""},
      {"S", 'S', "", ""},
      {"P", 'P', "", ""},
      {"", 0, "", ""},
      {"X", 0, "", ""},
      {"l", 0, "", ""},
      {std::string("\0", 1), 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.payload));
    std::unique_ptr<KRCommand> command = decode(c.payload);
    if (c.code == 0) {
      EXPECT_EQ(command, nullptr);
      continue;
    }
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->code, c.code);
    // The code tells which derived type the pointer holds, so it has to be checked before the
    // cast.
    if (c.code == 'L') {
      EXPECT_EQ(static_cast<KRCommandLog*>(command.get())->text, c.text);
    }
    if (c.code == 'U') {
      auto* update = static_cast<KRCommandUpdateFile*>(command.get());
      EXPECT_EQ(update->name, c.text);
      EXPECT_EQ(update->data, bytes(c.data));
    }
  }
}

// Random payloads, mostly near the valid ones: decoding never reads outside
// the payload (the ASan build checks), and whatever decodes encodes back to
// a payload that decodes to the same command.
TEST(Protocol, FuzzedPayloadsDecodeSafely) {
  std::mt19937 random(20240611);
  // Zero is listed twice to make it more frequent, since text and file commands do not decode
  // without one. Three bytes in four come from this list and the rest can have any value.
  const uint8_t alphabet[] = {'L', 'U', 'R', 'S', 'P', 0, 0, 'a', '/', '.', 0xff};
  int decoded = 0;
  for (int round = 0; round < 200000; ++round) {
    size_t length = random() % 24;
    std::vector<uint8_t> payload(length);
    for (uint8_t& b : payload) b = random() % 4 ? alphabet[random() % sizeof alphabet] : static_cast<uint8_t>(random());
    // Exactly sized, so ASan sees any read past the end.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[length ? length : 1]);
    std::copy(payload.begin(), payload.end(), exact.get());
    std::unique_ptr<KRCommand> command = krDecodeCommand(exact.get(), length);
    if (!command) continue;
    ++decoded;
    // The comparison is between encodings and not with the original payload, because decoding may
    // drop bytes: "R" followed by extra bytes decodes, but encodes as "R" alone.
    std::vector<uint8_t> again = krEncodeCommand(*command);
    std::unique_ptr<KRCommand> second = krDecodeCommand(again.data(), again.size());
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(krEncodeCommand(*second), again);
  }
  // Guards the test itself: if hardly any payload decoded, the round trip above would prove
  // little.
  EXPECT_GT(decoded, 10000);
}

TEST(Protocol, FileNamesMustStayInsideTheGameDirectory) {
  // Dots are refused just when they are the whole name, as "." or "..", so "a..b" and "..." pass.
  // A slash is refused wherever it stands, and so are control characters, including 0x7f.
  const struct {
    const char* name;
    bool allowed;
  } cases[] = {
      {"main.lua", true},   {".hidden", true},    {"a..b", true},        {"...", true},
      {"", false},          {".", false},         {"..", false},         {"/etc/passwd", false},
      {"a/b.lua", false},   {"../main.lua", false}, {"dir/", false},     {"line\nbreak", false},
      {"tab\tname", false}, {"del\x7f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(krLinkFileNameAllowed(c.name), c.allowed) << c.name;
  // The longest accepted name has 200 characters.
  EXPECT_TRUE(krLinkFileNameAllowed(std::string(200, 'n')));
  EXPECT_FALSE(krLinkFileNameAllowed(std::string(201, 'n')));
}

// --- files pushed into the game directory ---

namespace {
class UpdateFileTest : public testing::Test {
 protected:
  void SetUp() override { krSetResourcePrefix(game.path().c_str()); }
  void TearDown() override { krSetResourcePrefix(""); }

  // Carries out the command as if it had just been decoded, so names that are refused get as far
  // as the command's own checks.
  void sync(const std::string& name, const std::string& data) { KRCommandUpdateFile(name, bytes(data)).do_command(); }

  TempDir game;
  TempDir outside;
  LogCapture log;
};
}  // namespace

TEST_F(UpdateFileTest, WritesAndReplacesFilesOfTheGameDirectory) {
  sync("main.lua", "log('one')");
  // The old contents are longer than the new ones, so a write that did not shorten the file would
  // leave a visible tail. The unusual mode set next shows whether replacing the file keeps its
  // permissions.
  game.write("old.lua", "old contents that are longer");
  chmod(game.file("old.lua").c_str(), 0640);
  sync("old.lua", "new");
  sync("empty.lua", "");
  sync("bin", std::string("\0\1\2", 3));
  EXPECT_EQ(game.read("main.lua"), "log('one')");
  EXPECT_EQ(game.read("old.lua"), "new");
  EXPECT_EQ(game.read("empty.lua"), "");
  EXPECT_EQ(game.read("bin"), std::string("\0\1\2", 3));
  struct stat st;
  ASSERT_EQ(stat(game.file("old.lua").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_THAT(log.captured(), ElementsAre("Synced main.lua", "Synced old.lua", "Synced empty.lua", "Synced bin"));
  // The new contents pass through a temporary file named after the target, which must be gone once
  // the sync is done.
  EXPECT_FALSE(krFileExists(game.file(".main.lua.sync").c_str()));
}

TEST_F(UpdateFileTest, RefusesNamesAndTargetsThatLeadElsewhere) {
  outside.write("target.lua", "outside");
  ASSERT_EQ(symlink(outside.file("target.lua").c_str(), game.file("link.lua").c_str()), 0);
  ASSERT_EQ(mkdir(game.file("sub").c_str(), 0755), 0);
  // Builds a relative path that really leads to the outside file, given that both temporary
  // directories share a parent: for an outside path ending in "/abc" it is "../abc/target.lua". A
  // made-up path could fail just because it does not exist.
  const std::string escape = "../" + outside.path().substr(outside.path().rfind('/') + 1) + "/target.lua";
  // There are two stages of refusal. A bad name is quoted in the message, with a line break shown
  // as "?" so that it stays on one line; a good name whose target is a link or a directory is
  // refused after looking at the target.
  const struct {
    std::string name;
    std::string line;
  } cases[] = {
      {"", "Refused to sync \"\": not a plain file name"},
      {".", "Refused to sync \".\": not a plain file name"},
      {"..", "Refused to sync \"..\": not a plain file name"},
      {escape, "Refused to sync \"" + escape + "\": not a plain file name"},
      {outside.file("target.lua"), "Refused to sync \"" + outside.file("target.lua") + "\": not a plain file name"},
      {"sub/inner.lua", "Refused to sync \"sub/inner.lua\": not a plain file name"},
      {"two\nlines", "Refused to sync \"two?lines\": not a plain file name"},
      {"link.lua", "Refused to sync link.lua: not a regular file"},
      {"sub", "Refused to sync sub: not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = log.captured().size();
    sync(c.name, "replaced");
    ASSERT_EQ(log.captured().size(), before + 1);
    EXPECT_EQ(log.captured().back(), c.line);
  }
  EXPECT_EQ(outside.read("target.lua"), "outside");
  char target[512] = {};
  // readlink does not add a terminator, so the buffer starts zeroed and its last byte is held
  // back. The link must still be there and point to the same place, neither followed nor replaced.
  ASSERT_GT(readlink(game.file("link.lua").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), outside.file("target.lua"));
  EXPECT_FALSE(krFileExists(game.file("sub/inner.lua").c_str()));
}

TEST_F(UpdateFileTest, AFailedWriteLeavesTheOldFileWhole) {
  game.write("keep.lua", "kept");
  // A directory where the temporary file would go makes the write fail.
  ASSERT_EQ(mkdir(game.file(".keep.lua.sync").c_str(), 0755), 0);
  sync("keep.lua", "lost");
  // The failure comes before the target is touched, so the old contents survive, and the message
  // names the file that was asked for instead of the temporary one.
  EXPECT_EQ(game.read("keep.lua"), "kept");
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_EQ(log.captured()[0], "Unable to open keep.lua for writing: Is a directory");

  const std::string missing = game.file("missing-dir");
  krSetResourcePrefix(missing.c_str());
  sync("new.lua", "x");
  EXPECT_EQ(log.captured().back(), "Unable to open new.lua for writing: No such file or directory");
}

// --- commands that drive the script runtime ---

TEST(ProtocolRuntime, ResetSuspendAndResumeDriveTheScriptRuntime) {
  TempDir game;
  // The script logs once whenever it is loaded and once per step, so counting those lines shows
  // how often the runtime started and advanced.
  game.write("config.lua",
             "kr.config.short_name = 'linktest'\n"
             "log('config ran')\n"
             "function kr.Advance() log('advanced') end\n");
  krSetResourcePrefix(game.path().c_str());
  LogCapture log;
  KRRuntimeControl control;
  krSetGameControl(&control);
  krLuaSetup();
  // Compares line endings, so text in front of the script's message does not matter. The length
  // test comes first because the subtraction would wrap around for a line shorter than the tail.
  auto count = [&log](const std::string& tail) {
    int n = 0;
    for (const std::string& line : log.captured()) {
      n += line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    }
    return n;
  };
  // The count goes to 1 here, stays at 1 for the step taken while suspended, and reaches 2 after
  // the resume.
  krLuaAdvance(1.0 / 60);
  KRCommandSuspend().do_command();
  krLuaAdvance(1.0 / 60);
  EXPECT_EQ(count("advanced"), 1) << "a suspended game does not step";
  KRCommandResume().do_command();
  krLuaAdvance(1.0 / 60);
  EXPECT_EQ(count("advanced"), 2);

  ASSERT_EQ(lua_gettop(krLuaState()), 0);
  // Leaves a global in the current script state; a reset that merely ran the configuration again
  // in the same state would keep it.
  luaL_dostring(krLuaState(), "marker = 'before reset'");
  KRCommandReset().do_command();
  EXPECT_EQ(count("config ran"), 2);
  // The state is fetched again after the reset, because a pointer kept from before would refer to
  // the old one.
  lua_getglobal(krLuaState(), "marker");
  EXPECT_TRUE(lua_isnil(krLuaState(), -1)) << "the reset built a new script state";
  lua_pop(krLuaState(), 1);
  // The script state is torn down while the control is still attached, and the control is detached
  // before it goes out of scope, as it is a local of this test.
  krLuaTeardown();
  krSetGameControl(nullptr);
  krSetResourcePrefix("");
}
