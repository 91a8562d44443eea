// Input events as the engine builds them and scripts receive them.
#pragma once

#include <lua.hpp>

#include "render/krtypes.h"
#include "scene/krkey.h"

class KRSceneNode;
class KREventHandler;

enum KREventCode {
  KR_EVENT_DOWN = 0x001,
  KR_EVENT_UP = 0x002,
  KR_EVENT_MOVE = 0x004,
  KR_EVENT_ENTER = 0x010,
  KR_EVENT_EXIT = 0x020,
  KR_EVENT_POINTER = 0x100,
  KR_EVENT_TOUCH = 0x200,
  KR_EVENT_MOUSE = 0x400,
  KR_EVENT_KEY = 0x800,

  KR_EVENT_TOUCH_DOWN = 0x301,
  KR_EVENT_TOUCH_UP = 0x302,
  KR_EVENT_TOUCH_MOVE = 0x304,
  KR_EVENT_MOUSE_DOWN = 0x501,
  KR_EVENT_MOUSE_UP = 0x502,
  KR_EVENT_MOUSE_MOVE = 0x504,
  KR_EVENT_KEY_DOWN = 0x801,
  KR_EVENT_KEY_UP = 0x802,
};

struct KREvent {
  int code = 0;
  float orig_x = 0, orig_y = 0;
  float x = 0, y = 0;
  float prev_x = 0, prev_y = 0;
  int touch = 0;
  int button = 0;
  int key = 0;
  KRSceneNode* node = nullptr;
  KREventHandler* handler = nullptr;
};

// Script names of the event codes and keys, ended by a null name.
extern const KREnumName kr_event_code_names[];
extern const KREnumName kr_key_names[];

// Pushes a new script-visible copy of the event.
void krLuaPushEvent(lua_State* L, const KREvent& event);
