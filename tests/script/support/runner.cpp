// Runs Lua tests inside the real runtime: the game directory's config and
// start script run as in the real program, in a real window, and then every
// test registered by the test file runs, each in a protected call.
//
//   karvel_script_runner <game dir> <test file> <check library>
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <lua.hpp>

#include "app/krclient.h"
#include "base/krresource.h"
#include "base/krutil.h"
#include "nodes/krfont.h"
#include "runtime/krlua.h"
#include "scene/krevent.h"
#include "scene/krlayercull.h"

static struct {
  KRClient* client = nullptr;
  bool capturing = false;
  std::vector<std::string> log_lines;
  std::vector<unsigned char> snapshot;
  int snapshot_width = 0, snapshot_height = 0;
} RUNNER;

static void capture_line(const char* line) {
  RUNNER.log_lines.push_back(line);
  fprintf(stderr, "%s\n", line);
}

// runner.frames(n): n real frames of the frame loop, input included.
static int runner_frames(lua_State* L) {
  int n = static_cast<int>(luaL_optinteger(L, 1, 1));
  for (int i = 0; i < n; ++i) RUNNER.client->loop().run_frame();
  return 0;
}

// runner.snapshot(): draws one frame, as the next frame would show it, and
// keeps its pixels; runner.pixel(x, y) then reads them, top-left origin.
// Reading the front buffer after a swap is unreliable on software drivers.
// The window's back buffer is read even when the frame was drawn offscreen.
static int runner_snapshot(lua_State*) {
  krLuaRender();
  glfwGetFramebufferSize(RUNNER.client->window(), &RUNNER.snapshot_width, &RUNNER.snapshot_height);
  RUNNER.snapshot.assign(static_cast<size_t>(RUNNER.snapshot_width) * RUNNER.snapshot_height * 4, 0);
  GLint read_framebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &read_framebuffer);
  glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, RUNNER.snapshot_width, RUNNER.snapshot_height, GL_RGBA, GL_UNSIGNED_BYTE,
               RUNNER.snapshot.data());
  glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, static_cast<GLuint>(read_framebuffer));
  return 0;
}

static int runner_pixel(lua_State* L) {
  int x = static_cast<int>(luaL_checkinteger(L, 1));
  int y = static_cast<int>(luaL_checkinteger(L, 2));
  if (RUNNER.snapshot.empty()) return luaL_error(L, "runner.pixel needs runner.snapshot() first");
  if (x < 0 || y < 0 || x >= RUNNER.snapshot_width || y >= RUNNER.snapshot_height) {
    return luaL_error(L, "pixel (%d, %d) is outside the %dx%d window", x, y, RUNNER.snapshot_width,
                      RUNNER.snapshot_height);
  }
  size_t row = static_cast<size_t>(RUNNER.snapshot_height - 1 - y);
  const unsigned char* rgba = &RUNNER.snapshot[(row * RUNNER.snapshot_width + x) * 4];
  for (int i = 0; i < 4; ++i) lua_pushinteger(L, rgba[i]);
  return 4;
}

// runner.snapshot_pixels(): every pixel of the last snapshot, as one string.
static int runner_snapshot_pixels(lua_State* L) {
  if (RUNNER.snapshot.empty()) return luaL_error(L, "runner.snapshot_pixels needs runner.snapshot() first");
  lua_pushlstring(L, reinterpret_cast<const char*>(RUNNER.snapshot.data()), RUNNER.snapshot.size());
  return 1;
}

// runner.set_culling(on): whether layers skip the entries off the view.
static int runner_set_culling(lua_State* L) {
  krSetCulling(lua_toboolean(L, 1));
  return 0;
}

static int runner_window_size(lua_State* L) {
  int width, height;
  glfwGetWindowSize(RUNNER.client->window(), &width, &height);
  lua_pushinteger(L, width);
  lua_pushinteger(L, height);
  return 2;
}

