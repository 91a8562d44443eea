test("config and start script ran before the tests", function()
  check(config_ran, "config.lua")
  check_eq(start_script_frames, 1, "start script runs once, at the first frame")
  check(start_script_saw_viewport, "viewport published before the start script")
end)

test("platform fields", function()
  check_eq(kr.os, "linux")
  check_eq(kr.form_factor, "desktop")
  check_eq(kr.performance_score, 20)
  check_eq(kr.width, kr.right - kr.left)
  check_eq(kr.height, kr.top - kr.bottom)
end)

test("import passes arguments and returns every result, each time anew", function()
  local a, b, c = import("lib", 1, 2)
  check_eq({a, b, c}, {1, 2, "three"})
  import("lib")
  check_eq(lib_runs, 2)
end)

test("import errors", function()
  local ok, err = pcall(import, "bad_syntax")
  check(not ok, "syntax error is catchable")
  check(string.find(err, "bad_syntax.lua:1:", 1, true), "message names the file and line: " .. err)
  check_error(function() import("missing") end, "test_runtime.lua:26: File ")
  check_error(function() import("missing") end, "runtime/missing.lua does not exist")
  check_error(function() import({}) end, "The import function requires a string argument.")
  check_error(function() import() end, "Expecting at least 1 args, got 0.")
  check_error(function() import("fails_when_run") end, "fails_when_run.lua:2: boom in the imported file")
  check_eq(select("#", import("lib")), 3, "import works after a caught error")
end)

test("log names the calling file and line", function()
  runner.capture_log()
  log("hello")
  log(42)
  log({})
  import("logger")()
  local lines = runner.log()
  check(lines[1]:match("test_runtime%.lua:%d+: hello$"), lines[1])
  check(lines[2]:match(":%d+: 42$"), lines[2])
  check_eq(lines[3], "Unable to log NULL message")
  check(lines[4]:match("^logger%.lua:2: from lib$"), lines[4])
end)

