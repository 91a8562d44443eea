// The one Lua state and the engine's entry points into scripts.
#pragma once

#include <functional>

#include <lua.hpp>

#include "scene/krkey.h"

struct KRLuaModule;
class KREvent;

void krLuaSetup();
// Called before each library module runs, and once more (with null) after
// the last, so a caller can see what each module adds.
using KRLuaModuleHook = std::function<void(lua_State* L, const KRLuaModule* next)>;
// The part of set-up that does not touch the game or the devices: the state
// with its classes, standard libraries, import and log, the kr functions, the
// library modules and the platform values. krLuaTeardown closes it.
void krLuaSetupLibrary(const KRLuaModuleHook& before_module = {});
void krLuaTeardown();
void krLuaReset();
void krLuaSuspend();
void krLuaResume();
void krLuaAdvance(double dt);
void krLuaRender();
void krLuaMouseDown(int button, float x, float y);
void krLuaMouseUp(int button, float x, float y);
void krLuaMouseMove(float x, float y);
// Scroll amounts (positive y away from the user) at a pointer position.
void krLuaMouseWheel(float wheel_x, float wheel_y, float x, float y);
void krLuaTouchDown(int id, float x, float y);
void krLuaTouchUp(int id, float x, float y);
void krLuaTouchMove(int id, float x, float y);
void krLuaKeyDown(KRKey key, KRKeySide side = KR_SIDE_NONE);
void krLuaKeyUp(KRKey key, KRKeySide side = KR_SIDE_NONE);
// Typed characters as UTF-8, apart from the keys that made them.
void krLuaTextInput(const char* utf8);
void krLuaFocus(bool focused);
// The window's new size in pixels. Once scripts run, the viewport is
// fitted again and published, and a "resize" event follows. A size without
// area is ignored.
void krLuaResizeWindow(float width, float height);
void krLuaGameCenterBecameAvailable();
// Publishes the fitted viewport as kr.left, kr.bottom, kr.right, kr.top,
// kr.width and kr.height (done at the first frame and after a resize).
void krLuaPublishViewport(lua_State* L);

// From now on a script error stops the game instead of the process: once
// the report is logged and on_stop called, the game's scripts no longer
// run, and from the next frame the window shows the report until
// krLuaReset, or the frame after krLuaFileChanged, runs the game again.
void krLuaStopAtScriptErrors(void (*on_stop)());
bool krLuaStopped();
void krLuaFileChanged();

// Sees every input event on its way to the game, before delivery; false
// drops it (a replay drops the window's live input). An empty tap ends it.
using KREventTap = std::function<bool(const KREvent& event)>;
void krLuaSetEventTap(KREventTap tap);
// Delivers an event as input does, past the tap: a replay's events.
void krLuaDeliverEvent(const KREvent& event);
// Called in every frame after kr.Render, before the frame is shown: the
// profiler counts the game's drawing and draws its overlay there.
void krLuaSetAfterRender(void (*after)());

// The current state, or null before set-up and after teardown.
lua_State* krLuaState();
// Name of the start script without ".lua", as kr.SetStartScript leaves it.
void krLuaSetStartScript(const char* name);
const char* krLuaStartScript();
