// The resource layer serving a game archive: the same paths as a directory,
// archives written by Python's zipfile, damaged ones refused or read as
// failures, never as data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "base/krresource.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using Members = std::map<std::string, std::string>;

// A Python bytes literal of any bytes.
std::string python_bytes(const std::string& bytes) {
  // Escaping every byte, so that 'A' becomes \x41, spares quotes, backslashes and line breaks any
  // special handling.
  std::string literal = "b'";
  char hex[8];
  // The unsigned type matters: a negative char would be widened by %02x, turning the byte 0x89
  // into ffffff89.
  for (unsigned char c : bytes) {
    snprintf(hex, sizeof hex, "\\x%02x", c);
    literal += hex;
  }
  return literal + "'";
}

// Writes the archive with Python's zipfile; stored (not compressed) members
// keep their bytes findable in the file.
std::string make_zip(const TempDir& dir, const std::string& name, const Members& members, bool stored = false) {
  // The with block closes the archive at the end of the script, which is when zipfile writes the
  // central directory that a reader needs.
  std::string script = "import zipfile\nwith zipfile.ZipFile('" + dir.file(name) + "', 'w', zipfile." +
                       (stored ? "ZIP_STORED" : "ZIP_DEFLATED") + ") as z:\n";
  for (const auto& member : members) {
    // Latin-1 maps each byte to one character, so a member name of any bytes decodes without an
    // error.
    script += "    z.writestr(" + python_bytes(member.first) + ".decode('latin-1'), " + python_bytes(member.second) + ")\n";
  }
  dir.write(name + ".py", script);
  // Needs python3 on the PATH. An ASSERT cannot be used in a function that returns a value, so a
  // failed script marks the test and still returns the path.
  EXPECT_EQ(std::system(("python3 " + dir.file(name + ".py")).c_str()), 0);
  return dir.file(name);
}

// Reads a whole resource and frees its buffer. The found flag tells an empty file, which gives a
// buffer of size 0, from one that cannot be read, which gives null; both return an empty string.
std::string read_text(const std::string& path, bool* found) {
  int size = 0;
  char* text = krReadTextResource(path.c_str(), &size);
  *found = text != nullptr;
  // Copying by size keeps zero bytes, such as the one in img/ball.png, which would end a plain C
  // string.
  std::string bytes = text ? std::string(text, static_cast<size_t>(size)) : "";
  free(text);
  return bytes;
}

// The game most tests pack. Its config.lua is what makes an archive acceptable, the image has an
// explicit length of 7 because of its zero byte, and 'img/' is an entry for the folder itself.
const Members kGame = {{"config.lua", "kr.config.short_name = 'zipped'\n"},
                       {"main.lua", "log('hi')\n"},
                       {"img/ball.png", std::string("\x89PNG\0\x01\xff", 7)},
                       {"empty.txt", ""},
                       {"img/", ""}};

class Archive : public testing::Test {
 protected:
  // The prefix is global to the resource layer and would carry over into the next test. This runs
  // before the fixture's members are destroyed, so the archive is let go while dir still exists.
  void TearDown() override { krSetResourcePrefix(""); }
  TempDir dir;
};

}  // namespace

TEST_F(Archive, ServesItsFilesUnderTheSamePathsAsADirectory) {
  std::string zip = make_zip(dir, "game.karvel", kGame);
  ASSERT_TRUE(krSetResourcePrefix(zip.c_str()));
  EXPECT_TRUE(krResourceFromArchive());
  char* path = krResourcePath("main", ".lua");
  // A path into the archive is the archive's own path followed by the member's name, as if the zip
  // file were a folder.
  EXPECT_EQ(std::string(path), zip + "/main.lua");
  bool found = false;
  EXPECT_EQ(read_text(path, &found), "log('hi')\n");
  EXPECT_TRUE(found);
  delete[] path;
  // Empty and '.' parts of a requested path are dropped, so both spellings reach the same member.
  for (const char* name : {"/img/ball.png", "/./img//ball.png"}) {
    EXPECT_TRUE(krResourceExists((zip + name).c_str())) << name;
    EXPECT_EQ(read_text(zip + name, &found), kGame.at("img/ball.png")) << name;
  }
  EXPECT_EQ(read_text(zip + "/empty.txt", &found), "");
  EXPECT_TRUE(found);
}