test("input events are built from window pixels", function()
  local events = {}
  kr.HandleEvent = function(e) events[#events + 1] = e end
  local w, h = runner.window_size()
  runner.mouse_down(1, 0, 0)
  runner.mouse_up(3, w, h)
  runner.key_down(56)
  runner.key_up(1)
  kr.HandleEvent = nil
  check_eq(#events, 4)
  check_eq(events[1].event, "mouse_down")
  check_eq(events[1].button, 1)
  check_near(events[1].x, kr.left, 1e-5)
  check_near(events[1].y, kr.top, 1e-5)
  check_eq(events[1].orig_x, events[1].x)
  check_eq(events[2].event, "mouse_up")
  check_eq(events[2].button, 3)
  check_near(events[2].x, kr.right, 1e-5)
  check_near(events[2].y, kr.bottom, 1e-5)
  check_eq({events[3].event, events[3].key, events[3].x}, {"key_down", "esc", 0})
  check_eq({events[4].event, events[4].key}, {"key_up", "0"})
end)

test("mouse previous positions are kept when no hook exists", function()
  local w, h = runner.window_size()
  kr.HandleEvent = nil
  runner.mouse_move(10, 10)
  runner.mouse_down(1, w, h)
  local events = {}
  kr.HandleEvent = function(e) events[#events + 1] = e end
  runner.mouse_move(0, 0)
  runner.mouse_up(2, w / 2, 0)
  kr.HandleEvent = nil
  local px, py = runner.event_prev(events[1])
  check_near(px, kr.right, 1e-5, "last raw position, in world units")
  check_near(py, kr.bottom, 1e-5)
  px, py = runner.event_prev(events[2])
  check_near(px, kr.left, 1e-5)
  check_near(py, kr.top, 1e-5)
end)

test("touch slots", function()
  local events = {}
  kr.HandleEvent = function(e) events[#events + 1] = {e.event, e.touch} end
  runner.capture_log()
  for id = 101, 109 do runner.touch_down(id, 10, 10) end
  check_logged("WARNING: too many touches")
  check_eq(events[9], {"touch_down", 0}, "ninth touch is delivered without a slot")
  check_eq(events[8], {"touch_down", 8})
  runner.touch_up(109, 0, 0)
  runner.touch_move(555, 0, 0)
  check_eq(#events, 9, "unknown touches produce no event")
  runner.touch_move(103, 5, 5)
  runner.touch_up(103, 5, 5)
  check_eq(events[10], {"touch_move", 3})
  check_eq(events[11], {"touch_up", 3})
  runner.touch_down(110, 1, 1)
  check_eq(events[12], {"touch_down", 3}, "a freed slot is reused first")
  for id = 101, 110 do runner.touch_up(id, 0, 0) end
  kr.HandleEvent = nil
end)

test("frames call Render and steps call Advance", function()
  local renders, steps = 0, {}
  kr.Render = function() renders = renders + 1 end
  kr.Advance = function(dt) steps[#steps + 1] = dt end
  runner.frames(3)
  runner.advance(0.25)
  kr.Render, kr.Advance = nil, nil
  check_eq(renders, 3)
  check_eq(steps[#steps], 0.25)
  for i = 1, #steps - 1 do check_eq(steps[i], 1 / 60, "fixed step size") end
end)

test("a suspended runtime passes nothing to scripts", function()
  local calls = {}
  kr.Render = function() calls[#calls + 1] = "render" end
  kr.Advance = function() calls[#calls + 1] = "advance" end
  kr.HandleEvent = function() calls[#calls + 1] = "event" end
  runner.suspend()
  runner.frames(2)
  runner.advance(0.1)
  runner.key_down(1)
  runner.mouse_move(3, 3)
  check_eq(calls, {})
  runner.resume()
  runner.advance(0.1)
  runner.key_down(1)
  kr.Render, kr.Advance, kr.HandleEvent = nil, nil, nil
  check_eq(calls, {"advance", "event"})
end)

test("a new window size refits the world, publishes its edges and sends one resize event", function()
  local width, height = runner.window_size()
  local seen = {}
  local saved = kr.HandleEvent
  kr.HandleEvent = function(e)
    if e.event == "resize" then
      seen[#seen + 1] = {e.width, e.height, e.left, e.right, e.bottom, e.top, kr.left, kr.right, kr.bottom,
                         kr.top, kr.width, kr.height}
    end
  end
  runner.resize(1280, 640)  -- twice as wide as high: the 3 by 2 world widens to x -2 .. 2
  runner.resize(0, 640)     -- no area: nothing to fit, the last fit stays
  runner.resize(1280, 0)
  check_eq(#seen, 1, "one event for the one real change")
  local expected = {1280, 640, -2, 2, -1, 1, -2, 2, -1, 1, 4, 2}
  for i, value in ipairs(expected) do check_near(seen[1][i], value, 1e-5, "value " .. i) end
  runner.resize(width, height)
  kr.HandleEvent = saved
  check_eq(#seen, 2)
  check_eq({seen[2][1], seen[2][2]}, {width, height})
  check_near(kr.left, -1.5, 1e-5, "back to the design's fit")
end)

test("the game-service hook runs once it exists, and only once", function()
  runner.gamecenter_available()
  local calls = 0
  kr.GameCenterBecameAvailable = function() calls = calls + 1 end
  runner.suspend()
  runner.gamecenter_available()
  runner.resume()
  check_eq(calls, 0, "not while suspended")
  runner.gamecenter_available()
  runner.gamecenter_available()
  check_eq(calls, 1)
end)

test("snapshots show what the frame draws", function()
  local w, h = runner.window_size()
  kr.Render = function() kr.PushTint(1, 0, 0) kr.DrawRect(kr.left, kr.bottom, 0, kr.top) kr.PopTint() end
  runner.snapshot()
  kr.Render = nil
  local r, g, b = runner.pixel(10, 10)
  check_eq({r, g, b}, {255, 0, 0}, "left half red")
  r, g, b = runner.pixel(w - 10, h - 10)
  check_eq({r, g, b}, {0, 0, 0}, "right half clear")
end)
