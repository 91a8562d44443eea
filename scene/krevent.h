// Input events, the handlers that nodes attach to them, and propagation:
// the event walks the graph from a node, its position mapped into each
// node's space, the matching handlers are queued and then called in order
// until one consumes the event.
#pragma once

#include <optional>
#include <string>

#include <lua.hpp>

#include "binding/krobject.h"
#include "gfx/krtypes.h"
#include "scene/krkey.h"

class KRSceneNode;
class KREventHandler;

enum KREventCode {
  KR_EVENT_DOWN = 0x001,
  KR_EVENT_UP = 0x002,
  KR_EVENT_MOVE = 0x004,
  // Seen only by handlers that ask for it (KREventHandler::takes_wheel).
  KR_EVENT_WHEEL = 0x008,
  KR_EVENT_ENTER = 0x010,
  KR_EVENT_EXIT = 0x020,
  KR_EVENT_POINTER = 0x100,
  KR_EVENT_TOUCH = 0x200,
  KR_EVENT_MOUSE = 0x400,
  KR_EVENT_KEY = 0x800,
  // Window and text events: seen only by handlers whose filter names them,
  // so a handler for every event keeps meaning every input event.
  KR_EVENT_WINDOW = 0x1000,
  KR_EVENT_TEXT = 0x2000,

  KR_EVENT_TOUCH_DOWN = 0x301,
  KR_EVENT_TOUCH_UP = 0x302,
  KR_EVENT_TOUCH_MOVE = 0x304,
  KR_EVENT_MOUSE_DOWN = 0x501,
  KR_EVENT_MOUSE_UP = 0x502,
  KR_EVENT_MOUSE_MOVE = 0x504,
  KR_EVENT_MOUSE_WHEEL = 0x508,
  KR_EVENT_KEY_DOWN = 0x801,
  KR_EVENT_KEY_UP = 0x802,
  KR_EVENT_RESIZE = 0x1001,
  KR_EVENT_FOCUS = 0x1002,
  KR_EVENT_TEXT_INPUT = 0x2001,

  // A press, and the moves that cross into or out of a handler's box.
  KR_EVENT_POINTER_DOWN = KR_EVENT_POINTER | KR_EVENT_DOWN,
  KR_EVENT_POINTER_ENTER = KR_EVENT_POINTER | KR_EVENT_ENTER | KR_EVENT_MOVE,
  KR_EVENT_POINTER_EXIT = KR_EVENT_POINTER | KR_EVENT_EXIT | KR_EVENT_MOVE,
};

class KREvent : public KRObject {
 public:
  int get_code() const { return code; }
  void set_code(int value) { code = value; }

  int code = 0;  // KREventCode bits
  float orig_x = 0, orig_y = 0;  // world position, never changed by propagation
  float x = 0, y = 0;            // in the space of the node being examined
  float prev_x = 0, prev_y = 0;  // mapped along with x, y
  int touch = 0;
  int button = 0;
  int key = 0;  // KRKey
  float wheel_x = 0, wheel_y = 0;  // scroll amounts; positive y is away from the user
  int side = 0;                    // KRKeySide of a key event
  std::string text;                // UTF-8 of a text input event
  bool focused = false;            // a focus event: gained (true) or lost
  int width = 0, height = 0;       // a resize event: the window in pixels
  float left = 0, bottom = 0, right = 0, top = 0;  // and the world's new edges
  // Set in the copies handed to handlers.
  KRSceneNode* node = nullptr;
  KREventHandler* handler = nullptr;
  int relay_depth = 0;  // propagations this copy has come through; not a script field
};
KR_DECLARE_CLASS(KREvent);

// Script names of the event codes and keys, ended by a null name.
extern const KREnumName kr_event_code_names[];
extern const KREnumName kr_key_names[];
extern const KREnumName kr_key_side_names[];

// Pushes a new script-visible copy of the event, every field included.
void krLuaPushEvent(lua_State* L, const KREvent& event);

struct KREventBox {
  float x1, y1, x2, y2;  // edges included
};

class KREventHandler {
 public:
  KREventHandler(int filter, std::optional<KREventBox> box) : box(box), filter(filter) {}
  virtual ~KREventHandler() = default;
  KREventHandler(const KREventHandler&) = delete;
  KREventHandler& operator=(const KREventHandler&) = delete;

  // Whether the event matches; may add the enter or exit bits to its code.
  bool hit(KREvent* event) const;
  // Wheel events go only to handlers that take them, so handlers written
  // before the wheel existed never see one.
  virtual bool takes_wheel() const { return filter & KR_EVENT_WHEEL; }
  // Handles the event; true when it is used up. Runs in protected mode: a
  // script error raised here reaches the caller of the propagation.
  virtual bool consume(lua_State* L, KRSceneNode* node, KREvent* event) = 0;

  std::optional<KREventBox> box;
  int filter;  // every bit must be in the event's code
  // Copies of this handler queued by propagations and not yet dispatched;
  // while there are any, the handler outlives its node.
  int running = 0;
  bool delete_pending = false;  // its node died while it was running
  unsigned queued_by = 0;       // the propagation that last queued it
};

// Calls a script function kept by the node: function(event, node).
class KRLuaEventHandler : public KREventHandler {
 public:
  // The node and the function are at the given stack indices.
  KRLuaEventHandler(lua_State* L, int filter, std::optional<KREventBox> box, int node_index, int function_index);
  bool consume(lua_State* L, KRSceneNode* node, KREvent* event) override;

  KRValueRef function;  // the node's
  KRWeakRef<KRSceneNode> node;  // weak: the node owns the handler
};

// For a node being destroyed: deletes the handler, or leaves it to the
// dispatch that has it queued.
void krReleaseEventHandler(KREventHandler* handler);

// Walks the graph from node and dispatches to the handlers that match. The
// event is unchanged afterwards. A handler's script error is raised again
// once the dispatch has cleaned up.
void krPropagateEvent(lua_State* L, KRSceneNode* node, KREvent* event);

// Nodes with a bounding box of their own (meshes, a library above) give it
// to the handler functions through this when they open: true, with the box
// brought up to date, when the object at the stack index has one. Returns
// the one it replaces; null until such a class supplies it.
using KRNodeEventBounds = bool (*)(lua_State* L, int index, KREventBox* box);
KRNodeEventBounds krSetNodeEventBounds(KRNodeEventBounds bounds);
