/*
 * Checks the SHA-1 code, then the module verification and the kr.Secret token built on it.
 * Verification hashes the texts of the named Lua modules one after another and compares the result
 * with an expected digest: a match adds one to the first of eight secret numbers, a mismatch sets
 * all eight to zero. kr.Secret hashes its text followed by those numbers in braces, so the tests
 * can read the state from the token. That state outlives a single test, so those that depend on it
 * first force a mismatch.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/krluacache.h"
#include "base/krresource.h"
#include "formats/krsha1.h"
#include "services/krverify.h"
#include "services/krverifydata.h"
#include "support/log_capture.h"
#include "support/lua_state.h"
#include "support/temp_dir.h"

static std::string sha1_hex(const std::string& data) {
  KRSHA1Digest digest;
  krSHA1(&digest, data.data(), data.size());
  // tostr hands over an array made with new[], so the caller copies the text and deletes it.
  char* text = digest.tostr();
  std::string hex = text;
  delete[] text;
  return hex;
}

TEST(SHA1, ReproducesTheFIPSVectors) {
  struct Case {
    std::string data;
    const char* digest;
  } cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
       "rstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) EXPECT_EQ(sha1_hex(c.data), c.digest) << c.data.substr(0, 20);
}

// Padding adds one byte and an 8-byte length and must end on a 64-byte block. 55 bytes just fit,
// as 55 + 1 + 8 = 64, while 56 need a second block. 119 and 120 are the same edge one block later.
TEST(SHA1, PaddingAtBlockBoundaries) {
  struct Case {
    size_t length;
    const char* digest;
  } cases[] = {
      {55, "cef734ba81a024479e09eb5a75b6ddae62e6abf1"},  {56, "901305367c259952f4e7af8323f480d59f81335b"},
      {63, "0ddc4e0cccd9a12850deb5abb0853a4425559fec"},  {64, "bb2fa3ee7afb9f54c6dfb5d021f14b1ffe40c163"},
      {65, "78c741ddc482e4cdf8c474a0876347a0905b6233"},  {119, "4300320394f7ee239bcdce7d3b8bcee173a0cd5c"},
      {120, "ceb2821639c4b6dcb10bce0e522ca2e608ce056d"},
  };
  for (const Case& c : cases) EXPECT_EQ(sha1_hex(std::string(c.length, 'x')), c.digest) << c.length;
}

TEST(SHA1, PiecesGiveTheSameDigestAsOneCall) {
  std::string data;
  // Multiplying by 7 and cutting to a byte runs through all 256 byte values.
  for (int i = 0; i < 5000; ++i) data += static_cast<char>(i * 7);
  KRSHA1Digest whole, pieces;
  krSHA1(&whole, data.data(), data.size());
  KRSHA1 sha;
  // The pieces are 1, 4, 13, 40, 24 bytes and so on, never more than 97. The fifth covers bytes 58
  // to 81 and so crosses the block edge at 64. at moves on by the old step before step changes, or
  // bytes would be skipped or hashed twice.
  for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 97 + 1) {
    // The last piece is cut to what remains, so update does not read past the end of data.
    sha.update(data.data() + at, std::min(step, data.size() - at));
  }
  sha.finish(&pieces);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(whole.bytes), 20), std::string(reinterpret_cast<char*>(pieces.bytes), 20));
}

TEST(SHA1Digest, TextKeepsLeadingZerosAndCFormIsAnInitialiser) {
  KRSHA1Digest digest;
  // Values below 16 need a leading zero in the hex text, and 255 checks the largest byte.
  for (int i = 0; i < 20; ++i) digest.bytes[i] = static_cast<uint8_t>(i == 19 ? 255 : i);
  char* text = digest.tostr();
  EXPECT_STREQ(text, "000102030405060708090a0b0c0d0e0f101112ff");
  delete[] text;
  testing::internal::CaptureStderr();
  digest.print_c();
  // The outer braces are for the struct and the inner ones for its byte array, so the text can be
  // pasted as an initialiser.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "{{0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,255}}\n");
}

// --- verification and the token ---

class Verification : public testing::Test {
 protected:
  void SetUp() override {
    game.write("a.lua", "return 1\n");
    game.write("b.lua", "return 'b'\n");
    // Read before the prefix is replaced, so that TearDown can put the old one back for the tests
    // that follow.
    previous_prefix = krGetResourcePrefix();
    krSetResourcePrefix(game.path().c_str());
  }
  // Runs before the members are destroyed, so the resources stop pointing at the game folder
  // before game goes away.
  void TearDown() override { krSetResourcePrefix(previous_prefix); }
  static KRSHA1Digest digest_of(const std::string& text) {
    KRSHA1Digest digest;
    krSHA1(&digest, text.data(), text.size());
    return digest;
  }
  std::string secret_of(LuaState& script, const char* expression) {
    return script.eval(std::string("kr.Secret(") + expression + ")");
  }
  // Brings the secret to eight zeros whatever earlier tests left in it, which gives the later
  // counts a known start.
  void mismatch() {
    const char* names[] = {"a", nullptr};
    krVerifyModules(names, digest_of("not the text"));
  }
  TempDir game;
  LuaState script;
  const char* previous_prefix = nullptr;
};

TEST_F(Verification, MismatchClearsTheSecretAndMatchesCountUp) {
  mismatch();
  EXPECT_EQ(secret_of(script, "'hello'"), sha1_hex("hello{0,0,0,0,0,0,0,0}"));
  EXPECT_EQ(secret_of(script, "5"), sha1_hex("5{0,0,0,0,0,0,0,0}"));
  // The length 20 is the 3 bytes of the text, its zero included, plus the 17 characters of the
  // braces, digits and commas.
  EXPECT_EQ(secret_of(script, "'a\\0b'"), sha1_hex(std::string("a\0b{0,0,0,0,0,0,0,0}", 20)))
      << "every byte of the text counts";

  const char* names[] = {"a", "b", nullptr};
  // The module texts are joined in the order of the names with nothing between them.
  KRSHA1Digest expected = digest_of("return 1\nreturn 'b'\n");
  krVerifyModules(names, expected);
  EXPECT_EQ(secret_of(script, "5"), sha1_hex("5{1,0,0,0,0,0,0,0}"));
  krVerifyModules(names, expected);
  EXPECT_EQ(secret_of(script, "5"), sha1_hex("5{2,0,0,0,0,0,0,0}"));
  // One mismatch wipes the count of two, so earlier matches do not carry over.
  mismatch();
  EXPECT_EQ(secret_of(script, "5"), sha1_hex("5{0,0,0,0,0,0,0,0}"));
}

TEST_F(Verification, ModulesReadAreCachedUnderTheirPaths) {
  const char* names[] = {"b", "a", nullptr};
  krVerifyModules(names, digest_of("return 'b'\nreturn 1\n"));
  // The cache is keyed by the full path under the resource prefix, not by the bare module name.
  EXPECT_STREQ(krLuaReadCache(game.file("a.lua").c_str()), "return 1\n");
  EXPECT_STREQ(krLuaReadCache(game.file("b.lua").c_str()), "return 'b'\n");
}

TEST_F(Verification, UnreadableModuleIsLoggedAndLeftOutOfTheDigest) {
  mismatch();
  const char* names[] = {"a", "missing", "b", nullptr};
  LogCapture log;
  // The expected digest covers only the two files that exist, so the missing one is logged but
  // does not turn the match into a mismatch.
  krVerifyModules(names, digest_of("return 1\nreturn 'b'\n"));
  EXPECT_EQ(log.captured(), std::vector<std::string>{"Unable to read " + game.file("missing.lua")});
  EXPECT_EQ(secret_of(script, "5"), sha1_hex("5{1,0,0,0,0,0,0,0}"));
  KRSHA1Digest digest;
  // This call is given the number of names, here 3 with the missing one counted, while
  // krVerifyModules goes by the closing nullptr.
  krSHA1LuaModules(&digest, names, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(digest.bytes), 20),
            std::string(reinterpret_cast<char*>(digest_of("return 1\nreturn 'b'\n").bytes), 20));
}

TEST_F(Verification, SecretArguments) {
  EXPECT_THAT(secret_of(script, "{}"), testing::EndsWith("]:1: Expecting a string"));
  EXPECT_THAT(secret_of(script, "nil"), testing::EndsWith("]:1: Expecting a string"));
  // An empty expression makes the call kr.Secret(), which fails on the argument count, whereas nil
  // above is an argument of the wrong type.
  EXPECT_THAT(secret_of(script, ""), testing::EndsWith("]:1: Expecting at least 1 args, got 0."));
  EXPECT_EQ(script.eval("#kr.Secret(string.rep('x', 100000))"), "40");
}

// The secret starts from the build settings, so this case runs in a freshly
// started copy of the test program.
TEST(BuiltInVerification, FirstMatchIncreasesTheBuildSecret) {
  // In this style the death test starts the program anew for the child, so no earlier test has
  // touched the secret there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child works out for itself whether the modules match the built-in digest. It then expects
  // the build numbers with the first raised by one, or eight zeros on a mismatch. Exit code 0
  // reports that the token after krDoVerify agrees, and 2 that it differs.
  EXPECT_EXIT(
      {
        const int32_t* s = kr_build_secret;
        int count = 0;
        while (kr_verified_modules[count]) ++count;
        KRSHA1Digest digest;
        krSHA1LuaModules(&digest, kr_verified_modules, count);
        bool matches = memcmp(digest.bytes, kr_verified_digest.bytes, 20) == 0;
        char text[256];
        snprintf(text, sizeof text, "t{%d,%d,%d,%d,%d,%d,%d,%d}", matches ? s[0] + 1 : 0, matches ? s[1] : 0,
                 matches ? s[2] : 0, matches ? s[3] : 0, matches ? s[4] : 0, matches ? s[5] : 0, matches ? s[6] : 0,
                 matches ? s[7] : 0);
        krDoVerify();
        char* token = krSecret("t");
        exit(sha1_hex(text) == token ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}
