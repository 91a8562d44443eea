-- Table helpers, small game utilities, and the game configuration with the
-- set-up that applies it after the game's config file has run.

local engine = ...

-- --- table helpers ---

function table.clone(t)
  local copy = {}
  for key, value in pairs(t) do copy[key] = value end
  return copy
end

function table.search(t, elem)
  for i = 1, #t do
    if t[i] == elem then return i end
  end
  return nil
end

function table.append(arr1, arr2)
  local n = #arr1
  local i = 1
  while arr2[i] ~= nil do
    arr1[n + i] = arr2[i]
    i = i + 1
  end
end

function table.tostring(value, indent)
  indent = indent or 0
  if type(value) == "table" then
    local inner = string.rep("    ", indent + 1)
    local parts = {"{\n"}
    for key, item in pairs(value) do
      local name = type(key) == "string" and key or ("[" .. tostring(key) .. "]")
      parts[#parts + 1] = inner .. name .. " = " .. table.tostring(item, indent + 1) .. ",\n"
    end
    parts[#parts + 1] = string.rep("    ", indent) .. "}"
    return table.concat(parts)
  elseif type(value) == "string" then
    return '"' .. (string.gsub(value, '"', '\\"')) .. '"'
  end
  return tostring(value)
end

-- --- game utilities ---

function kr.ClearFuncs()
  kr.Advance = nil
  kr.Render = nil
  kr.PointerDown = nil
  kr.PointerUp = nil
  kr.PointerMove = nil
  kr.KeyUp = nil
  kr.KeyDown = nil
end

-- More frames than any animation has; a bigger count is a mistake.
local MAX_SPRITE_FILES = 100000

function kr.AddSpriteFiles(tab, name, num_frames)
  if type(num_frames) ~= "number" or not (num_frames >= 0 and num_frames <= MAX_SPRITE_FILES) then
    error(string.format("%s must be a number from %g to %g, got %s", "kr.AddSpriteFiles: num_frames", 0,
                        MAX_SPRITE_FILES, tostring(num_frames)))
  end
  for i = 1, num_frames do
    tab[#tab + 1] = string.format("%s_%04d", name, i)
  end
  return tab
end

function kr.MatchFields(tab, pattern)
  local keys = {}
  for key in pairs(tab) do
    if type(key) == "string" and string.find(key, pattern) then keys[#keys + 1] = key end
  end
  table.sort(keys)
  local values = {}
  for i, key in ipairs(keys) do values[i] = tab[key] end
  return values
end

local storable = {string = true, number = true, boolean = true, ["nil"] = true}

function kr.Store(key, val)
  if storable[type(val)] then
    kr.state[key] = val
  else
    log("tried to store a value of type " .. type(val) .. " for key " .. tostring(key))
  end
end

function kr.Retrieve(key)
  if kr.state == nil then return nil end
  return kr.state[key]
end

function kr.LogGlobals()
  log("Globals:")
  for key in pairs(_G) do log(tostring(key)) end
end

function kr.FixGlobals()
  setmetatable(_G, {
    __newindex = function(_, name)
      error("Attempt to create new global: " .. tostring(name), 2)
    end,
  })
end

function kr.SceneNodeContainsPoint(node, x, y, buf)
  buf = buf or 0
  return node.left - buf <= x and x <= node.right + buf
     and node.bottom - buf <= y and y <= node.top + buf
end

-- --- configuration ---

kr.config = {
  design_width = 960,
  design_height = 640,
  start_script = "main",
  world_left = -1.5,
  world_bottom = -1,
  world_right = 1.5,
  world_top = 1,
  vsync = true,
  fixed_update_time = 1 / 60,
  show_mouse_cursor = true,
  -- The mode asked for by -fullscreen or Ctrl+F, so both work without a
  -- config line; a game that sets it explicitly still decides.
  fullscreen = kr.IsFullScreen(),
  letterbox = false,
  resizable = false,
  title = "Daubery",
}

-- The keys kr._Setup reads or sets: the defaults above, the name games must
-- give, and the values derived from the others.
local config_keys = {short_name = true, world_width = true, world_height = true, orientation = true}
for key in pairs(kr.config) do config_keys[key] = true end

function kr._Setup()
  local config = kr.config
  engine.check_settings(config, "kr.config", config_keys)
  config.world_width = config.world_right - config.world_left
  config.world_height = config.world_top - config.world_bottom
  if not config.short_name then
    error("kr.config.short_name not set.  Please set it in config.lua.")
  end
  kr.SetAppShortName(config.short_name)
  kr.SetDesignScreenSize(config.design_width, config.design_height)
  config.orientation = config.design_width > config.design_height and "landscape" or "portrait"
  kr.SetOrientation(config.orientation)
  kr.SetFullScreen(config.fullscreen)
  kr.SetLetterBox(config.letterbox)
  kr.SetWindowResizable(config.resizable)
  kr.SetShowMouseCursor(config.show_mouse_cursor)
  kr.SetWindowTitle(config.title)
  kr.SetViewPort(config.world_left, config.world_bottom, config.world_right, config.world_top)
  kr.SetStartScript(config.start_script)
  kr.SetRefreshParams(config.vsync, config.fixed_update_time)
end
