-- The script-API fuzz game. api_fuzz.py writes FUZZ above this text: the
-- seed, the number of calls, and the functions, classes, methods and fields
-- of karvel --api that a game may call, and the names options go by. Each frame makes a batch of seeded
-- calls inside pcall with hostile arguments and logs each one before it is
-- made, so that the driver can name the call a crash or a hang happened in.

-- Park-Miller: exact in doubles, so both Luas draw the same numbers.
local state = FUZZ.seed % 2147483646 + 1
local function random(n)
  state = state * 16807 % 2147483647
  return state % n + 1
end
local function pick(list) return list[random(#list)] end

-- --- hostile values ---

local long = ("A"):rep(70000)
local strings = {"", "x", "ball.png", "click.wav", "cube.obj", "font.png", "missing.png", "nan", "1e400", "%s%n%d",
                 "\0\1\255\254", "kr", "../x", long, ("\255"):rep(4096), "main", "Helvetica", "mouse_down"}
local numbers = {0, -0, 1, -1, 0.5, 2, 3, 7, 100, 255, 1e7, 2 ^ 31, -2 ^ 31, 2 ^ 32, 2 ^ 53, -2 ^ 53, 1e300, -1e300,
                 1e-300, 1 / 0, -1 / 0, 0 / 0, 0.1, -0.25}
local selfish = {}
selfish.self = selfish
selfish[1] = selfish
local angry = setmetatable({}, {__index = function() error("index") end, __newindex = function() error("newindex") end,
                                __len = function() return 1 / 0 end, __tostring = function() error("tostring") end})
local objects = {}
local step
local depth = 0
local functions = {
  function(...) return ... end,
  function() return 0 end,
  function() end,
  -- Calls back into the fuzzer from wherever the engine calls it.
  function(...)
    if depth < 3 then
      depth = depth + 1
      pcall(step)
      depth = depth - 1
    end
    return ...
  end,
}

local value
local function table_of()
  local t = {}
  for i = 1, random(6) - 1 do t[i] = value(true) end
  -- Options tables, keyed by the names of fields and constructor arguments.
  for _ = 1, random(4) - 1 do t[pick(FUZZ.keys)] = value(true) end
  return t
end

-- flat: no new tables, so that a table of values stays small.
function value(flat)
  local kind = random(flat and 8 or 11)
  if kind == 1 then return nil
  elseif kind == 2 then return random(2) == 1
  elseif kind <= 4 then return pick(numbers)
  elseif kind == 5 then return pick(strings)
  elseif kind <= 7 then return #objects > 0 and pick(objects).value or nil
  elseif kind == 8 then return pick(functions)
  elseif kind == 9 then return pick({selfish, angry, {}, kr, kr.root, coroutine.create(function() end)})
  elseif kind == 10 then return pick(FUZZ.classes).table
  end
  return table_of()
end

-- --- what a call is ---

local function describe(v)
  local t = type(v)
  if t == "string" then
    local shown = #v > 24 and v:sub(1, 24) .. "..(" .. #v .. ")" or v
    return (string.format("%q", shown):gsub("[%z\1-\31\127-\255]", function(c) return "\\" .. c:byte() end))
  elseif t == "number" then return v ~= v and "0/0" or tostring(v)
  elseif t == "table" and v == kr then return "kr"
  end
  for i, o in ipairs(objects) do
    if rawequal(o.value, v) then return "<" .. (o.class or "object") .. " " .. i .. ">" end
  end
  return t == "table" and "{...}" or t
end

local function describe_all(n, ...)
  local parts = {}
  for i = 1, n do parts[i] = describe((select(i, ...))) end
  return table.concat(parts, ", ")
end

local function keep(v, class)
  local t = type(v)
  if t ~= "userdata" and t ~= "table" or v == kr then return end
  local mt = getmetatable(v)
  local entry = {value = v, class = class or type(mt) == "table" and rawget(mt, "type") or nil}
  if #objects < 300 then objects[#objects + 1] = entry else objects[random(#objects)] = entry end
  if t == "table" and not class then
    for _, inner in pairs(v) do
      if type(inner) == "userdata" then keep(inner) end
    end
  end
end

local function arguments()
  local n = random(7) - 1
  local args = {}
  for i = 1, n do args[i] = value() end
  return n, args
end

local calls = 0
local function run(what, f, n, args, class)
  calls = calls + 1
  log("apifuzz call " .. calls .. ": " .. what .. "(" .. describe_all(n, unpack(args, 1, n)) .. ")")
  local ok, result = pcall(f, unpack(args, 1, n))
  if ok then pcall(keep, result, class) end
end

local function object_of(class)
  local mine = {}
  for _, o in ipairs(objects) do
    if o.class == class then mine[#mine + 1] = o end
  end
  if #mine > 0 and random(4) > 1 then return pick(mine) end
  return #objects > 0 and pick(objects) or nil
end

-- The functions an object's metatable holds, sorted so that a seed picks
-- the same one each run: methods --api does not list, and the metamethods.
local metatable_functions = setmetatable({}, {__mode = "k"})
local function functions_of(mt)
  local names = metatable_functions[mt]
  if not names then
    names = {}
    for k, v in pairs(mt) do
      if type(k) == "string" and type(v) == "function" then names[#names + 1] = k end
    end
    table.sort(names)
    metatable_functions[mt] = names
  end
  return names
end

-- Forgets some objects and collects them, so that finalizers run on objects
-- the engine may still hold.
local function collect()
  for _ = 1, random(8) do
    if #objects > 0 then table.remove(objects, random(#objects)) end
  end
  collectgarbage("collect")
end

function step()
  local kind = random(12)
  if kind == 12 then
    run("collectgarbage", collect, 0, {})
  elseif kind <= 3 then
    local name = pick(FUZZ.functions)
    local n, args = arguments()
    run("kr." .. name, kr[name], n, args)
  elseif kind <= 5 then
    local class = pick(FUZZ.classes)
    local n, args = arguments()
    run(class.name, class.table, n, args, class.name)
  elseif kind <= 8 then
    local class = pick(FUZZ.classes)
    local object = object_of(class.name)
    if not object or #class.methods == 0 then return end
    local method = pick(class.methods)
    local n, args = arguments()
    run(describe(object.value) .. ":" .. method, function(...) return object.value[method](object.value, ...) end,
        n, args)
  elseif kind == 11 then
    local object = #objects > 0 and pick(objects)
    local mt = object and getmetatable(object.value)
    if type(mt) ~= "table" or #functions_of(mt) == 0 then return end
    local name = pick(functions_of(mt))
    local n, args = arguments()
    run("getmetatable(" .. describe(object.value) .. ")." .. name, function(...) return mt[name](object.value, ...) end,
        n, args)
  else
    local class = pick(FUZZ.classes)
    local object = object_of(class.name)
    if not object or #class.fields == 0 then return end
    local field = pick(class.fields)
    local v = value()
    run(describe(object.value) .. "." .. field .. " = ", function(x) object.value[field] = x end, 1, {v})
  end
end

-- --- the game ---

local function resolve(path)
  local t = _G
  for part in path:gmatch("[^.]+") do t = type(t) == "table" and t[part] or nil end
  return t
end
for _, class in ipairs(FUZZ.classes) do class.table = resolve(class.name) end
log("apifuzz seed " .. FUZZ.seed .. ", " .. FUZZ.calls .. " calls")

local done = false
function kr.Advance()
  if done then return end
  for _ = 1, FUZZ.per_frame do
    if calls >= FUZZ.calls then
      done = true
      log("apifuzz done " .. calls .. " calls")
      kr.Quit()
      return
    end
    step()
  end
end
