-- Buttons and hit filters, driven by the runtime's input entry points.

-- Window pixels of a world point (a 960 x 640 window showing -1.5..1.5 x -1..1).
local function px(x, y)
  return (x + 1.5) / 3 * 960, (1 - y) / 2 * 640
end
local function touch_down(id, x, y) runner.touch_down(id, px(x, y)) end
local function touch_up(id, x, y) runner.touch_up(id, px(x, y)) end

local function box(left, bottom, right, top)
  return {left = left, bottom = bottom, right = right, top = top}
end

-- Shows the nodes under kr.root in a layer, in front of a background that
-- records every pointer event no node in front used up.
local function with_scene(nodes, fn)
  local missed = {}
  local background = kr.SceneNode()
  background:Pointer(function(e) missed[#missed + 1] = e.event end)
  local layer = kr.Layer(unpack(nodes))
  layer:InsertBack(background)
  kr.root.child = layer
  local ok, err = pcall(fn, missed)
  kr.root.child = nil
  if not ok then error(err, 0) end
end

local function recorder(log, name)
  return function(id) log[#log + 1] = name .. " " .. tostring(id) end
end

test("a press and release on a button make a click", function()
  local log = {}
  local button = kr.SceneNode():Button(box(-1, -0.5, 0, 0.5), recorder(log, "down"), recorder(log, "up"))
  with_scene({button}, function(missed)
    runner.mouse_down(1, px(-0.5, 0))
    check_eq(log, {"down mouse"})
    runner.mouse_up(1, px(-0.5, 0))
    check_eq(log, {"down mouse", "up mouse"})
    check_eq(missed, {}, "both events were used up")
    runner.mouse_down(1, px(0.5, 0))
    runner.mouse_up(1, px(0.5, 0))
    check_eq(#log, 2, "outside the box nothing happens")
    check_eq(missed, {"mouse_down", "mouse_up"})
  end)
end)

test("a release away from the button still completes the click", function()
  local log = {}
  local button = kr.SceneNode():Button(box(-1, -0.5, 0, 0.5), recorder(log, "down"), recorder(log, "up"))
  with_scene({button}, function()
    touch_down(3, -0.5, 0)
    touch_up(3, 1, 0.9)
  end)
  check_eq(log, {"down 1", "up 1"})
end)

test("while one pointer holds a button, no other press is handled", function()
  local log = {}
  local a = kr.SceneNode():Button(box(-1.2, -0.5, -0.2, 0.5), recorder(log, "a down"), recorder(log, "a up"))
  local b = kr.SceneNode():Button(box(0.2, -0.5, 1.2, 0.5), recorder(log, "b down"), recorder(log, "b up"))
  with_scene({a, b}, function(missed)
    touch_down(11, -0.7, 0)
    touch_down(12, 0.7, 0)
    check_eq(log, {"a down 1"})
    check_eq(missed, {"touch_down"}, "the second press goes on to the nodes behind")
    touch_up(12, 0.7, 0)
    check_eq(#log, 1, "the second pointer's release is no click")
    touch_up(11, -0.7, 0)
    check_eq(log, {"a down 1", "a up 1"})
    touch_down(12, 0.7, 0)
    touch_up(12, 0.7, 0)
    check_eq(log, {"a down 1", "a up 1", "b down 1", "b up 1"}, "free again after the click")
  end)
end)

test("the node itself can be the box, and onDown is optional", function()
  local log = {}
  local node = kr.SceneNode()
  node.left, node.bottom, node.right, node.top = 0, 0, 1, 1
  local button = node:Button(recorder(log, "up"))
  check(button.child == node, "the button wraps the node")
  local other = kr.SceneNode()
  other.left, other.bottom, other.right, other.top = -1, -1, 0, 0
  local both = other:Button(recorder(log, "down2"), recorder(log, "up2"))
  with_scene({button, both}, function()
    runner.mouse_down(1, px(0.5, 0.5))
    runner.mouse_up(1, px(0.5, 0.5))
    runner.mouse_down(1, px(-0.5, -0.5))
    runner.mouse_up(1, px(-0.5, -0.5))
  end)
  check_eq(log, {"up mouse", "down2 mouse", "up2 mouse"})
end)

test("kr.CancelButton forgets the press", function()
  local log = {}
  local button = kr.SceneNode():Button(box(-1, -1, 1, 1), recorder(log, "down"), recorder(log, "up"))
  with_scene({button}, function(missed)
    touch_down(5, 0, 0)
    kr.CancelButton(2)
    kr.CancelButton(1)
    touch_up(5, 0, 0)
    check_eq(log, {"down 1"})
    check_eq(missed, {"touch_up"})
    touch_down(6, 0, 0)
    check_eq(log, {"down 1", "down 1"}, "another press is handled again")
    touch_up(6, 0, 0)
  end)
end)

test("button argument forms", function()
  local node = kr.SceneNode()
  check_error(function() node:Button(box(0, 0, 1, 1), print, print, print) end, "wrong number of argument")
  check_error(function() node:Button() end, "wrong number of argument")
end)

test("a hit filter passes pointer events to its child only inside its rectangle", function()
  local hits = {}
  local child = kr.SceneNode()
  child:Pointer(function(e) hits[#hits + 1] = {e.event, e.x, e.y} end)
  local filter = child:HitFilter(-0.5, -0.5, 0.5, 0.25)
  check(filter.child == child)
  with_scene({filter}, function(missed)
    runner.mouse_down(1, px(0, 0))
    runner.mouse_down(1, px(0.5, 0.25))
    runner.mouse_down(1, px(0.75, 0))
    runner.mouse_down(1, px(0, 0.5))
    check_eq(#hits, 2)
    check_eq(hits[2][1], "mouse_down")
    check_near(hits[2][2], 0.5, 1e-5)
    check_eq(missed, {"mouse_down", "mouse_down"}, "events outside go on to the nodes behind")
    runner.key_down(37)
    check_eq(#hits, 2, "key events are no pointer events")
  end)
end)

test("a hit barrier hides every pointer event from its child", function()
  local hits = 0
  local child = kr.SceneNode()
  child:Event(function() hits = hits + 1 end)
  local barrier = kr.HitBarrier(child)
  with_scene({barrier}, function(missed)
    runner.mouse_down(1, px(0, 0))
    runner.mouse_move(px(1, 0.5))
    touch_down(1, 0, 0)
    touch_up(1, 0, 0)
    check_eq(hits, 0)
    check_eq(#missed, 4)
    runner.key_down(37)
    check_eq(hits, 1, "keys still arrive")
  end)
end)

test("a down filter shows pointer downs to its handlers only inside its rectangle", function()
  local log = {}
  local filter = kr.DownFilter(kr.SceneNode(), 0, 0, 1, 1)
  filter:OnPointerDown(function(id, x, y) log[#log + 1] = {"down", id, x, y}; return true end)
  filter:OnPointerUp(function(id) log[#log + 1] = {"up", id}; return false end)
  with_scene({filter}, function(missed)
    runner.mouse_down(1, px(0.5, 0.5))
    runner.mouse_down(1, px(-0.5, 0.5))
    runner.mouse_up(1, px(-0.5, 0.5))
    check_eq(#log, 2)
    check_eq({log[1][1], log[1][2]}, {"down", "mouse"})
    check_near(log[1][3], 0.5, 1e-5)
    check_eq(log[2], {"up", "mouse"})
    check_eq(missed, {"mouse_down", "mouse_up"}, "a false result leaves the event unused")
  end)
end)