TEST_F(Archive, MissingFilesAndFoldersAreNotFilesOfIt) {
  std::string zip = make_zip(dir, "game.zip", kGame);
  ASSERT_TRUE(krSetResourcePrefix(zip.c_str()));
  LogCapture log;
  // Names are case-sensitive, folders do not count as files even with an entry of their own, and
  // '..' is not resolved, although /img/../main.lua would end at a real member. Asking for any of
  // these logs nothing.
  for (const char* name : {"/nothing.lua", "/img", "/img/", "/IMG/ball.png", "/img/../main.lua"}) {
    EXPECT_FALSE(krResourceExists((zip + name).c_str())) << name;
    EXPECT_EQ(krOpenResource((zip + name).c_str()), nullptr) << name;
  }
  EXPECT_TRUE(log.captured().empty());
}

TEST_F(Archive, PathsOutsideTheGameStillComeFromDisk) {
  std::string zip = make_zip(dir, "game.karvel", kGame);
  std::string outside = dir.write("outside.txt", "on disk");
  ASSERT_TRUE(krSetResourcePrefix(zip.c_str()));
  bool found = false;
  // This path does not begin with the archive's path, so it is read from disk even while an
  // archive is set.
  EXPECT_EQ(read_text(outside, &found), "on disk");
  EXPECT_TRUE(found);
}

TEST_F(Archive, MemberNamesWithDotPartsAreFoundByTheirPlainNames) {
  // Here the stored names are the untidy ones: './config.lua' and 'img//ball.png' are tidied too,
  // so plain requests match them.
  std::string zip = make_zip(dir, "dotted.zip", {{"./config.lua", "c"}, {"img//ball.png", "b"}, {"main.lua", "m"}});
  ASSERT_TRUE(krSetResourcePrefix(zip.c_str()));
  bool found = false;
  EXPECT_EQ(read_text(zip + "/config.lua", &found), "c");
  EXPECT_EQ(read_text(zip + "/img/ball.png", &found), "b");
  EXPECT_TRUE(found);
}

TEST_F(Archive, OneFolderHoldingTheGameIsItsTop) {
  Members nested;
  for (const auto& member : kGame) nested["mygame/" + member.first] = member.second;
  std::string zip = make_zip(dir, "nested.zip", nested);
  ASSERT_TRUE(krSetResourcePrefix(zip.c_str()));
  bool found = false;
  EXPECT_EQ(read_text(zip + "/main.lua", &found), "log('hi')\n");
  EXPECT_EQ(read_text(zip + "/img/ball.png", &found), kGame.at("img/ball.png"));
  // The shared folder is removed from the names, not added as a second way in, so the full stored
  // name finds nothing.
  EXPECT_FALSE(krResourceExists((zip + "/mygame/main.lua").c_str()));
}

TEST_F(Archive, MembersLeavingTheGameRefuseTheWholeArchive) {
  const struct {
    const char* member;
    const char* reason;
  } cases[] = {
      {"../evil.lua", "its member '../evil.lua' leads out of the game ('..')"},
      {"img/../../evil.lua", "its member 'img/../../evil.lua' leads out of the game ('..')"},
      {"/etc/evil.lua", "its member '/etc/evil.lua' is an absolute path"},
  };
  for (const auto& c : cases) {
    // Each case adds one bad member to an otherwise complete game, which shows that a single one
    // is enough to refuse it all.
    Members members = kGame;
    members[c.member] = "os.exit(1)";
    std::string zip = make_zip(dir, "evil.zip", members);
    LogCapture log;
    EXPECT_FALSE(krSetResourcePrefix(zip.c_str())) << c.member;
    EXPECT_FALSE(krResourceFromArchive());
    ASSERT_EQ(log.captured().size(), 1u);
    EXPECT_EQ(log.captured()[0], "karvel: " + zip + " is not a game archive (" + c.reason + ")");
    // krGameProblem gives the bare reason, the same text that the log line puts in brackets.
    EXPECT_EQ(krGameProblem(zip.c_str()), c.reason);
  }
}

