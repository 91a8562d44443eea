-- The game tests' side of karvel --test: test(name, fn) in a test file
-- registers a test, and each test gets t, whose methods drive the real
-- engine through the runner's functions (the table passed in here) and
-- check what the game shows. A failed check is a Lua error whose text is
-- the line printed for the test.
local engine = ...

local M = {}
local tests = {}

local function where(level)
  local info = debug.getinfo(level + 1, "Sl")
  if not info or info.currentline < 0 then return "" end
  return " (" .. info.short_src .. ":" .. info.currentline .. ")"
end

local function fail(message, level)
  error({message = message .. where((level or 1) + 1)}, 0)
end

local function show(value)
  if type(value) == "string" then return string.format("%q", value) end
  return tostring(value)
end

local T = {}
T.__index = T

-- --- driving the game ---

function T:steps(n)
  engine.steps(n or 1)
end

-- Steps until ready() is true; fails after at most max_steps (600, ten
-- seconds of the default step).
function T:wait(ready, max_steps, what)
  for _ = 1, max_steps or 600 do
    if ready() then return end
    engine.steps(1)
  end
  if not ready() then fail("waited " .. (max_steps or 600) .. " steps for " .. (what or "a condition"), 2) end
end

function T:hold(key) engine.key(key, true) end
function T:release(key) engine.key(key, false) end

-- A key pressed and released, one step apart.
function T:press(key)
  engine.key(key, true)
  engine.steps(1)
  engine.key(key, false)
end

-- Pointer positions are world positions, as the game's nodes use them.
function T:move(x, y) engine.pointer("move", x, y) end

function T:click(x, y, button)
  engine.pointer("move", x, y)
  engine.pointer("down", x, y, button or 1)
  engine.steps(1)
  engine.pointer("up", x, y, button or 1)
end

-- Presses at (x1, y1), moves to (x2, y2) over the given steps (10 unless
-- said), and lets go there.
function T:drag(x1, y1, x2, y2, steps)
  steps = steps or 10
  engine.pointer("move", x1, y1)
  engine.pointer("down", x1, y1, 1)
  for i = 1, steps do
    engine.steps(1)
    engine.pointer("move", x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps)
  end
  engine.pointer("up", x2, y2, 1)
end

-- --- finding nodes ---

local function walk(node, visit)
  if visit(node) then return true end
  for _, child in ipairs(engine.children(node)) do
    if walk(child, visit) then return true end
  end
  return false
end

local function class_of(node)
  local mt = type(node) == "userdata" and getmetatable(node)
  return mt and mt.type or nil
end

-- The script name of the node's class ("kr.Translate"), or nil for a
-- value that is not an engine object.
function T:class(node)
  return class_of(node)
end

-- Every node under kr.root of the class (a script name such as "kr.Text")
-- for which accept(node), if given, is true; in draw order.
function T:find_all(class, accept)
  local found = {}
  walk(kr.root, function(node)
    if class_of(node) == class and (not accept or accept(node)) then found[#found + 1] = node end
  end)
  return found
end

function T:find(class, accept)
  local node = self:find_all(class, accept)[1]
  if not node then fail("no " .. class .. " under kr.root" .. (accept and " that the test accepts" or ""), 2) end
  return node
end

-- --- checks ---

function T:expect(actual, expected, what)
  if actual ~= expected then
    fail((what and what .. " is " or "got ") .. show(actual) .. ", expected " .. show(expected), 2)
  end
end

function T:near(actual, expected, tolerance, what)
  tolerance = tolerance or 1e-6
  if type(actual) ~= "number" or math.abs(actual - expected) > tolerance then
    fail((what and what .. " is " or "got ") .. show(actual) .. ", expected " .. show(expected) .. " within " ..
         tolerance, 2)
  end
end

function T:check(condition, message)
  if not condition then fail(message or "check failed", 2) end
end

function T:fail(message) fail(message, 2) end

-- The frame, or options.region {left, bottom, right, top} of it in world
-- units, against the PNG tests/<name>: every channel within
-- options.tolerance (8 unless said), except at most options.max_pixels
-- pixels (0).
function T:compare_image(name, options)
  options = options or {}
  local region = options.region or {}
  local problem = engine.compare_image(name, options.tolerance or 8, options.max_pixels or 0,
                                       region[1], region[2], region[3], region[4])
  if problem then fail(problem, 2) end
end

-- --- running ---

function test(name, fn)
  if type(name) ~= "string" or type(fn) ~= "function" then
    fail("test needs a name and a function: test(\"name\", function(t) ... end)", 2)
  end
  tests[#tests + 1] = {name = name, fn = fn}
end

-- Runs the test file's chunk; returns the number of tests it registered.
function M.load(chunk)
  chunk()
  return #tests
end

function M.name(index) return tests[index].name end

-- Runs test index; returns nil when it passes, else the reason.
function M.run(index)
  local t = setmetatable({}, T)
  local ok, err = xpcall(function() tests[index].fn(t) end, function(e)
    if type(e) == "table" and e.message then return e.message end
    return tostring(e)
  end)
  if ok then return nil end
  return err
end

return M
