-- Event propagation through real scene nodes: handler order, consuming,
-- hiding, the exclusive receiver, pausing, boxes, enter and exit, and
-- handlers that change or collect the scene while they run.

local calls

-- A handler that records name and returns result.
local function rec(name, result)
  return function(event, node)
    calls[#calls + 1] = name
    return result
  end
end

local function ev(code, x, y)
  return kr.Event(x or 0, y or 0, x or 0, y or 0, 0, 0, "unknown", code)
end

-- Propagates from root and returns the names of the handlers called.
local function fire(root, event)
  calls = {}
  kr.PropagateEvent(root, event)
  return calls
end

-- The window pixel at which the runtime sees world point (x, y).
local function pixel(x, y)
  local w, h = runner.window_size()
  return (x - kr.left) / kr.width * w, (kr.top - y) / kr.height * h
end

-- Sends real mouse moves through the runtime's entry point to root.
local function with_hook(root, fn)
  local saved = kr.HandleEvent
  kr.HandleEvent = function(e) kr.PropagateEvent(root, e) end
  local ok, err = pcall(fn)
  kr.HandleEvent = saved
  if not ok then error(err, 0) end
end

local function move_to(x, y)
  calls = {}
  runner.mouse_move(pixel(x, y))
  return calls
end

test("propagation cases", function()
  local cases = {
    {"the front-most node's handler consumes first", function()
      local front, back = kr.SceneNode(), kr.SceneNode()
      kr.AddMouseDownHandler(front, rec("front"))
      kr.AddMouseDownHandler(back, rec("back"))
      return kr.Layer(front, back), {"front"}
    end},
    {"false passes the event to the node behind", function()
      local front, back = kr.SceneNode(), kr.SceneNode()
      kr.AddMouseDownHandler(front, rec("front", false))
      kr.AddMouseDownHandler(back, rec("back", false))
      return kr.Layer(front, back), {"front", "back"}
    end},
    {"newest handler of a node first, then the older one", function()
      local n = kr.SceneNode()
      kr.AddMouseDownHandler(n, rec("old"))
      kr.AddMouseHandler(n, rec("new", false))
      return n, {"new", "old"}
    end},
    {"any result but false consumes", function()
      local n = kr.SceneNode()
      kr.AddMouseDownHandler(n, rec("old"))
      kr.AddMouseDownHandler(n, rec("new", 0))
      return n, {"new"}
    end},
    {"a match hides the subtree but not the siblings", function()
      local child, sibling = kr.SceneNode(), kr.SceneNode()
      local parent = kr.Wrap(child)
      kr.AddMouseDownHandler(child, rec("child"))
      kr.AddMouseDownHandler(parent, rec("parent", false))
      kr.AddMouseDownHandler(sibling, rec("sibling"))
      return kr.Layer(parent, sibling), {"parent", "sibling"}
    end},
    {"handlers that do not match leave the subtree open", function()
      local child = kr.SceneNode()
      local parent = kr.Wrap(child)
      kr.AddKeyHandler(parent, rec("parent"))
      kr.AddMouseDownHandler(child, rec("child"))
      return parent, {"child"}
    end},
    {"a paused subtree sees nothing", function()
      local child, other = kr.SceneNode(), kr.SceneNode()
      local paused = kr.Wrap(child)
      kr.AddMouseDownHandler(child, rec("child"))
      kr.AddMouseDownHandler(paused, rec("paused"))
      kr.AddMouseDownHandler(other, rec("other"))
      paused:Pause()
      return kr.Layer(paused, other), {"other"}
    end},
    {"a node reachable twice has its handler called once", function()
      local n = kr.SceneNode()
      kr.AddMouseDownHandler(n, rec("n", false))
      return kr.Layer(n, kr.Wrap(n), n), {"n"}
    end},
    {"a scale by zero shields its child from pointer events", function()
      local n = kr.SceneNode()
      kr.AddEventHandler(n, rec("any"))
      return kr.Translate(kr.Scale(n, 0), 100, 100), {}
    end},
  }
  for _, case in ipairs(cases) do
    local root, expected = case[2]()
    check_eq(fire(root, ev("mouse_down", 0.1, 0.1)), expected, case[1])
  end
end)

test("handlers see their node and the point in its own space", function()
  local n = kr.SceneNode()
  local seen
  kr.AddMouseDownHandler(n, function(e, node) seen = {e = e, node = node} end)
  local root = kr.Layer(kr.Translate(kr.Scale(n, 2), 10, 20))
  local event = ev("mouse_down", 15, 25)
  kr.PropagateEvent(root, event)
  check(rawequal(seen.node, n), "the node is passed")
  check(not rawequal(seen.e, event), "a new event object")
  check_eq({seen.e.x, seen.e.y, seen.e.orig_x, seen.e.orig_y}, {2.5, 2.5, 15, 25})
  check_eq(seen.e.event, "mouse_down")
  check_eq({event.x, event.y}, {15, 25}, "the propagated event is unchanged")
end)

test("rotations about a centre map the point back", function()
  local n = kr.SceneNode()
  local at
  kr.AddMouseDownHandler(n, function(e) at = {e.x, e.y} end)
  kr.PropagateEvent(kr.Rotate(n, 90), ev("mouse_down", 0, 1))
  check_near(at[1], 1, 1e-6)
  check_near(at[2], 0, 1e-6)
  kr.PropagateEvent(kr.Rotate(n, 90, 1, 1), ev("mouse_down", 1, 2))
  check_near(at[1], 2, 1e-6)
  check_near(at[2], 1, 1e-6)
end)

test("a scale that cannot be inverted shields its child and leaves the event as it was", function()
  local n, m = kr.SceneNode(), kr.SceneNode()
  kr.AddMouseDownHandler(n, rec("n"))
  kr.AddMouseDownHandler(m, rec("m"))
  local event = ev("mouse_down", 3, 4)
  check_eq(fire(kr.Layer(kr.Scale(n, 1, 1, 0.5), kr.Translate(m, 1, 1)), event), {"m"})
  check_eq({event.x, event.y, event.orig_x, event.orig_y}, {3, 4, 3, 4})
  local flat = kr.Layer(kr.Scale(n, 0, 1), kr.Scale(n, 1, 1, 1, 0))
  check_eq(fire(flat, event), {})
end)

test("the exclusive receiver alone gets events, in coordinates mapped by its ancestors", function()
  local receiver, other = kr.SceneNode(), kr.SceneNode()
  local moved = kr.Translate(receiver, 10, 20)
  local at
  kr.AddMouseDownHandler(receiver, function(e) at = {e.x, e.y}; calls[#calls + 1] = "receiver" end)
  kr.AddMouseDownHandler(moved, rec("ancestor"))
  kr.AddMouseDownHandler(other, rec("other"))
  local root = kr.Layer(other, moved)
  root:Activate()
  kr.MakeSceneNodeExclusive(receiver)
  check_eq(fire(root, ev("mouse_down", 15, 25)), {"receiver"})
  check_eq(at, {5, 5})
  kr.MakeSceneNodeExclusive(receiver, false)
  check_eq(fire(root, ev("mouse_down", 15, 25)), {"other"})
  root:Deactivate()
end)

test("boxes include their edges; a single number is a left edge", function()
  local n = kr.SceneNode()
  kr.AddMouseDownHandler(n, rec("box"), -1, -1, 1, 1)
  kr.AddMouseDownHandler(kr.SceneNode(), rec("unused"), 0)
  local cases = {{1, 1, true}, {-1, 0, true}, {1.01, 0, false}, {0, -1.01, false}}
  for _, c in ipairs(cases) do
    check_eq(#fire(n, ev("mouse_down", c[1], c[2])) == 1, c[3], c[1] .. ", " .. c[2])
  end
  local left = kr.SceneNode()
  kr.AddMouseDownHandler(left, rec("left"), 0)
  local edge_cases = {{0, -999999, true}, {1000000, 1000000, true}, {-0.001, 0, false}, {1000001, 0, false},
                      {5, -1000001, false}}
  for _, c in ipairs(edge_cases) do
    check_eq(#fire(left, ev("mouse_down", c[1], c[2])) == 1, c[3], "left edge " .. c[1] .. ", " .. c[2])
  end
end)

test("key events carry no position and reach key handlers anywhere", function()
  local n = kr.SceneNode()
  kr.AddKeyDownHandler(n, rec("key"), 5, 5, 6, 6)
  kr.AddKeyHandler(n, rec("boxless", false))
  local shielded = kr.Layer(kr.Scale(n, 0))
  local key = kr.Event{event = "key_down", key = "space"}
  check_eq(fire(shielded, key), {"boxless"}, "a box is tested against the zero position")
  check_eq(key.key, "space")
  local everything = kr.SceneNode()
  kr.AddEventHandler(everything, rec("every", false))
  for _, code in ipairs({"key_up", "touch_move", "mouse_up"}) do
    check_eq(fire(everything, ev(code)), {"every"}, code)
  end
end)

test("each handler function filters its own events", function()
  local filters = {
    AddEventHandler = 0, AddMouseHandler = 0x500, AddMouseDownHandler = 0x501, AddMouseUpHandler = 0x502,
    AddMouseMoveHandler = 0x504, AddMouseEnterHandler = 0x514, AddMouseExitHandler = 0x524,
    AddKeyHandler = 0x800, AddKeyDownHandler = 0x801, AddKeyUpHandler = 0x802, AddTouchHandler = 0x300,
    AddTouchDownHandler = 0x301, AddTouchUpHandler = 0x302, AddTouchMoveHandler = 0x304,
    AddTouchEnterHandler = 0x314, AddTouchExitHandler = 0x324, AddPointerHandler = 0x100,
    AddPointerDownHandler = 0x101, AddPointerUpHandler = 0x102, AddPointerMoveHandler = 0x104,
    AddPointerEnterHandler = 0x114, AddPointerExitHandler = 0x124, AddMouseWheelHandler = 0x508,
  }
  local codes = {touch_down = 0x301, touch_up = 0x302, touch_move = 0x304, mouse_down = 0x501,
                 mouse_up = 0x502, mouse_move = 0x504, key_down = 0x801, key_up = 0x802,
                 mouse_wheel = 0x508}
  local wheel = 0x008
  local count = 0
  for name, filter in pairs(filters) do
    count = count + 1
    local n = kr.SceneNode()
    check(rawequal(kr[name](n, rec(name)), n), name .. " returns its node")
    for code_name, code in pairs(codes) do
      local matches = true
      for bit = 0, 11 do
        local b = 2 ^ bit
        if filter % (2 * b) >= b and code % (2 * b) < b then matches = false end
      end
      -- The wheel reaches only the handlers that ask for it.
      if code % (2 * wheel) >= wheel and filter % (2 * wheel) < wheel then matches = false end
      check_eq(#fire(n, ev(code_name)) == 1, matches, name .. " with " .. code_name)
    end
  end
  check_eq(count, 23)
end)

test("the wheel travels like pointer input: mapped, boxed, passed on, held back by a barrier", function()
  local seen = {}
  local function wheel_rec(name, result)
    return function(e)
      seen[#seen + 1] = {name, e.x, e.y, e.orig_x, e.wheel_y}
      return result
    end
  end
  local front, back = kr.SceneNode(), kr.SceneNode()
  front:MouseWheel(wheel_rec("front", false), 0, 0, 1, 1)
  front:Pointer(wheel_rec("pointer"))
  back:MouseWheel(wheel_rec("back"))
  local root = kr.Layer(kr.Scale(front, 2), back)
  local e = ev("mouse_wheel", 1, 1)
  e.wheel_y = -1
  kr.PropagateEvent(root, e)
  check_eq(seen, {{"front", 0.5, 0.5, 1, -1}, {"back", 1, 1, 1, -1}})
  check_eq({e.x, e.y, e.wheel_x, e.wheel_y}, {1, 1, 0, -1}, "the event is unchanged")
  seen = {}
  kr.PropagateEvent(kr.Layer(kr.Scale(front, 2), kr.HitBarrier(back)), e)
  check_eq(seen, {{"front", 0.5, 0.5, 1, -1}}, "the barrier holds the wheel back")
  seen = {}
  kr.PropagateEvent(kr.HitFilter(back, -2, -2, 2, 2), e)
  check_eq(#seen, 1, "inside a hit filter's rectangle the wheel passes")
end)

test("handler functions check their arguments", function()
  local n = kr.SceneNode()
  check_error(function() kr.AddMouseDownHandler(n) end, "Expecting at least 2 args, got 1.")
  check_error(function() kr.AddMouseDownHandler(n, 5) end, "argument not a function")
  check_error(function() kr.AddMouseDownHandler(kr.Event(), print) end,
              "Expecting a value of type kr.SceneNode at position 1")
  check_error(function() kr.AddMouseDownHandler(n, print, "left") end, "number expected")
  check_error(function() kr.PropagateEvent(n, n) end, "Expecting a value of type kr.Event at position 2")
  check_error(function() kr.PropagateEvent(ev("mouse_up"), ev("mouse_up")) end,
              "Expecting a value of type kr.SceneNode at position 1")
end)

test("mouse enter and exit fire on the move that crosses the box edge", function()
  local n = kr.SceneNode()
  local seen = {}
  kr.AddMouseEnterHandler(n, function(e) seen[#seen + 1] = {"enter", e.event}; calls[#calls + 1] = "enter" end,
                          0, 0, 0.5, 0.5)
  kr.AddMouseExitHandler(n, rec("exit"), 0, 0, 0.5, 0.5)
  local root = kr.Translate(n, 0.25, 0)
  with_hook(root, function()
    check_eq(move_to(-0.5, 0.25), {})
    check_eq(move_to(0.5, 0.25), {"enter"}, "outside to inside")
    check_eq(move_to(0.6, 0.3), {}, "inside to inside")
    check_eq(move_to(0.9, 0.3), {"exit"}, "inside to outside")
    check_eq(move_to(1.2, 0.3), {})
  end)
  check_eq(seen, {{"enter", nil}}, "the enter code has no script name")
end)

test("a handler error reaches the caller and leaves propagation working", function()
  local n, behind = kr.SceneNode(), kr.SceneNode()
  local fail = true
  kr.AddMouseDownHandler(n, function() calls[#calls + 1] = "n"; if fail then error("boom") end; return false end)
  kr.AddMouseDownHandler(behind, rec("behind"))
  local root = kr.Layer(n, behind)
  calls = {}
  local ok, err = pcall(kr.PropagateEvent, root, ev("mouse_down"))
  check(not ok, "the error propagates")
  check(string.find(err, "boom", 1, true), err)
  check_eq(calls, {"n"}, "no handler runs after the error")
  fail = false
  check_eq(fire(root, ev("mouse_down")), {"n", "behind"})
end)

test("handlers may propagate again, and handlers added meanwhile wait for the next event", function()
  local inner, outer, late = kr.SceneNode(), kr.SceneNode(), kr.SceneNode()
  kr.AddMouseDownHandler(inner, rec("inner"))
  kr.AddMouseDownHandler(outer, function()
    calls[#calls + 1] = "outer"
    kr.PropagateEvent(inner, ev("mouse_down"))
    kr.AddMouseDownHandler(late, rec("late"))
    kr.AddMouseDownHandler(outer, rec("outer again"))
    return false
  end)
  local root = kr.Layer(outer, late)
  check_eq(fire(root, ev("mouse_down")), {"outer", "inner"})
  check_eq(fire(root, ev("mouse_down")), {"outer again"})
end)

test("nodes collected while their handlers wait in the queue", function()
  -- The front node's handler drops the only link to the node behind it and
  -- collects: the queued handler of the destroyed node must be skipped.
  local doomed_calls = 0
  local front = kr.SceneNode()
  local root = kr.Layer()
  local doomed = kr.SceneNode()
  kr.AddMouseDownHandler(doomed, function() doomed_calls = doomed_calls + 1 end)
  local weak = setmetatable({doomed}, {__mode = "v"})
  kr.InsertLayerFront(root, doomed)
  kr.InsertLayerFront(root, front)
  kr.AddMouseDownHandler(front, function()
    kr.RemoveFromLayer(root, doomed)
    doomed = nil
    collectgarbage("collect")
    collectgarbage("collect")
    return false
  end)
  kr.PropagateEvent(root, ev("mouse_down"))
  check_eq(weak[1], nil, "collected during the dispatch")
  check_eq(doomed_calls, 0)
  -- A handler that drops the last reference to its own node, which is
  -- reachable twice and has an older handler still queued.
  local self_calls = {}
  local own = kr.SceneNode()
  local holder = kr.Layer(own, own)
  kr.AddMouseDownHandler(own, function() self_calls[#self_calls + 1] = "old"; return false end)
  kr.AddMouseDownHandler(own, function(e, node)
    self_calls[#self_calls + 1] = "new"
    kr.RemoveFromLayer(holder, node)
    own = nil
    collectgarbage("collect")
    return false
  end)
  local tail = kr.SceneNode()
  kr.AddMouseDownHandler(tail, function()
    self_calls[#self_calls + 1] = "tail"
    collectgarbage("collect")
    collectgarbage("collect")
    return false
  end)
  kr.InsertLayerBack(holder, tail)
  kr.PropagateEvent(holder, ev("mouse_down"))
  check_eq(self_calls[1], "new")
  check_eq(self_calls[#self_calls], "tail")
  for _ = 1, 3 do collectgarbage("collect") end
  check_eq(fire(holder, ev("mouse_down")), {}, "the collected node's handlers are gone")
end)
