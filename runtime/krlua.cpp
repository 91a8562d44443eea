// The script runtime: set-up, frames, steps, input delivery and teardown of
// the one Lua state. Every call into Lua is protected; an error is fatal,
// or with the development link stops the game behind a screen that shows
// the report until the game runs again.
#include "runtime/krlua.h"

#include <cstring>
#include <string>
#include <utility>

#include <malloc.h>

#include "audio/kraudio.h"
#include "base/krhost.h"
#include "base/krutil.h"
#include "binding/krbarrier.h"
#include "binding/krffi.h"
#include "binding/krfunctions.h"
#include "binding/krluacall.h"
#include "binding/kroptiontables.h"
#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "persist/krstate.h"
#include "runtime/krlibraries.h"
#include "runtime/krlibrarycalls.h"
#include "runtime/krlualibs.h"
#include "runtime/krluaload.h"
#include "runtime/krluamodules.h"
#include "runtime/krluascreens.h"
#include "runtime/krrequire.h"
#include "runtime/krscreenshot.h"
#include "scene/krevent.h"
#include "scene/krscene.h"
#include "services/krverify.h"

namespace {
struct TouchSlot {
  bool active;
  int id;
  float x, y;
};
constexpr int kMaxTouches = 8;
}  // namespace

// The game's run: reset after each state closes (krResetRuntimeRunState)
// but for the stop at a script error, which outlives the state it stopped.
static struct {
  lua_State* L = nullptr;
  bool suspended = false;
  char start_script[128] = "main";
  bool initialized = false;
  bool gamecenter_initialized = false;
  float mouse_prev_x = 0, mouse_prev_y = 0;
  TouchSlot active_touches[kMaxTouches] = {};
  // After a script error with krLuaStopAtScriptErrors: the game's scripts
  // no longer run (failed); at the next frame its state makes way for the
  // screen with the report (screen), until a restart (restart_requested
  // once a file changed).
  void (*on_stop)() = nullptr;
  bool failed = false;
  bool screen = false;
  bool restart_requested = false;
  std::string report;
  KREventTap tap;
  void (*after_render)() = nullptr;
} RT;

lua_State* krLuaState() { return RT.L; }

void krLuaSetStartScript(const char* name) {
  strncpy(RT.start_script, name, sizeof RT.start_script - 1);
  RT.start_script[sizeof RT.start_script - 1] = '\0';
}

const char* krLuaStartScript() { return RT.start_script; }

