#include "app/krgametest.h"

#include <glob.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/krclient.h"
#include "app/krcommandline.h"
#include "app/krgametestlib.h"
#include "app/krpicturecompare.h"
#include "base/krhost.h"
#include "base/kroutside.h"
#include "base/krutil.h"
#include "binding/krluacall.h"
#include "binding/krobject.h"
#include "gfx/krgraphics.h"
#include "runtime/krlua.h"
#include "runtime/krlualibs.h"
#include "scene/krevent.h"
#include "scene/krscene.h"

// A fixed clock, so that a game seeding its random stream from os.time
// plays the same way in every run of its tests.
static const double kTestEpoch = 1700000000;

// Per process: one session of tests spans the runs it resets.
static struct {
  KRClient* client = nullptr;
  std::string dir;
  int steps = 0;  // in this test
  bool injecting = false;
  std::set<std::string> held;  // key names
  const char* running = nullptr;  // the test's line, while it runs
} GT;

// --- what the game reads from outside ---

namespace {
// Tests see a clock that moves with their steps, and the keys they hold.
class TestTape : public KROutsideTape {
 public:
  void pass(const char* source, std::string* value) override {
    double dt = kr_fixed_update_time > 0 ? kr_fixed_update_time : 1.0 / 60;
    char text[32];
    if (strcmp(source, "os.time") == 0) {
      snprintf(text, sizeof text, "%.17g", kTestEpoch + static_cast<int>(GT.steps * dt));
      *value = text;
    } else if (strcmp(source, "os.clock") == 0) {
      snprintf(text, sizeof text, "%.17g", GT.steps * dt);
      *value = text;
    } else if (strncmp(source, "kr.IsKeyDown ", 13) == 0) {
      *value = GT.held.count(source + 13) ? "1" : "0";
    }
  }
  bool replaying() const override { return false; }
};
}  // namespace

// --- driving the game ---

static void run_step() {
  if (kr_quit) return;
  GT.client->render();
  GT.client->swap_and_poll();
  double dt = kr_fixed_update_time > 0 ? kr_fixed_update_time : 1.0 / 60;
  GT.client->advance(dt);
  ++GT.steps;
}

static int engine_steps(lua_State* L) {
  int n = static_cast<int>(luaL_optinteger(L, 1, 1));
  if (n < 0) return luaL_error(L, "t:steps needs a count of 0 or more, not %d", n);
  for (int i = 0; i < n; ++i) run_step();
  return 0;
}

// Input the test gives goes through the runtime's entry points as the
// window's does; the window's own input is dropped.
template <class Deliver>
static void inject(Deliver deliver) {
  GT.injecting = true;
  deliver();
  GT.injecting = false;
}

static int engine_key(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  bool down = lua_toboolean(L, 2);
  const KREnumName* key = kr_key_names;
  while (key->name && strcmp(key->name, name) != 0) ++key;
  if (!key->name) return luaL_error(L, "no key is named %s", name);
  KRKey code = static_cast<KRKey>(key->value);
  if (down) {
    GT.held.insert(name);
    inject([code] { krLuaKeyDown(code); });
  } else {
    GT.held.erase(name);
    inject([code] { krLuaKeyUp(code); });
  }
  return 0;
}

// The window pixel of a world position: the viewport's mapping is affine.
static void window_pixel(float x, float y, float* px, float* py) {
  float x0 = krGetViewPortX(0), y0 = krGetViewPortY(0);
  *px = (x - x0) / (krGetViewPortX(1) - x0);
  *py = (y - y0) / (krGetViewPortY(1) - y0);
}

static int engine_pointer(lua_State* L) {
  const char* kind = luaL_checkstring(L, 1);
  float px, py;
  window_pixel(static_cast<float>(luaL_checknumber(L, 2)), static_cast<float>(luaL_checknumber(L, 3)), &px, &py);
  int button = static_cast<int>(luaL_optinteger(L, 4, 1));
  if (strcmp(kind, "move") == 0) {
    inject([=] { krLuaMouseMove(px, py); });
  } else if (strcmp(kind, "down") == 0) {
    inject([=] { krLuaMouseDown(button, px, py); });
  } else {
    inject([=] { krLuaMouseUp(button, px, py); });
  }
  return 0;
}

