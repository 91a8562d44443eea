-- Script actions and tweens, run through kr.ExecuteActions and the default
-- step hook.

-- Runs fn with fresh active roots; they are deactivated afterwards.
local function with_roots(n, fn)
  local roots = {}
  for i = 1, n do
    roots[i] = kr.Translate(kr.SceneNode())
    roots[i]:Activate()
  end
  local ok, err = pcall(fn, unpack(roots))
  for _, root in ipairs(roots) do root:Deactivate() end
  if not ok then error(err, 0) end
end

local function steps(n, dt)
  for _ = 1, n do kr.ExecuteActions(dt) end
end

-- Each case builds its scene on fresh roots and returns what it saw, then
-- what it expected.
local pass_cases = {
  {"an action added during a pass first runs in the next", function(a, b)
    local calls = {}
    kr.AddAction(a, function()
      calls[#calls + 1] = "adder"
      kr.AddAction(b, function() calls[#calls + 1] = "added" end)
      return true
    end)
    kr.ExecuteActions(0.1)
    local first = table.clone(calls)
    kr.ExecuteActions(0.1)
    return {first, calls}, {{"adder"}, {"adder", "added"}}
  end},
  {"an action that deactivates the next action's node stops it in that pass", function(a, b)
    local calls = {}
    kr.AddAction(b, function() calls[#calls + 1] = "b" end)
    -- Newest first: this one runs before the action of b.
    kr.AddAction(a, function()
      calls[#calls + 1] = "a"
      if #calls == 1 then b:Deactivate() end
    end)
    kr.ExecuteActions(0.1)
    -- Scheduled again on activation, b's action is now the newest.
    b:Activate()
    kr.ExecuteActions(0.1)
    return calls, {"a", "b", "a"}
  end},
  {"a tween replaced during a pass does not run afterwards in it", function(a)
    local moved = {}
    kr.AddTween(a, "x", 10, 1, 0, nil, nil)
    kr.AddAction(a, function()
      moved[#moved + 1] = a.x
      if #moved == 1 then kr.AddTween(a, "x", -10, 1, 0, nil, nil) end
    end)
    kr.ExecuteActions(0.25)
    moved[#moved + 1] = a.x
    kr.ExecuteActions(0.25)
    moved[#moved + 1] = a.x
    -- The replacement is newer than the action, so it runs first from then on.
    return moved, {0, 0, -2.5, -2.5}
  end},
  {"a script action returning 0.1 with dt 0.25 runs three times, then waits", function(a)
    local calls = {}
    local step = 1
    kr.AddAction(a, function(dt, node)
      check(node == a, "the node is passed")
      calls[#calls + 1] = {step, dt}
      return 0.1
    end)
    kr.ExecuteActions(0.25)
    step = 2
    kr.ExecuteActions(0.25)
    return calls, {{1, 0.25}, {1, 0.25}, {1, 0.25}, {2, 0.25}, {2, 0.25}}
  end},
  {"returning true runs once more and removes the action", function(a)
    local calls = 0
    kr.AddAction(a, function() calls = calls + 1; return calls == 2 end)
    steps(4, 0.1)
    return calls, 2
  end},
  {"returning zero waits for the next step", function(a)
    local calls = 0
    kr.AddAction(a, function() calls = calls + 1; return 0 end)
    steps(3, 0.1)
    return calls, 3
  end},
  {"action speed scales the step", function(a)
    local seen
    a.action_speed = 0.5
    kr.AddAction(a, function(dt) seen = dt end)
    kr.ExecuteActions(0.5)
    return seen, 0.25
  end},
  {"pausing freezes tweens; resuming continues them", function(a)
    local xs = {}
    kr.AddTween(a, "x", 1, 1, 0, "linear", nil)
    kr.ExecuteActions(0.25)
    xs[#xs + 1] = a.x
    a:Pause()
    steps(3, 0.25)
    xs[#xs + 1] = a.x
    a:Resume()
    kr.ExecuteActions(0.25)
    xs[#xs + 1] = a.x
    steps(5, 0.25)
    xs[#xs + 1] = a.x
    return xs, {0.25, 0.25, 0.5, 1}
  end},
  {"a second tween on a field cancels the first, whose on-done never runs", function(a)
    local done = {}
    kr.AddTween(a, "x", 5, 0.5, 0, nil, function() done[#done + 1] = "first" end)
    kr.AddTween(a, "x", 2, 0.5, 0, nil, function(node)
      check(node == a, "on-done gets the node")
      done[#done + 1] = "second"
    end)
    steps(4, 0.25)
    return {a.x, done}, {2, {"second"}}
  end},
  {"tweens of other fields keep running", function(a)
    kr.AddTween(a, "x", 5, 0.5, 0, nil, nil)
    kr.AddTween(a, "y", 3, 0.5, 0, nil, nil)
    steps(2, 0.25)
    return {a.x, a.y}, {5, 3}
  end},
  {"a delay of 0.5 at dt 0.25 writes nothing for two steps", function(a)
    local xs = {}
    a.x = 7
    kr.AddTween(a, "x", 8, 1, 0.5, nil, nil)
    a.x = 3  -- the start was read when the tween was made
    for _ = 1, 3 do
      kr.ExecuteActions(0.25)
      xs[#xs + 1] = a.x
    end
    return xs, {3, 3, 7.25}
  end},
  {"the tween is found down the child chain", function(a)
    local tint = kr.Tint(kr.SceneNode(), 1, 1, 1, 1)
    a.child = tint
    kr.AddTween(a, "alpha", 0, 0.5, 0, nil, nil)
    kr.ExecuteActions(0.25)
    return {tint.alpha, a.x}, {0, 0}
  end},
  {"the eased values, and the target one step early", function(a)
    local xs = {}
    kr.AddTween(a, "x", 8, 1, 0, "in", nil)
    for _ = 1, 4 do
      kr.ExecuteActions(0.25)
      xs[#xs + 1] = a.x
    end
    return xs, {8 * 0.25 ^ 3, 8 * 0.5 ^ 3, 8, 8}
  end},
  {"a tween of time 0 reaches its target on the next pass", function(a)
    kr.AddTween(a, "y", 4, 0, 0, nil, nil)
    local before = a.y
    kr.ExecuteActions(0.01)
    return {before, a.y}, {0, 4}
  end},
  {"tweens of an inactive node wait for its activation", function(a)
    local node = kr.Translate(kr.SceneNode())
    kr.AddTween(node, "x", 1, 0.25, 0, nil, nil)
    kr.ExecuteActions(0.25)
    local before = node.x
    a.child = node
    kr.ExecuteActions(0.25)
    return {before, node.x}, {0, 1}
  end},
  {"kr.CancelTween stops one field where it is, without its on-done", function(a)
    local done = {}
    kr.AddTween(a, "x", 1, 1, 0, nil, function() done[#done + 1] = "x" end)
    kr.AddTween(a, "y", 1, 0.5, 0, nil, function() done[#done + 1] = "y" end)
    kr.ExecuteActions(0.25)
    local stopped = kr.CancelTween(a, "x")
    local again = a:CancelTween("x")
    steps(4, 0.25)
    return {stopped, again, a.x, a.y, done}, {true, false, 0.25, 1, {"y"}}
  end},
  {"a tween cancelled by an action earlier in the pass does not run in it", function(a)
    kr.AddTween(a, "x", 1, 1, 0, nil, nil)
    -- Newest first: the action runs before the tween.
    kr.AddAction(a, function() kr.CancelTween(a, "x"); return true end)
    kr.ExecuteActions(0.25)
    local after_cancel = a.x
    kr.AddTween(a, "x", -2, 0.5, 0, nil, nil)
    steps(2, 0.25)
    return {after_cancel, a.x}, {0, -2}
  end},
  {"kr.CancelTween on a paused node keeps the value it was frozen at", function(a)
    kr.AddTween(a, "x", 1, 2, 0, nil, nil)
    kr.ExecuteActions(0.5)
    a:Pause()
    kr.CancelTween(a, "x")
    a:Resume()
    steps(3, 0.5)
    return a.x, 0.25
  end},
  {"kr.CancelTween finds the field down the child chain", function(a)
    local tint = kr.Tint(kr.SceneNode(), 1, 1, 1, 1)
    a.child = tint
    kr.AddTween(a, "alpha", 0, 2, 0, nil, nil)
    kr.AddTween(a, "x", 1, 2, 0, nil, nil)
    kr.ExecuteActions(0.5)
    local stopped = kr.CancelTween(a, "alpha")
    steps(2, 0.5)
    return {stopped, tint.alpha, a.x}, {true, 0.75, 1}
  end},
  {"kr.RemoveTweens stops the tweens of the node and its child chain, not its actions", function(a)
    local tint = kr.Tint(kr.SceneNode(), 1, 1, 1, 1)
    a.child = tint
    local calls, done = 0, 0
    kr.AddAction(a, function() calls = calls + 1 end)
    kr.AddTween(a, "alpha", 0, 2, 0, nil, function() done = done + 1 end)
    kr.AddTween(a, "x", 1, 2, 0, nil, function() done = done + 1 end)
    kr.AddTween(a, "y", 1, 2, 0, nil, function() done = done + 1 end)
    kr.ExecuteActions(0.5)
    local stopped = a:RemoveTweens()
    steps(3, 0.5)
    return {stopped, tint.alpha, a.x, a.y, done, calls, kr.RemoveTweens(a)}, {3, 0.75, 0.25, 0.25, 0, 4, 0}
  end},
  {"a finished tween is no longer cancelled; nor a fresh node's", function(a)
    local done = 0
    kr.AddTween(a, "x", 1, 0.5, 0, nil, function() done = done + 1 end)
    steps(2, 0.25)
    return {kr.CancelTween(a, "x"), kr.RemoveTweens(kr.SceneNode()), a.x, done}, {false, 0, 1, 1}
  end},
}

for _, case in ipairs(pass_cases) do
  test(case[1], function()
    with_roots(2, function(a, b)
      local got, expected = case[2](a, b)
      check_eq(got, expected)
    end)
  end)
end

test("kr.AddAction returns the node and runs the function only while active", function()
  local node = kr.SceneNode()
  local calls = 0
  check(kr.AddAction(node, function() calls = calls + 1 end) == node)
  kr.ExecuteActions(0.1)
  check_eq(calls, 0)
  node:Activate()
  kr.ExecuteActions(0.1)
  node:Deactivate()
  kr.ExecuteActions(0.1)
  check_eq(calls, 1)
end)

test("the default step hook runs the actions of nodes under kr.root", function()
  local node = kr.Translate(kr.SceneNode())
  kr.root.child = node
  kr.AddTween(node, "x", 1, 1, 0, nil, nil)
  runner.advance(0.25)
  check_eq(node.x, 0.25)
  runner.advance(0.5)
  check_eq(node.x, 1)
  kr.root.child = nil
end)

test("errors of script actions and on-done functions reach the caller", function()
  with_roots(1, function(a)
    local fail = true
    kr.AddAction(a, function() if fail then error("action broke") end end)
    check_error(function() kr.ExecuteActions(0.1) end, "action broke")
    fail = false
    kr.ExecuteActions(0.1)  -- the pass after an error starts afresh
    kr.AddTween(a, "x", 1, 0, 0, nil, function() error("on-done broke") end)
    check_error(function() kr.ExecuteActions(0.1) end, "on-done broke")
    check_eq(a.x, 1)
  end)
end)

test("kr.ExecuteActions cannot run inside a pass", function()
  with_roots(1, function(a)
    local err
    kr.AddAction(a, function()
      local ok
      ok, err = pcall(kr.ExecuteActions, 0.1)
      return true
    end)
    kr.ExecuteActions(0.1)
    check(err and err:find("kr.ExecuteActions called while actions are running", 1, true), tostring(err))
  end)
end)

test("kr.AddAction argument errors", function()
  check_error(function() kr.AddAction({}, print) end, "Expecting a value of type")
  check_error(function() kr.AddAction(kr.SceneNode(), 5) end, "argument not a function")
end)

test("kr.AddTween argument errors", function()
  local node = kr.Translate(kr.SceneNode())
  check_error(function() kr.AddTween(node, "x", 1, 1, 0) end, "Expecting at least 7 args, got 5.")
  local cases = {
    {{node, "nope", 1, 1, 0, nil, nil}, "Field nope does not exist, or object not a scene node"},
    {{{x = 1}, "x", 1, 1, 0, nil, nil}, "Field x does not exist, or object not a scene node"},
    {{kr.BlendMode(node, "add"), "mode", 1, 1, 0, nil, nil}, "Field mode is not a number"},
    {{node, "child", 1, 1, 0, nil, nil}, "Field child is not a number"},
    {{node, "x", "far", 1, 0, nil, nil}, "bad argument #3"},
    {{node, "x", 1, 1, {}, nil, nil}, "bad argument #5"},
    {{node, "x", 1, 1, 0, 6, nil}, "Ease func argument (6) not nil or a string"},
    {{node, "x", 1, 1, 0, "wobble", nil}, "Invalid easing function: wobble"},
    {{node, "x", 1, 1, 0, "Linear", nil}, "Invalid easing function: Linear"},
    {{node, "x", 1, 1, 0, nil, 7}, "Argument 7 not a function or nil"},
  }
  for _, case in ipairs(cases) do
    check_error(function() kr.AddTween(unpack(case[1], 1, 7)) end, case[2])
  end
  node:Activate()
  kr.ExecuteActions(1)
  node:Deactivate()
  check_eq(node.x, 0, "no tween was made")
end)

test("kr.CancelTween and kr.RemoveTweens argument errors", function()
  local node = kr.Translate(kr.SceneNode())
  local cases = {
    {function() kr.CancelTween(node) end, "Expecting at least 2 args, got 1."},
    {function() kr.CancelTween(node, "nope") end, "Field nope does not exist, or object not a scene node"},
    {function() kr.CancelTween({}, "x") end, "Field x does not exist, or object not a scene node"},
    {function() kr.CancelTween(node, "child") end, "Field child is not a number"},
    {function() kr.RemoveTweens({}) end, "Expecting a value of type"},
  }
  for _, case in ipairs(cases) do check_error(case[1], case[2]) end
end)

test("every easing name is accepted", function()
  with_roots(1, function(a)
    for _, name in ipairs({"linear", "in", "out", "inout", "backin", "backout", "elastic", "bounce",
                           "accel", "decel", "zoomin", "zoomout", "revolve"}) do
      a.x = 0
      kr.AddTween(a, "x", 1, 0.5, 0, name, nil)
      steps(2, 0.25)
      check_eq(a.x, 1, name)
    end
  end)
end)

-- --- kr.Tween ---

test("kr.Tween adds one tween per field with the given time and curve", function()
  with_roots(1, function(a)
    check(kr.Tween(a, {x = 10, time = 0.5, easing = "out"}) == a)
    kr.ExecuteActions(0.1)
    check_near(a.x, 10 * ((0.2 - 1) ^ 3 + 1), 1e-5)
    check_eq(a.y, 0, "options are no fields")
  end)
end)

test("kr.Tween without a time reaches the target at the next pass", function()
  with_roots(1, function(a)
    a:Tween({x = 3, y = 4})
    check_eq({a.x, a.y}, {0, 0})
    kr.ExecuteActions(0.01)
    check_eq({a.x, a.y}, {3, 4})
  end)
end)

test("kr.Tween gives its action to exactly one of the fields, and waits its delay", function()
  with_roots(1, function(a)
    local done = 0
    kr.Tween(a, {x = 1, y = 1, z = 1, time = 0.25, delay = 0.25, action = function() done = done + 1 end})
    kr.ExecuteActions(0.25)
    check_eq({a.x, done}, {0, 0})
    steps(3, 0.25)
    check_eq({a.x, a.y, a.z, done}, {1, 1, 1, 1})
  end)
end)

test("kr.Tween treats any other key as a field", function()
  check_error(function() kr.Tween(kr.Translate(kr.SceneNode()), {x = 1, reverse = true}) end,
              "Field reverse does not exist, or object not a scene node")
end)
