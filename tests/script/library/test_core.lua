-- The core modules: configuration, timers, table helpers, utilities,
-- trigonometry in degrees, and saving values as Lua source.

local function with_config(changes, fn)
  local saved = table.clone(kr.config)
  for key, value in pairs(changes) do kr.config[key] = value end
  local ok, err = pcall(fn)
  kr.config = saved
  kr._Setup()
  if not ok then error(err, 0) end
end

test("a config setting only the short name gets every default", function()
  local c = kr.config
  check_eq({c.design_width, c.design_height}, {960, 640})
  check_eq({c.world_left, c.world_bottom, c.world_right, c.world_top}, {-1.5, -1, 1.5, 1})
  check_eq({c.world_width, c.world_height}, {3, 2})
  check_eq(c.orientation, "landscape")
  check_eq(c.start_script, "main")
  check_eq({c.vsync, c.fixed_update_time}, {true, 1 / 60})
  check_eq({c.show_mouse_cursor, c.fullscreen, c.letterbox}, {true, false, false})
  check_eq(c.title, "Daubery")
  check_eq(runner.window_size(), 960, "the window has the design size")
  check_eq({kr.left, kr.right, kr.bottom, kr.top}, {-1.5, 1.5, -1, 1}, "the world rectangle is shown")
end)

test("orientation follows the design size", function()
  for _, case in ipairs({{640, 960, "portrait"}, {640, 640, "portrait"}, {961, 960, "landscape"}}) do
    with_config({design_width = case[1], design_height = case[2]}, function()
      kr._Setup()
      check_eq(kr.config.orientation, case[3], case[1] .. " x " .. case[2])
    end)
  end
end)

test("derived world size", function()
  with_config({world_left = -2, world_right = 6, world_bottom = 1, world_top = 1.5}, function()
    kr._Setup()
    check_eq({kr.config.world_width, kr.config.world_height}, {8, 0.5})
  end)
end)

test("set-up without a short name fails, after deriving the world size", function()
  for _, missing in ipairs({false, "nil"}) do
    with_config({world_right = 2.5}, function()
      if missing then kr.config.short_name = nil else kr.config.short_name = false end
      kr.config.world_width = nil
      check_error(kr._Setup, "kr.config.short_name not set.  Please set it in config.lua.")
      check_eq(kr.config.world_width, 4)
    end)
  end
end)