// The node's children in draw order, as a Lua array.
static int engine_children(lua_State* L) {
  lua_newtable(L);
  if (!kr_is_KRSceneNode(L, 1)) return 1;
  int n = 0;
  for (KRSceneNode* child : krChildrenOf(kr_expect_KRSceneNode(L, 1))) {
    if (krLuaPushObject(L, child)) lua_rawseti(L, -2, ++n);
  }
  return 1;
}

// --- pictures ---

// Draws the frame as the next one would show and reads back the window
// pixels of the world rectangle, or of the whole window; rows from the
// bottom, 0xAARRGGBB.
static KRPicture capture(lua_State* L) {
  krLuaRender();
  int width, height;
  glfwGetFramebufferSize(GT.client->window(), &width, &height);
  int x1 = 0, y1 = 0, x2 = width, y2 = height;
  if (!lua_isnoneornil(L, 4)) {
    float left, bottom, right, top;
    window_pixel(static_cast<float>(luaL_checknumber(L, 4)), static_cast<float>(luaL_checknumber(L, 5)), &left,
                 &bottom);
    window_pixel(static_cast<float>(luaL_checknumber(L, 6)), static_cast<float>(luaL_checknumber(L, 7)), &right,
                 &top);
    // Window rows count down; read-back rows count up.
    x1 = std::max(0, static_cast<int>(std::min(left, right) + 0.5f));
    x2 = std::min(width, static_cast<int>(std::max(left, right) + 0.5f));
    y1 = std::max(0, height - static_cast<int>(std::max(bottom, top) + 0.5f));
    y2 = std::min(height, height - static_cast<int>(std::min(bottom, top) + 0.5f));
  }
  KRPicture picture;
  picture.width = std::max(0, x2 - x1);
  picture.height = std::max(0, y2 - y1);
  std::vector<unsigned char> rgba(static_cast<size_t>(picture.width) * picture.height * 4);
  GLint read_framebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &read_framebuffer);
  glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!rgba.empty()) glReadPixels(x1, y1, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, static_cast<GLuint>(read_framebuffer));
  GT.client->swap_and_poll();
  picture.pixels.resize(rgba.size() / 4);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const unsigned char* p = &rgba[i * 4];
    picture.pixels[i] = 0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  return picture;
}

// engine.compare_image(name, tolerance, max_pixels [, left, bottom, right,
// top]): nil, or what differs.
static int engine_compare_image(lua_State* L) {
  std::string name = luaL_checkstring(L, 1);
  int tolerance = static_cast<int>(luaL_checkinteger(L, 2));
  int max_pixels = static_cast<int>(luaL_checkinteger(L, 3));
  KRPicture actual = capture(L);
  std::string problem = krCompareWithPicture(actual, GT.dir + "/tests", name, tolerance, max_pixels);
  if (problem.empty()) return 0;
  lua_pushstring(L, problem.c_str());
  return 1;
}

static const luaL_Reg engine_functions[] = {
    {"steps", engine_steps},       {"key", engine_key},
    {"pointer", engine_pointer},   {"children", engine_children},
    {"compare_image", engine_compare_image}, {nullptr, nullptr},
};

// --- running ---

static std::vector<std::string> test_files(const std::string& dir) {
  std::vector<std::string> files;
  glob_t found;
  if (glob((dir + "/tests/test_*.lua").c_str(), 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) files.push_back(found.gl_pathv[i]);
  }
  globfree(&found);
  std::sort(files.begin(), files.end());
  return files;
}

// Empties the saved state's files, keeping the folders: every test starts
// as a first-time player.
static void forget_saves(const std::string& home) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(home, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error)) std::filesystem::remove(it->path(), error);
  }
}

// A game script error ends the process; the test that was running fails.
static void report_abort() {
  if (GT.running) printf("FAIL  %s: the game stopped with the script error above\n", GT.running);
  fflush(stdout);
}