// runner.capture_log(): start collecting log lines; runner.log(): the lines so far.
static int runner_capture_log(lua_State*) {
  RUNNER.log_lines.clear();
  krSetLogSink(capture_line);
  return 0;
}

static int runner_log(lua_State* L) {
  lua_createtable(L, static_cast<int>(RUNNER.log_lines.size()), 0);
  for (size_t i = 0; i < RUNNER.log_lines.size(); ++i) {
    lua_pushstring(L, RUNNER.log_lines[i].c_str());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

// The runtime's input entry points, as the host calls them.
static float arg_float(lua_State* L, int i) { return static_cast<float>(luaL_checknumber(L, i)); }
static int arg_int(lua_State* L, int i) { return static_cast<int>(luaL_checkinteger(L, i)); }

static int runner_mouse_down(lua_State* L) { krLuaMouseDown(arg_int(L, 1), arg_float(L, 2), arg_float(L, 3)); return 0; }
static int runner_mouse_up(lua_State* L) { krLuaMouseUp(arg_int(L, 1), arg_float(L, 2), arg_float(L, 3)); return 0; }
static int runner_mouse_move(lua_State* L) { krLuaMouseMove(arg_float(L, 1), arg_float(L, 2)); return 0; }
static int runner_touch_down(lua_State* L) { krLuaTouchDown(arg_int(L, 1), arg_float(L, 2), arg_float(L, 3)); return 0; }
static int runner_touch_up(lua_State* L) { krLuaTouchUp(arg_int(L, 1), arg_float(L, 2), arg_float(L, 3)); return 0; }
static int runner_touch_move(lua_State* L) { krLuaTouchMove(arg_int(L, 1), arg_float(L, 2), arg_float(L, 3)); return 0; }
static int runner_key_down(lua_State* L) { krLuaKeyDown(KRKey(arg_int(L, 1))); return 0; }
static int runner_key_up(lua_State* L) { krLuaKeyUp(KRKey(arg_int(L, 1))); return 0; }
// runner.resize(w, h): the window reports a new size, as its size callback does.
static int runner_resize(lua_State* L) { krLuaResizeWindow(arg_float(L, 1), arg_float(L, 2)); return 0; }
static int runner_advance(lua_State* L) { krLuaAdvance(luaL_checknumber(L, 1)); return 0; }
static int runner_suspend(lua_State*) { krLuaSuspend(); return 0; }
static int runner_resume(lua_State*) { krLuaResume(); return 0; }
static int runner_gamecenter(lua_State*) { krLuaGameCenterBecameAvailable(); return 0; }

// runner.event_prev(event): the previous position an event carries, which
// scripts cannot see.
static int runner_event_prev(lua_State* L) {
  KREvent* event = kr_expect_KREvent(L, 1);
  lua_pushnumber(L, event->prev_x);
  lua_pushnumber(L, event->prev_y);
  return 2;
}

// runner.freetype_glyph(path, pixel_size, code): FreeType's own rendering of
// the character with default hinting, as {width, rows, left, top, coverage},
// coverage[row][column] from the top row, for comparing with what the
// engine draws. Nil when FreeType fails.
static int runner_freetype_glyph(lua_State* L) {
  char* path = krResourcePath(luaL_checkstring(L, 1), "");
  FT_UInt size = static_cast<FT_UInt>(luaL_checkinteger(L, 2));
  FT_ULong code = static_cast<FT_ULong>(luaL_checkinteger(L, 3));
  FT_Library library;
  if (FT_Init_FreeType(&library)) return luaL_error(L, "FreeType cannot start");
  FT_Face face;
  int results = 0;
  if (FT_New_Face(library, path, 0, &face) == 0) {
    if (FT_Set_Pixel_Sizes(face, 0, size) == 0 && FT_Load_Char(face, code, FT_LOAD_RENDER) == 0) {
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      lua_createtable(L, 0, 5);
      lua_pushinteger(L, bitmap.width);
      lua_setfield(L, -2, "width");
      lua_pushinteger(L, bitmap.rows);
      lua_setfield(L, -2, "rows");
      lua_pushinteger(L, face->glyph->bitmap_left);
      lua_setfield(L, -2, "left");
      lua_pushinteger(L, face->glyph->bitmap_top);
      lua_setfield(L, -2, "top");
      lua_createtable(L, bitmap.rows, 0);
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        lua_createtable(L, bitmap.width, 0);
        for (unsigned column = 0; column < bitmap.width; ++column) {
          lua_pushinteger(L, bitmap.buffer[row * bitmap.pitch + column]);
          lua_rawseti(L, -2, column + 1);
        }
        lua_rawseti(L, -2, row + 1);
      }
      lua_setfield(L, -2, "coverage");
      results = 1;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  delete[] path;
  return results;
}

// runner.glyph_pages(): how many glyph pages the vector fonts share now.
static int runner_glyph_pages(lua_State* L) {
  lua_pushinteger(L, krGlyphPageCount());
  return 1;
}

// runner.heap_bytes(): the bytes the C heap has handed out and not taken back.
static int runner_heap_bytes(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(mallinfo2().uordblks));
  return 1;
}

static const luaL_Reg runner_functions[] = {
    {"frames", runner_frames},         {"snapshot", runner_snapshot},
    {"pixel", runner_pixel},           {"snapshot_pixels", runner_snapshot_pixels},
    {"set_culling", runner_set_culling},
    {"window_size", runner_window_size}, {"capture_log", runner_capture_log},
    {"log", runner_log},               {"mouse_down", runner_mouse_down},
    {"mouse_up", runner_mouse_up},     {"mouse_move", runner_mouse_move},
    {"touch_down", runner_touch_down}, {"touch_up", runner_touch_up},
    {"touch_move", runner_touch_move}, {"key_down", runner_key_down},
    {"key_up", runner_key_up},         {"advance", runner_advance},
    {"resize", runner_resize},
    {"suspend", runner_suspend},       {"resume", runner_resume},
    {"gamecenter_available", runner_gamecenter}, {"event_prev", runner_event_prev},
    {"freetype_glyph", runner_freetype_glyph}, {"glyph_pages", runner_glyph_pages},
    {"heap_bytes", runner_heap_bytes},
    {nullptr, nullptr},
};

static int traceback(lua_State* L) {
  lua_getglobal(L, "debug");
  lua_getfield(L, -1, "traceback");
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

static bool run_file(lua_State* L, const char* path) {
  lua_pushcfunction(L, traceback);
  bool ok = luaL_loadfile(L, path) == 0 && lua_pcall(L, 0, 0, -2) == 0;
  if (!ok) fprintf(stderr, "%s\n", lua_tostring(L, -1));
  lua_settop(L, 0);
  return ok;
}

// Runs every test the file registered with test(name, fn); returns failures.
static int run_tests(lua_State* L) {
  lua_getglobal(L, "check_run_all");
  lua_pushcfunction(L, traceback);
  lua_insert(L, -2);
  if (lua_pcall(L, 0, 1, -2) != 0) {
    fprintf(stderr, "%s\n", lua_tostring(L, -1));
    return 1;
  }
  int failures = static_cast<int>(lua_tointeger(L, -1));
  lua_settop(L, 0);
  return failures;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s <game dir> <test file> <check library>\n", argv[0]);
    return 2;
  }
  KRClient client;
  RUNNER.client = &client;
  KRCommandLine command_line;
  command_line.dir = argv[1];
  if (int status = client.start(command_line)) return status;
  client.loop().start_clock();
  client.loop().run_frame();  // the first frame runs the start script

  lua_State* L = krLuaState();
  luaL_register(L, "runner", runner_functions);
  lua_pop(L, 1);
  int failures = 1;
  if (run_file(L, argv[3]) && run_file(L, argv[2])) failures = run_tests(L);
  krSetLogSink(nullptr);
  client.shutdown();
  return failures == 0 ? 0 : 1;
}
