// The one Lua state and the engine's entry points into scripts.
#pragma once

#include <lua.hpp>

#include "scene/krkey.h"

void krLuaSetup();
void krLuaTeardown();
void krLuaReset();
void krLuaSuspend();
void krLuaResume();
void krLuaAdvance(double dt);
void krLuaRender();
void krLuaMouseDown(int button, float x, float y);
void krLuaMouseUp(int button, float x, float y);
void krLuaMouseMove(float x, float y);
void krLuaTouchDown(int id, float x, float y);
void krLuaTouchUp(int id, float x, float y);
void krLuaTouchMove(int id, float x, float y);
void krLuaKeyDown(KRKey key);
void krLuaKeyUp(KRKey key);
void krLuaResizeWindow(float width, float height);
void krLuaGameCenterBecameAvailable();
void krLuaGarbageCollect();

// The current state, or null before set-up and after teardown.
lua_State* krLuaState();
// Name of the start script without ".lua", as kr.SetStartScript leaves it.
void krLuaSetStartScript(const char* name);
const char* krLuaStartScript();
