// The kr functions that attach script event handlers to nodes:
// kr.AddMouseDownHandler(node, function [, x1 [, y1 [, x2 [, y2]]]]) and
// its siblings, which differ only in the event bits they accept.
#include "binding/krargs.h"
#include "binding/krfunctions.h"
#include "binding/krweakref.h"
#include "scene/krevent.h"
#include "scene/krscene.h"

// Checks the node and function a script passes, works out an optional hit box and attaches a
// KRLuaEventHandler to the node. Every registered function takes the same path through
// add_handler, which calls handler_box for the box, then makes the references and hands the new
// handler to the node. The hook below lets a node supply its own box; while it is null, boxes come
// from the arguments alone.
bool (*kr_node_event_bounds)(lua_State* L, int index, KREventBox* box) = nullptr;

// Handlers that look for a press or a crossing on a node with bounds of its
// own use those bounds when no box is given.
static bool wants_own_bounds(int filter) {
  for (int bits : {KR_EVENT_POINTER_DOWN, KR_EVENT_POINTER_ENTER, KR_EVENT_POINTER_EXIT}) {
    // The whole pattern must be present: 0x501 contains 0x101, so a mouse press qualifies, while
    // 0x504 has neither the enter bit 0x010 nor the exit bit 0x020 and does not.
    if ((filter & bits) == bits) return true;
  }
  return false;
}

static std::optional<KREventBox> handler_box(lua_State* L, int nargs, int filter) {
  KREventBox box;
  bool own_bounds = kr_node_event_bounds && (nargs == 3 || (nargs == 2 && wants_own_bounds(filter)));
  if (own_bounds && kr_node_event_bounds(L, 1, &box)) {
    // For a node with its own bounds the third argument is a margin, not x1: bounds 0, 0, 10, 10
    // with margin 2 become -2, -2, 12, 12.
    if (nargs == 3) {
      float margin = krLuaCheckFloat(L, 3);
      box = {box.x1 - margin, box.y1 - margin, box.x2 + margin, box.y2 + margin};
    }
    return box;
  }
  // No box means that position is not tested at all, unlike a very large box.
  if (nargs == 2) return std::nullopt;
  return KREventBox{krLuaCheckFloat(L, 3), krLuaOptFloat(L, 4, -1000000), krLuaOptFloat(L, 5, 1000000),
                    krLuaOptFloat(L, 6, 1000000)};
}

static int add_handler(lua_State* L, int filter) {
  int nargs = krLuaCheckNArgs(L, 2);
  KRSceneNode* node = kr_expect_KRSceneNode(L, 1);
  if (!lua_isfunction(L, 2)) return luaL_error(L, "argument not a function");
  std::optional<KREventBox> box = handler_box(L, nargs, filter);
  // References are made only after the argument checks, which can raise a script error, so a
  // rejected call leaves none behind in the tables.
  int node_wref = krLuaAddWeakRef(L, 1);
  int function_ref = krLuaAddRef(L, 1, 2);
  node->add_event_handler(new KRLuaEventHandler(filter, box, function_ref, node_wref));
  lua_pushvalue(L, 1);
  return 1;
}

// The event bits each one accepts (KREventCode).
KR_FUNCTION(27, AddEventHandler) { return add_handler(L, 0); }
// The wheel code 0x508 contains 0x500 too, but this filter lacks the bit 0x008 that takes_wheel
// looks for, so wheel events are refused before the filter is compared.
KR_FUNCTION(28, AddMouseHandler) { return add_handler(L, 0x500); }
KR_FUNCTION(29, AddMouseDownHandler) { return add_handler(L, 0x501); }
KR_FUNCTION(30, AddMouseUpHandler) { return add_handler(L, 0x502); }
KR_FUNCTION(31, AddMouseMoveHandler) { return add_handler(L, 0x504); }
KR_FUNCTION(32, AddMouseEnterHandler) { return add_handler(L, 0x514); }
KR_FUNCTION(33, AddMouseExitHandler) { return add_handler(L, 0x524); }
KR_FUNCTION(34, AddTouchHandler) { return add_handler(L, 0x300); }
KR_FUNCTION(35, AddTouchDownHandler) { return add_handler(L, 0x301); }
KR_FUNCTION(36, AddTouchUpHandler) { return add_handler(L, 0x302); }
KR_FUNCTION(37, AddTouchMoveHandler) { return add_handler(L, 0x304); }
KR_FUNCTION(38, AddTouchEnterHandler) { return add_handler(L, 0x314); }
KR_FUNCTION(39, AddTouchExitHandler) { return add_handler(L, 0x324); }
KR_FUNCTION(40, AddPointerHandler) { return add_handler(L, 0x100); }
KR_FUNCTION(41, AddPointerDownHandler) { return add_handler(L, 0x101); }
KR_FUNCTION(42, AddPointerUpHandler) { return add_handler(L, 0x102); }
KR_FUNCTION(43, AddPointerMoveHandler) { return add_handler(L, 0x104); }
KR_FUNCTION(44, AddPointerEnterHandler) { return add_handler(L, 0x114); }
KR_FUNCTION(45, AddPointerExitHandler) { return add_handler(L, 0x124); }
KR_FUNCTION(46, AddKeyHandler) { return add_handler(L, 0x800); }
KR_FUNCTION(47, AddKeyUpHandler) { return add_handler(L, 0x802); }
KR_FUNCTION(48, AddKeyDownHandler) { return add_handler(L, 0x801); }
KR_FUNCTION(132, AddMouseWheelHandler) { return add_handler(L, 0x508); }
