/*
 * Exercises the functions that turn outside input into the application's own values: command line
 * arguments, the check of a game directory, the window size for a design size, and GLFW keys,
 * characters and mouse buttons. Many tests are tables of an input and its expected result, walked
 * by one loop; where a check streams a value after it, that value tells which row failed. Command
 * lines go through parse(), which adds the program name and keeps the strings behind argv alive.
 * The other functions are called directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <GLFW/glfw3.h>

#include "app/krcommandline.h"
#include "app/krkeys.h"
#include "support/temp_dir.h"

// The strings sit in a static vector, so the pointers in argv still point at live text after the
// return. The next call overwrites that text, so a result must not be expected to keep referring
// to the arguments of an earlier parse.
static KRCommandLine parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  static std::vector<std::string> storage;
  storage = args;
  // Argument 0 is the program name, as in main. It has to go in before the pointers are taken,
  // because inserting moves the strings, and a short string keeps its characters inside the
  // object.
  storage.insert(storage.begin(), "karvel");
  for (std::string& arg : storage) argv.push_back(arg.data());
  // The array has no null pointer at its end, so the count is what bounds it.
  return krParseCommandLine(int(argv.size()), argv.data());
}

TEST(CommandLine, Arguments) {
  struct Case {
    std::vector<std::string> args;
    std::string dir;
    bool fullscreen;
    bool link;
  } cases[] = {
      {{}, "data", false, false},
      {{"-fullscreen", "game"}, "game", true, false},
      {{"game", "-fullscreen"}, "game", true, false},
      {{"--fullscreen", "game"}, "game", true, false},
      {{"--link", "game"}, "game", false, true},
      {{"game", "--link-port", "15000"}, "game", false, true},
  };
  // The empty row shows the default directory, "data". The last row has no --link, yet link is
  // expected to be true: giving a port is enough to ask for it. Options are accepted on either
  // side of the directory.
  for (const Case& c : cases) {
    KRCommandLine line = parse(c.args);
    EXPECT_EQ(line.error, "") << c.dir;
    EXPECT_EQ(line.dir, c.dir);
    EXPECT_EQ(line.fullscreen, c.fullscreen) << c.dir;
    EXPECT_EQ(line.link, c.link) << c.dir;
    EXPECT_EQ(line.answer, nullptr) << c.dir;
  }
}

TEST(CommandLine, LinkAddressAndPort) {
  KRCommandLine line = parse({"--link-address", "192.168.1.255", "--link-port", "15000", "game"});
  EXPECT_EQ(line.error, "");
  EXPECT_TRUE(line.link);
  EXPECT_EQ(line.link_address, "192.168.1.255");
  EXPECT_EQ(line.link_port, 15000);
  // With --link alone the port falls back to 14091 and the address stays empty.
  EXPECT_EQ(parse({"--link"}).link_port, 14091);
  EXPECT_EQ(parse({"--link"}).link_address, "");
}

TEST(CommandLine, RecordAndReplay) {
  EXPECT_EQ(parse({"--record", "run.krrec", "game"}).record, "run.krrec");
  KRCommandLine replay = parse({"--replay", "run.krrec", "game"});
  EXPECT_EQ(replay.replay, "run.krrec");
  EXPECT_TRUE(replay.replay_real_time);
  // A replay runs in real time unless the speed is "fast"; "real" spells out the default.
  EXPECT_FALSE(parse({"--replay", "run.krrec", "--replay-speed", "fast"}).replay_real_time);
  EXPECT_TRUE(parse({"--replay", "run.krrec", "--replay-speed", "real"}).replay_real_time);
  EXPECT_TRUE(parse({"--test", "game"}).test);
  EXPECT_EQ(parse({"--record", "a", "--digest-every", "30"}).digest_every, 30);
  // Without --digest-every the interval is 1; the option only changes it alongside --record.
  EXPECT_EQ(parse({"--record", "a"}).digest_every, 1);
  EXPECT_FALSE(parse({"game"}).test);
}

TEST(CommandLine, MistakesAreOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--full-screen", "game"}, "unknown option --full-screen"},
      {{"-o", "out.karvel"}, "-o goes with --pack or --bundle"},
      {{"--bundle", "game"}, "--bundle needs -o OUT"},
      {{"-fullscreenX"}, "unknown option -fullscreenX"},
      {{"one", "two"}, "more than one game directory: one and two"},
      {{"game", "--link-port"}, "--link-port needs a value (PORT)"},
      {{"--link-port", "0", "game"}, "'0' is not a valid PORT for --link-port"},
      {{"--link-port", "14091x"}, "'14091x' is not a valid PORT for --link-port"},
      {{"--link-address", "lan"}, "'lan' is not a valid ADDR for --link-address"},
      {{"--record", "a", "--replay", "b", "game"}, "--record and --replay cannot be combined"},
      {{"--replay", "a", "--link", "game"},
       "the development link cannot be combined with --record or --replay (pushed scripts are not recorded)"},
      {{"--replay", "a", "--replay-speed", "slow"}, "'slow' is not a valid SPEED for --replay-speed"},
      {{"--record", ""}, "'' is not a valid FILE for --record"},
      {{"--record", "a", "--digest-every", "0"}, "'0' is not a valid STEPS for --digest-every"},
      {{"--digest-every", "10", "game"}, "--digest-every goes with --record"},
      {{"--test", "--replay", "a", "game"},
       "--test runs the game's tests on their own, without --record, --replay or the development link"},
  };
  // Values must match as a whole: "14091x" is refused although it starts with a usable port, and
  // port 0 is out of range. An option at the very end, as in "game --link-port", reports the
  // missing value instead of reading past the arguments. Conflicts between options are found
  // whether or not a directory is given.
  for (const Case& c : cases) EXPECT_EQ(parse(c.args).error, c.error);
}

TEST(CommandLine, HelpAndVersionAnswerInsteadOfRunning) {
  EXPECT_NE(parse({"--help"}).answer, nullptr);
  // A directory in front does not keep --version from being answered.
  EXPECT_NE(parse({"game", "--version"}).answer, nullptr);
  EXPECT_NE(parse({"--api"}).answer, nullptr);
  EXPECT_NE(parse({"--help"}).answer, parse({"--version"}).answer);
}

TEST(CommandLine, GameDirectoryProblems) {
  TempDir game;
  EXPECT_EQ(krGameDirectoryProblem("/no/such/dir"), "karvel: no game in /no/such/dir (no such directory)");
  EXPECT_EQ(krGameDirectoryProblem(game.path().c_str()), "karvel: no game in " + game.path() + " (it has no config.lua)");
  // The same directory is refused before this write and accepted after it, so the order of the
  // checks matters. An empty config.lua is enough, which means its content is not judged here.
  game.write("config.lua", "");
  EXPECT_EQ(krGameDirectoryProblem(game.file("config.lua").c_str()),
            "karvel: no game in " + game.file("config.lua") + " (not a directory or a zip archive)");
  EXPECT_EQ(krGameDirectoryProblem(game.path().c_str()), "");
}

TEST(WindowSize, FromDesignSize) {
  struct Case {
    float w, h;
    int width, height;
  } cases[] = {{960, 640, 960, 640}, {480, 320, 960, 640}, {1024, 768, 1024, 768}, {800, 400, 1280, 640}};
  // The rows fit one scale for both sides that lifts the height to 640 and leaves larger designs
  // alone: 480x320 doubles to 960x640, 800x400 grows by 1.6 to 1280x640, and 1024x768 stays as it
  // is.
  for (const Case& c : cases) {
    int width, height;
    krWindowSizeForDesign(c.w, c.h, &width, &height);
    EXPECT_EQ(width, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(height, c.height) << c.w << "x" << c.h;
  }
}

TEST(Keys, MappingFromGLFW) {
  struct Case {
    int glfw;
    KRKey key;
  } cases[] = {
      {GLFW_KEY_SPACE, KR_KEY_SPACE},       {GLFW_KEY_0, KR_KEY_0},
      {GLFW_KEY_9, KRKey(10)},              {GLFW_KEY_A, KR_KEY_A},
      {GLFW_KEY_Z, KRKey(36)},              {GLFW_KEY_EQUAL, KR_KEY_PLUS},
      {GLFW_KEY_LEFT_BRACKET, KRKey(45)},   {GLFW_KEY_RIGHT_BRACKET, KRKey(44)},
      {GLFW_KEY_BACKSLASH, KRKey(46)},      {GLFW_KEY_GRAVE_ACCENT, KRKey(54)},
      {GLFW_KEY_ESCAPE, KR_KEY_ESC},        {GLFW_KEY_UP, KR_KEY_UP},
      {GLFW_KEY_RIGHT, KR_KEY_RIGHT},       {GLFW_KEY_TAB, KR_KEY_TAB},
      {GLFW_KEY_ENTER, KR_KEY_ENTER},       {GLFW_KEY_BACKSPACE, KR_KEY_DEL},
      {GLFW_KEY_DELETE, KR_KEY_DEL},        {GLFW_KEY_LEFT_SHIFT, KR_KEY_SHIFT},
      {GLFW_KEY_RIGHT_SHIFT, KR_KEY_SHIFT}, {GLFW_KEY_RIGHT_CONTROL, KR_KEY_CTRL},
      {GLFW_KEY_LEFT_ALT, KR_KEY_ALT},      {GLFW_KEY_RIGHT_SUPER, KR_KEY_SUPER},
      {GLFW_KEY_CAPS_LOCK, KR_KEY_CAPSLOCK}, {GLFW_KEY_F1, KR_KEY_F1},
      {GLFW_KEY_F24, KRKey(KR_KEY_F1 + 23)}, {GLFW_KEY_KP_0, KR_KEY_KP0},
      {GLFW_KEY_KP_9, KRKey(KR_KEY_KP0 + 9)}, {GLFW_KEY_KP_DECIMAL, KR_KEY_KP_DECIMAL},
      {GLFW_KEY_KP_EQUAL, KR_KEY_KP_EQUAL}, {GLFW_KEY_KP_ENTER, KR_KEY_KP_ENTER},
      {GLFW_KEY_HOME, KR_KEY_HOME},         {GLFW_KEY_END, KR_KEY_END},
      {GLFW_KEY_PAGE_UP, KR_KEY_PAGEUP},    {GLFW_KEY_PAGE_DOWN, KR_KEY_PAGEDOWN},
      {GLFW_KEY_INSERT, KR_KEY_INSERT},     {GLFW_KEY_PRINT_SCREEN, KR_KEY_UNKNOWN},
      {GLFW_KEY_NUM_LOCK, KR_KEY_UNKNOWN},  {GLFW_KEY_UNKNOWN, KR_KEY_UNKNOWN},
  };
  // The numeric rows pin the ends of runs: 9 is 10 and Z is 36, so with 26 letters in sequence A
  // is 11. The brackets run against GLFW's order, right being 44 and left 45. Several keys may
  // share one result: Backspace and Delete both give KR_KEY_DEL, and both Shift keys give
  // KR_KEY_SHIFT.
  for (const Case& c : cases) EXPECT_EQ(krKeyFromGLFW(c.glfw), c.key) << c.glfw;
}

TEST(Keys, SidesOfThePairedKeys) {
  struct Case {
    int glfw;
    KRKeySide side;
  } cases[] = {
      {GLFW_KEY_LEFT_SHIFT, KR_SIDE_LEFT},    {GLFW_KEY_RIGHT_SHIFT, KR_SIDE_RIGHT},
      {GLFW_KEY_LEFT_CONTROL, KR_SIDE_LEFT},  {GLFW_KEY_RIGHT_CONTROL, KR_SIDE_RIGHT},
      {GLFW_KEY_LEFT_ALT, KR_SIDE_LEFT},      {GLFW_KEY_RIGHT_ALT, KR_SIDE_RIGHT},
      {GLFW_KEY_LEFT_SUPER, KR_SIDE_LEFT},    {GLFW_KEY_RIGHT_SUPER, KR_SIDE_RIGHT},
      {GLFW_KEY_A, KR_SIDE_NONE},             {GLFW_KEY_LEFT, KR_SIDE_NONE},
      {GLFW_KEY_KP_ENTER, KR_SIDE_NONE},
  };
  // The side restores what the shared key code drops. It is given for the modifier pairs only: the
  // left arrow and the keypad's Enter have none.
  for (const Case& c : cases) EXPECT_EQ(krKeySideFromGLFW(c.glfw), c.side) << c.glfw;
}

TEST(Keys, TypedCharactersAsUTF8) {
  struct Case {
    unsigned int codepoint;
    const char* utf8;
  } cases[] = {
      {'a', "a"},           {0x7F, "\x7f"},          {0xE9, "\xc3\xa9"},       {0x7FF, "\xdf\xbf"},
      {0x20AC, "\xe2\x82\xac"}, {0xFFFD, "\xef\xbf\xbd"}, {0x1F600, "\xf0\x9f\x98\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"}, {0xD800, ""},  {0xDFFF, ""},            {0x110000, ""},
      {0, ""},
  };
  // The rows sit at the edges of the encoded lengths: 0x7F takes one byte, 0x7FF two, 0xFFFD three
  // and 0x10FFFF four. For 0xE9 the upper bits 00011 go into 0xC3 and the lower 101001 into 0xA9.
  // Surrogates, values past 0x10FFFF and zero give an empty string.
  for (const Case& c : cases) EXPECT_EQ(krUTF8FromCodepoint(c.codepoint), c.utf8) << c.codepoint;
}

TEST(Buttons, MappingFromGLFW) {
  EXPECT_EQ(krButtonFromGLFW(GLFW_MOUSE_BUTTON_LEFT), 1);
  EXPECT_EQ(krButtonFromGLFW(GLFW_MOUSE_BUTTON_RIGHT), 2);
  EXPECT_EQ(krButtonFromGLFW(GLFW_MOUSE_BUTTON_MIDDLE), 3);
  // Buttons count from 1, so GLFW's last index, 7, becomes 8. An index beyond it gives 0, which is
  // therefore free to mean no button.
  EXPECT_EQ(krButtonFromGLFW(7), 8);
  EXPECT_EQ(krButtonFromGLFW(8), 0);
}