TEST_F(Archive, FilesThatAreNoGameArchiveSayWhy) {
  std::string junk = dir.write("junk.karvel", std::string(300, 'j'));
  EXPECT_EQ(krGameProblem(junk.c_str()), "not a directory or a zip archive");
  std::string empty = dir.write("empty.zip", "");
  EXPECT_EQ(krGameProblem(empty.c_str()), "not a directory or a zip archive");
  std::string no_config = make_zip(dir, "noconfig.zip", {{"main.lua", "x"}});
  EXPECT_EQ(krGameProblem(no_config.c_str()), "it has no config.lua");
  // The empty string means no problem. This directory has no config.lua either, so that check
  // applies to archives alone.
  EXPECT_EQ(krGameProblem(dir.path().c_str()), "") << "a directory is not an archive";
}

TEST_F(Archive, ADamagedMemberOpensButItsReadsFail) {
  std::string body(2000, 'x');
  Members members = kGame;
  members["main.lua"] = body;
  // Stored without compression, the body appears in the file as it is and can be searched for.
  std::string zip = make_zip(dir, "damaged.karvel", members, true);
  std::string bytes = dir.read("damaged.karvel");
  size_t at = bytes.find(body);
  ASSERT_NE(at, std::string::npos);
  // Changing one byte keeps the size and the zip directory intact, so the member is still found
  // and opened, but its data no longer matches the CRC-32 recorded for it.
  bytes[at + 1000] = 'y';
  dir.write("damaged.karvel", bytes);

  ASSERT_TRUE(krSetResourcePrefix(zip.c_str()));
  LogCapture log;
  KRResource* resource = krOpenResource((zip + "/main.lua").c_str());
  ASSERT_NE(resource, nullptr);
  char buffer[16];
  // The 16 bytes asked for lie well before the changed byte at 1000, yet the read fails: no part
  // of a damaged member is handed out.
  EXPECT_EQ(krReadResource(resource, buffer, sizeof buffer), -1);
  krCloseResource(resource);
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_EQ(log.captured()[0].rfind("Unable to read " + zip + "/main.lua from the archive: ", 0), 0u)
      << log.captured()[0];
  // Starts as true so that the false below can only come from read_text.
  bool found = true;
  read_text(zip + "/main.lua", &found);
  EXPECT_FALSE(found);
}

TEST_F(Archive, ReadsFromAMemberFollowThePositionLikeAFile) {
  std::string zip = make_zip(dir, "game.karvel", {{"config.lua", ""}, {"data.bin", "headerbody-tail"}});
  ASSERT_TRUE(krSetResourcePrefix(zip.c_str()));
  KRResource* resource = krOpenResource((zip + "/data.bin").c_str());
  ASSERT_NE(resource, nullptr);
  char header[6];
  EXPECT_EQ(krReadResource(resource, header, 6), 6);
  EXPECT_EQ(std::string(header, 6), "header");
  int size = 0;
  // Reads from the current position, not from the start: 6 of the 15 bytes are gone, so the 9 of
  // 'body-tail' remain. The caller frees the buffer.
  void* rest = krReadResourceAll(resource, &size);
  EXPECT_EQ(std::string(static_cast<char*>(rest), static_cast<size_t>(size)), "body-tail");
  free(rest);
  // At the end a read returns 0, which keeps it apart from the -1 of a failed one.
  EXPECT_EQ(krReadResource(resource, header, 6), 0);
  krCloseResource(resource);
}
