// The one Lua state and the engine's entry points into scripts.
#pragma once

#include <functional>

#include <lua.hpp>

#include "scene/krkey.h"

struct KRLuaModule;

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
void krLuaKeyDown(KRKey key);
void krLuaKeyUp(KRKey key);
void krLuaResizeWindow(float width, float height);
void krLuaGameCenterBecameAvailable();
void krLuaGarbageCollect();
// Publishes the fitted viewport as kr.left, kr.bottom, kr.right, kr.top,
// kr.width and kr.height (done at the first frame).
void krLuaPublishViewport(lua_State* L);

// The current state, or null before set-up and after teardown.
lua_State* krLuaState();
// Name of the start script without ".lua", as kr.SetStartScript leaves it.
void krLuaSetStartScript(const char* name);
const char* krLuaStartScript();