test("set-up applies the configuration in its order", function()
  local names = {"SetAppShortName", "SetDesignScreenSize", "SetOrientation", "SetFullScreen",
                 "SetLetterBox", "SetShowMouseCursor", "SetWindowTitle", "SetViewPort", "SetStartScript",
                 "SetRefreshParams"}
  local saved, calls = {}, {}
  for _, name in ipairs(names) do
    saved[name] = kr[name]
    kr[name] = function(...) calls[#calls + 1] = {name, ...} end
  end
  local ok, err = pcall(kr._Setup)
  for name, f in pairs(saved) do kr[name] = f end
  check(ok, err)
  check_eq(calls, {
    {"SetAppShortName", "librarytest"}, {"SetDesignScreenSize", 960, 640},
    {"SetOrientation", "landscape"}, {"SetFullScreen", false}, {"SetLetterBox", false},
    {"SetShowMouseCursor", true}, {"SetWindowTitle", "Daubery"}, {"SetViewPort", -1.5, -1, 1.5, 1},
    {"SetStartScript", "main"}, {"SetRefreshParams", true, 1 / 60},
  })
end)

-- --- timers ---

test("a timer fires when its time reaches zero, and only once", function()
  local fired = 0
  local timers = {}
  kr.Timer(1, function() fired = fired + 1 end, timers)
  kr.AdvanceTimers(0.5, timers)
  check_eq(fired, 0)
  check_eq(timers[1].t, 0.5)
  kr.AdvanceTimers(0.5, timers)
  check_eq(fired, 1)
  check_eq(next(timers), nil, "the fired timer is removed")
  kr.AdvanceTimers(5, timers)
  check_eq(fired, 1)
end)

test("timer actions may start new timers", function()
  local log = {}
  local timers = {}
  local function tick()
    log[#log + 1] = "tick"
    kr.Timer(0.25, tick, timers)
  end
  kr.Timer(0.25, tick, timers)
  for _ = 1, 3 do kr.AdvanceTimers(0.25, timers) end
  check_eq(log, {"tick", "tick", "tick"})
end)

test("an error in a timer action reaches the caller", function()
  local timers = {}
  kr.Timer(0, function() error("timer broke") end, timers)
  check_error(function() kr.AdvanceTimers(0.1, timers) end, "timer broke")
end)

test("global timers, advanced by the function captured at load", function()
  kr.ClearGlobalTimers()
  local fired = {}
  kr.Timer(0.1, function() fired[#fired + 1] = "a" end)
  kr.Timer(0.3, function() fired[#fired + 1] = "b" end)
  local replaced = kr.AdvanceTimers
  kr.AdvanceTimers = function() error("not this one") end
  kr.AdvanceGlobalTimers(0.2)
  kr.AdvanceTimers = replaced
  check_eq(fired, {"a"})
  kr.ClearGlobalTimers()
  kr.AdvanceGlobalTimers(1)
  check_eq(fired, {"a"}, "cleared timers never fire")
  kr.Timer(0.1, function() fired[#fired + 1] = "c" end)
  kr.AdvanceGlobalTimers(0.1)
  check_eq(fired, {"a", "c"}, "new timers go to the new list")
end)

-- --- table helpers ---

test("table helpers", function()
  local t = {1, 2, x = "y"}
  local copy = table.clone(t)
  check(copy ~= t)
  check_eq(copy, t)
  check_eq(table.search({5, 6, 7}, 6), 2)
  check_eq(table.search({5, 6, 7}, 8), nil)
  check_eq(table.search({5, 6, 6}, 6), 2, "the first match")
  local a = {1, 2}
  check_eq(table.append(a, {3, 4, nil, 6}), nil)
  check_eq(a, {1, 2, 3, 4}, "stops at the first nil")
end)

test("table.tostring", function()
  check_eq(table.tostring({a = 1}), "{\n    a = 1,\n}")
  check_eq(table.tostring({[2] = {b = 'say "hi"'}}),
           '{\n    [2] = {\n        b = "say \\"hi\\"",\n    },\n}')
  check_eq(table.tostring(true), "true")
  check_eq(table.tostring("x", 3), '"x"')
end)

-- --- utilities ---

test("kr.AddSpriteFiles and kr.MatchFields", function()
  check_eq(kr.AddSpriteFiles({}, "walk", 3), {"walk_0001", "walk_0002", "walk_0003"})
  local existing = {"first"}
  check(kr.AddSpriteFiles(existing, "run", 1) == existing, "returns the table it filled")
  check_eq(existing, {"first", "run_0001"})
  check_eq(kr.MatchFields({b2 = "y", b1 = "x", c = "z", [1] = "n"}, "^b"), {"x", "y"})
  check_eq(kr.MatchFields({abc = 1}, "^z"), {})
end)

test("kr.Store and kr.Retrieve", function()
  local saved = kr.state
  kr.state = nil
  check_eq(kr.Retrieve("k"), nil)
  check_error(function() kr.Store("k", 1) end, "attempt to index")
  kr.state = {}
  kr.Store("s", "text")
  kr.Store("n", 2)
  kr.Store("b", false)
  runner.capture_log()
  kr.Store("f", print)
  check_eq(kr.state, {s = "text", n = 2, b = false})
  check_logged("tried to store a value of type function for key f")
  check_eq(kr.Retrieve("n"), 2)
  kr.Store("n", nil)
  check_eq(kr.Retrieve("n"), nil)
  kr.state = saved
end)

test("kr.LogGlobals logs every global name", function()
  runner.capture_log()
  kr.LogGlobals()
  local names = {}
  for _, line in ipairs(runner.log()) do
    names[#names + 1] = line:match(":%d+: (.*)$")
  end
  check_eq(names[1], "Globals:")
  check(table.search(names, "kr"), "kr")
  check(table.search(names, "runner"), "runner")
  check(table.search(names, "ease_func_table"), "ease_func_table")
end)

test("kr.FixGlobals refuses new globals, at the assigning line", function()
  existing_global = 1
  kr.FixGlobals()
  local ok, err = pcall(function() brand_new_global = 2 end)
  existing_global = 3
  setmetatable(_G, nil)
  check(not ok)
  check(string.find(err, "test_core.lua:%d+: Attempt to create new global: brand_new_global$"), err)
  check_eq(rawget(_G, "brand_new_global"), nil)
  check_eq(existing_global, 3)
end)

test("kr.SceneNodeContainsPoint", function()
  local box = {left = -1, right = 1, bottom = 0, top = 2}
  check(kr.SceneNodeContainsPoint(box, -1, 0), "edges are inside")
  check(kr.SceneNodeContainsPoint(box, 1, 2))
  check(not kr.SceneNodeContainsPoint(box, 1.1, 1))
  check(not kr.SceneNodeContainsPoint(box, 0, -0.1))
  check(kr.SceneNodeContainsPoint(box, 1.1, -0.2, 0.25), "the margin widens the box")
end)

test("kr.ClearFuncs removes the hooks, not event delivery", function()
  local saved = {kr.Render, kr.Advance, kr.HandleEvent}
  local calls = {}
  kr.Render = function() calls[#calls + 1] = "render" end
  kr.Advance = function() calls[#calls + 1] = "advance" end
  kr.PointerDown, kr.KeyUp = print, print
  -- The window's own focus and resize events may arrive with the frames.
  kr.HandleEvent = function(e) if e.event == "key_down" then calls[#calls + 1] = "event" end end
  kr.ClearFuncs()
  check_eq({kr.Render, kr.Advance, kr.PointerDown, kr.KeyUp}, {})
  runner.frames(2)
  runner.advance(0.1)
  runner.key_down(1)
  check_eq(calls, {"event"})
  kr.Render, kr.Advance, kr.HandleEvent = saved[1], saved[2], saved[3]
end)

-- --- trigonometry ---

test("trigonometry in degrees", function()
  check_near(sin(90), 1, 1e-12)
  check_near(cos(180), -1, 1e-12)
  check_near(tan(45), 1, 1e-12)
  check_near(sin(30), 0.5, 1e-12)
  check_near(math.sin(math.pi / 2), 1, 1e-12, "math.sin still takes radians")
  check_eq(kr.frames_per_sec, 60)
  check_eq(kr.secs_per_frame, 1 / 60)
  check_near(kr.radians_per_degree * kr.degrees_per_radian, 1, 1e-15)
  check_near(kr.degrees_per_radian, 57.29577951308232, 1e-12)
end)

-- --- saving values ---

local function read_file(path)
  local f = assert(io.open(path, "r"))
  local text = f:read("*a")
  f:close()
  return text
end

test("kr.Save writes Lua source that kr.Load reads back", function()
  local path = os.tmpname()
  kr.Save(path, {1, "a"})
  check_eq(read_file(path), "return {\n  [1] = 1,\n  [2] = [[a]],\n}\n")
  check_eq(kr.Load(path), {1, "a"})
  kr.Save(path, {inner = {x = true}})
  check_eq(read_file(path), "return {\n  inner = {\n    x = true,\n  },\n}\n")
  check_eq(kr.Load(path), {inner = {x = true}})
  kr.Save(path, "plain")
  check_eq(read_file(path), "return [[plain]]\n")
  check_eq(kr.Load(path), "plain")
  os.remove(path)
end)

test("kr.Write writes to an open file", function()
  local path = os.tmpname()
  local f = io.open(path, "w")
  kr.Write(f, 42)
  kr.Write(f, {})
  f:close()
  check_eq(read_file(path), "42\n{\n}\n")
  os.remove(path)
end)

test("kr.Save and kr.Load failures", function()
  check_error(function() kr.Load("/nonexistent/dir/s.lua") end, "Unable to load /nonexistent/dir/s.lua")
  local path = os.tmpname()
  local f = io.open(path, "w")
  f:write("return {")
  f:close()
  check_error(function() kr.Load(path) end, "Unable to load " .. path)
  os.remove(path)
  check_error(function() kr.Save("/nonexistent/dir/s.lua", 1) end, "attempt to index")
end)