// Pushes kr.<name> and returns true when it is a function; pushes nothing
// otherwise. A missing kr table or hook is skipped silently.
static bool push_hook(lua_State* L, const char* name) {
  lua_getglobal(L, "kr");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_getfield(L, -1, name);
  lua_remove(L, -2);
  if (lua_isfunction(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

static bool running() { return RT.L && !RT.suspended && (!RT.failed || RT.screen); }

// --- set-up and teardown ---

// check_settings(table, name, known): warns about the keys of a settings
// table that are not keys of known.
static int check_settings(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const char* name = luaL_checkstring(L, 2);
  luaL_checktype(L, 3, LUA_TTABLE);
  krLuaCheckSettings(L, 1, name, 3);
  return 0;
}

// Each module is called with one table of engine helpers that games do not
// see: raise_thread_error(thread, message) re-raises a coroutine's error
// with that coroutine's traceback; check_settings as above.
static void run_library_modules(lua_State* L, const KRLuaModuleHook& before_module) {
  lua_newtable(L);
  lua_pushcfunction(L, krLuaBarrier<krLuaRaiseThreadError>);
  lua_setfield(L, -2, "raise_thread_error");
  lua_pushcfunction(L, krLuaBarrier<check_settings>);
  lua_setfield(L, -2, "check_settings");
  const int helpers = lua_gettop(L);
  lua_newtable(L);
  const int wrapped = lua_gettop(L);
  for (int i = 0; i < kr_num_setup_scripts; ++i) {
    if (before_module) before_module(L, &kr_setup_scripts[i]);
    const char* text = kr_setup_scripts[i].text;
    if (luaL_loadbuffer(L, text, strlen(text), text) != 0) {
      krLog("%s", lua_tostring(L, -1));
      krAbort();
    }
    krLuaNoteLibraryChunk(L);
    krLuaPushKrCopy(L);
    const int before = lua_gettop(L);
    lua_pushvalue(L, before - 1);
    lua_pushvalue(L, helpers);
    krLuaCallProtected(L, 1, 0);
    krLuaWrapNewLibraryFunctions(L, before, wrapped);
    lua_pop(L, 2);
  }
  krLuaWrapLibraryMethods(L, wrapped);
  if (before_module) before_module(L, nullptr);
  lua_pop(L, 2);
}

static void publish_platform(lua_State* L) {
  lua_getglobal(L, "kr");
  lua_pushstring(L, "linux");
  lua_setfield(L, -2, "os");
  lua_pushstring(L, "desktop");
  lua_setfield(L, -2, "form_factor");
  lua_pushinteger(L, 20);
  lua_setfield(L, -2, "performance_score");
  lua_pop(L, 1);
}

void krLuaSetupLibrary(const KRLuaModuleHook& before_module) {
  lua_State* L = luaL_newstate();
  if (!L) {
    krLog("Cannot create lua state: not enough memory.");
    krAbort();
  }
  RT.L = L;
  krSetSavedStateScript(L);
  krLuaOpenEngine(L, krOpenEngine());
  krLuaInstallGameLoader(L);
  krLuaOpenImportAndLog(L);
  run_library_modules(L, before_module);
  publish_platform(L);
}

void krLuaSetup() {
  krDoVerify();
  krAudioInit();
  krLuaSetupLibrary();
  lua_State* L = RT.L;
  krLuaSetStartScript("main");
  krLuaRunFile(L, "config");
  if (!RT.failed && push_hook(L, "_Setup")) krLuaCallProtected(L, 0, 0);
}

// Every library's run state goes with the state (krResetRunState), so the
// next set-up starts as a fresh process would; the window stays.
void krLuaTeardown() {
  if (RT.L) {
    krDeactivateAllScenes(RT.L);
    krLuaCloseState(RT.L);
    RT.L = nullptr;
  }
  krAudioTeardown();
  krResetRunState();
}

void krResetRuntimeRunState() {
  RT.suspended = false;
  RT.initialized = false;
  RT.gamecenter_initialized = false;
  krLuaSetStartScript("main");
}

void krLuaReset() {
  // A game stopped at an error is not saved, as when the error ends the
  // process.
  if (!RT.failed) krSaveState();
  krLuaTeardown();
  // The process keeps freed memory for the frames' sake; a reset, rare and
  // after a whole state went, hands it back.
  malloc_trim(0);
  RT.failed = RT.screen = RT.restart_requested = false;
  krLuaSetup();
}

// --- stopping at script errors ---

static void script_stopped(const std::string& report) {
  // The screen is the engine's own: an error there is the engine's fault.
  if (RT.screen) krAbort();
  RT.failed = true;
  RT.report = report;
  if (RT.on_stop) RT.on_stop();
}

void krLuaStopAtScriptErrors(void (*on_stop)()) {
  RT.on_stop = on_stop;
  krSetScriptStopHandler(script_stopped);
}

bool krLuaStopped() { return RT.failed; }

void krLuaFileChanged() {
  if (RT.failed) RT.restart_requested = true;
}

// The game's state goes; a fresh one shows the report from its first frame.
static void show_stopped_screen() {
  krLuaTeardown();
  krLuaSetupLibrary();
  RT.screen = true;
}

static void run_stopped_screen(lua_State* L) {
  const char* text = kr_stopped_screen_text;
  if (luaL_loadbuffer(L, text, strlen(text), "=stopped screen") != 0) krLuaScriptFailed(L);
  lua_pushstring(L, RT.report.c_str());
  krLuaCallProtected(L, 1, 0);
}

void krLuaSuspend() {
  RT.suspended = true;
  krAudioSuspend();
}

void krLuaResume() {
  RT.suspended = false;
  krAudioResume();
}

// --- frames and steps ---

void krLuaPublishViewport(lua_State* L) {
  float left = krGetViewPortLeftEdge(), right = krGetViewPortRightEdge();
  float bottom = krGetViewPortBottomEdge(), top = krGetViewPortTopEdge();
  float width = right - left, height = top - bottom;
  lua_getglobal(L, "kr");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  const struct { const char* name; float value; } edges[] = {
      {"left", left}, {"bottom", bottom}, {"right", right},
      {"top", top},   {"width", width},   {"height", height},
  };
  for (const auto& edge : edges) {
    lua_pushnumber(L, edge.value);
    lua_setfield(L, -2, edge.name);
  }
  lua_pop(L, 1);
}

void krLuaRender() {
  if (RT.restart_requested) krLuaReset();
  if (RT.failed && !RT.screen) show_stopped_screen();
  if (!running()) return;
  lua_State* L = RT.L;
  if (!RT.initialized) {
    krInitGLState();
    krAdjustViewportAspectRatio();
    krLuaPublishViewport(L);
    if (RT.screen) {
      run_stopped_screen(L);
    } else {
      krLuaRunFile(L, RT.start_script);
    }
    RT.initialized = true;
  }
  krInitGraphics();
  // The start script may have stopped the game.
  if (running() && push_hook(L, "Render")) krLuaCallProtected(L, 0, 0);
  if (RT.after_render) RT.after_render();
  krPresentScreen();
  krTakeScreenshots();
}

void krLuaAdvance(double dt) {
  if (running() && push_hook(RT.L, "Advance")) {
    lua_pushnumber(RT.L, dt);
    krLuaCallProtected(RT.L, 1, 0);
  }
  krAudioGC();
}

static void deliver(const KREvent& event);

void krLuaResizeWindow(float width, float height) {
  // A window of no size (minimised, on some systems) has no fit: the last
  // one stays.
  if (width < 1 || height < 1) return;
  krResizeScreen(static_cast<int>(width), static_cast<int>(height));
  if (!RT.initialized) return;
  krAdjustViewportAspectRatio();
  if (!running()) return;
  krLuaPublishViewport(RT.L);
  KREvent event;
  event.code = KR_EVENT_RESIZE;
  event.width = static_cast<int>(width);
  event.height = static_cast<int>(height);
  event.left = krGetViewPortLeftEdge();
  event.bottom = krGetViewPortBottomEdge();
  event.right = krGetViewPortRightEdge();
  event.top = krGetViewPortTopEdge();
  deliver(event);
}

void krLuaGameCenterBecameAvailable() {
  if (RT.gamecenter_initialized || !running()) return;
  if (push_hook(RT.L, "GameCenterBecameAvailable")) {
    krLuaCallProtected(RT.L, 0, 0);
    RT.gamecenter_initialized = true;
  }
}

// --- input ---

void krLuaSetEventTap(KREventTap tap) { RT.tap = std::move(tap); }

void krLuaSetAfterRender(void (*after)()) { RT.after_render = after; }

void krLuaDeliverEvent(const KREvent& event) {
  if (!running() || !push_hook(RT.L, "HandleEvent")) return;
  krLuaPushEvent(RT.L, event);
  krLuaCallProtected(RT.L, 1, 0);
}

static void deliver(const KREvent& event) {
  if (RT.tap && !RT.tap(event)) return;
  krLuaDeliverEvent(event);
}

static KREvent pointer_event(int code, float x, float y) {
  KREvent event;
  event.code = code;
  event.x = event.orig_x = krGetViewPortX(x);
  event.y = event.orig_y = krGetViewPortY(y);
  return event;
}

static KREvent mouse_event(int code, float x, float y) {
  KREvent event = pointer_event(code, x, y);
  event.prev_x = krGetViewPortX(RT.mouse_prev_x);
  event.prev_y = krGetViewPortY(RT.mouse_prev_y);
  return event;
}

static void deliver_mouse_event(const KREvent& event, float x, float y) {
  deliver(event);
  RT.mouse_prev_x = x;
  RT.mouse_prev_y = y;
}

static void mouse_button_event(int code, int button, float x, float y) {
  KREvent event = mouse_event(code, x, y);
  event.button = button;
  deliver_mouse_event(event, x, y);
}

void krLuaMouseDown(int button, float x, float y) { mouse_button_event(KR_EVENT_MOUSE_DOWN, button, x, y); }
void krLuaMouseUp(int button, float x, float y) { mouse_button_event(KR_EVENT_MOUSE_UP, button, x, y); }
void krLuaMouseMove(float x, float y) { deliver_mouse_event(mouse_event(KR_EVENT_MOUSE_MOVE, x, y), x, y); }

void krLuaMouseWheel(float wheel_x, float wheel_y, float x, float y) {
  KREvent event = mouse_event(KR_EVENT_MOUSE_WHEEL, x, y);
  event.wheel_x = wheel_x;
  event.wheel_y = wheel_y;
  deliver_mouse_event(event, x, y);
}

static TouchSlot* find_touch(int id) {
  for (TouchSlot& slot : RT.active_touches) {
    if (slot.active && slot.id == id) return &slot;
  }
  return nullptr;
}

void krLuaTouchDown(int id, float x, float y) {
  KREvent event = pointer_event(KR_EVENT_TOUCH_DOWN, x, y);
  for (int i = 0; i < kMaxTouches; ++i) {
    TouchSlot& slot = RT.active_touches[i];
    if (!slot.active) {
      slot = {true, id, x, y};
      event.touch = i + 1;
      break;
    }
  }
  if (event.touch == 0) krLog("WARNING: too many touches");
  deliver(event);
}

// Builds the event for a touch in progress; false when the id is not down.
static bool touch_event(int code, int id, float x, float y, KREvent* event, TouchSlot** slot) {
  *slot = find_touch(id);
  if (!*slot) return false;
  *event = pointer_event(code, x, y);
  event->prev_x = krGetViewPortX((*slot)->x);
  event->prev_y = krGetViewPortY((*slot)->y);
  event->touch = static_cast<int>(*slot - RT.active_touches) + 1;
  return true;
}

void krLuaTouchUp(int id, float x, float y) {
  KREvent event;
  TouchSlot* slot;
  if (!touch_event(KR_EVENT_TOUCH_UP, id, x, y, &event, &slot)) return;
  deliver(event);
  slot->active = false;
}

void krLuaTouchMove(int id, float x, float y) {
  KREvent event;
  TouchSlot* slot;
  if (!touch_event(KR_EVENT_TOUCH_MOVE, id, x, y, &event, &slot)) return;
  deliver(event);
  slot->x = x;
  slot->y = y;
}

static void key_event(int code, KRKey key, KRKeySide side) {
  KREvent event;
  event.code = code;
  event.key = key;
  event.side = side;
  deliver(event);
}

void krLuaKeyDown(KRKey key, KRKeySide side) { key_event(KR_EVENT_KEY_DOWN, key, side); }
void krLuaKeyUp(KRKey key, KRKeySide side) { key_event(KR_EVENT_KEY_UP, key, side); }

void krLuaTextInput(const char* utf8) {
  KREvent event;
  event.code = KR_EVENT_TEXT_INPUT;
  event.text = utf8;
  deliver(event);
}

void krLuaFocus(bool focused) {
  KREvent event;
  event.code = KR_EVENT_FOCUS;
  event.focused = focused;
  deliver(event);
}