// Leaves the test library's table on the stack.
static void push_test_library(lua_State* L) {
  const char* text = kr_game_test_text;
  if (luaL_loadbuffer(L, text, strlen(text), "=karvel --test") != 0) {
    krLog("%s", lua_tostring(L, -1));
    krAbort();
  }
  lua_newtable(L);
  luaL_register(L, nullptr, engine_functions);
  krLuaCallProtected(L, 1, 1);
}

// Calls library.<name>(args on the stack); false with the error's text on
// the stack when the call fails.
static bool call(lua_State* L, int library, const char* name, int nargs, int nresults) {
  lua_getfield(L, library, name);
  lua_insert(L, -nargs - 1);
  if (lua_pcall(L, nargs, nresults, 0) == 0) return true;
  // A failed check raises a table with the message.
  if (lua_istable(L, -1)) lua_getfield(L, -1, "message");
  if (!lua_isstring(L, -1)) lua_pushliteral(L, "an error that is not a text");
  return false;
}

// Starts the game afresh, runs its first frame, loads the test file and
// runs test index (1-based). Returns the number of tests in the file, or
// -1 when the file itself fails (its line is then printed).
static int run_test(const std::string& file, const std::string& shown, int index, bool* passed) {
  GT.steps = 0;
  GT.held.clear();
  run_step();
  lua_State* L = krLuaState();
  int top = lua_gettop(L);
  push_test_library(L);
  int library = lua_gettop(L);
  int count = -1;
  if (luaL_loadfile(L, file.c_str()) != 0 || !call(L, library, "load", 1, 1)) {
    printf("FAIL  %s: %s\n", shown.c_str(), lua_tostring(L, -1));
  } else if ((count = static_cast<int>(lua_tointeger(L, -1))) == 0) {
    printf("FAIL  %s: the file registers no test (test(\"name\", function(t) ... end))\n", shown.c_str());
    count = -1;
  } else {
    lua_pushinteger(L, index);
    call(L, library, "name", 1, 1);
    std::string line = shown + ": " + (lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
    GT.running = line.c_str();
    lua_pushinteger(L, index);
    call(L, library, "run", 1, 1);
    *passed = lua_isnil(L, -1);
    GT.running = nullptr;
    if (*passed) {
      printf("ok    %s\n", line.c_str());
    } else {
      printf("FAIL  %s: %s\n", line.c_str(), lua_tostring(L, -1));
    }
  }
  fflush(stdout);
  lua_settop(L, top);
  return count;
}

int krGameTestMain(KRClient& client, const KRCommandLine& command_line) {
  GT.client = &client;
  GT.dir = command_line.dir;
  std::vector<std::string> files = test_files(GT.dir);
  if (files.empty()) {
    krLog("karvel: no tests in %s/tests (test files are named test_*.lua)", GT.dir.c_str());
    return 1;
  }
  char pattern[] = "/tmp/karvel-test-home.XXXXXX";
  if (!mkdtemp(pattern)) {
    krLog("karvel: cannot make a home for the tests under /tmp: %s", strerror(errno));
    return 1;
  }
  std::string home = pattern;
  setenv("HOME", home.c_str(), 1);
  TestTape tape;
  krSetOutsideTape(&tape);
  krLuaSetEventTap([](const KREvent&) { return GT.injecting; });
  atexit(report_abort);
  krLuaSetRunSeed(1);
  int status = client.start(command_line);
  if (status != 0) return status;
  glfwSwapInterval(0);
  int tests = 0, failures = 0;
  bool fresh = true;
  for (const std::string& file : files) {
    std::string shown = file.substr(GT.dir.size() + 1);
    for (int index = 1, count = 1; index <= count; ++index, ++tests) {
      if (!fresh) {
        krLuaReset();
        forget_saves(home);
      }
      fresh = false;
      bool passed = false;
      count = run_test(file, shown, index, &passed);
      if (!passed) ++failures;
    }
  }
  printf("karvel: %d tests, %d failed\n", tests, failures);
  fflush(stdout);
  client.shutdown();
  krSetOutsideTape(nullptr);
  krLuaSetEventTap(nullptr);
  std::error_code error;
  std::filesystem::remove_all(home, error);
  return failures == 0 ? 0 : 1;
}
