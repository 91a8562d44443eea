-- Loads the generated images, then draws growing crowds of one sprite, each
-- under its own translate node in one layer, and 10,000 of them each turned
-- or scaled as well. Every phase is bracketed by
-- "bench <phase> begin <cpu>" and "bench <phase> end <cpu> <frames>" lines on
-- standard error; the driver times them as they arrive. <cpu> is the main
-- thread's processor time so far, in clock ticks: what the engine and the
-- driver's command processing cost, without the waits for the rasterizer.

local NUM_LOAD_IMAGES = 200
local CROWDS = {{nodes = 1000, frames = 300}, {nodes = 10000, frames = 100}, {nodes = 50000, frames = 30},
                {nodes = 10000, frames = 100, kind = "rotated"}, {nodes = 10000, frames = 100, kind = "scaled"}}
local WARM_UP_FRAMES = 10

local cpu_ticks = import("cputicks")

local names = {}
for i = 1, NUM_LOAD_IMAGES do names[i] = string.format("load%03d", i) end
log("bench load begin " .. cpu_ticks())
local loaded = kr.LoadImages(names)
log("bench load end " .. cpu_ticks() .. " 1")
local count = 0
for _ in pairs(loaded) do count = count + 1 end
if count ~= NUM_LOAD_IMAGES then error("loaded " .. count .. " of " .. NUM_LOAD_IMAGES .. " images") end
loaded = nil

local sprite = kr.LoadImages({"sprite"}).sprite

local function crowd(n, kind)
  local layer = kr.Layer()
  math.randomseed(7)
  for _ = 1, n do
    local x = kr.config.world_left + math.random() * kr.config.world_width
    local y = kr.config.world_bottom + math.random() * kr.config.world_height
    local node = sprite
    if kind == "rotated" then
      node = kr.Rotate(sprite, math.random() * 360)
    elseif kind == "scaled" then
      node = kr.Scale(sprite, 1 + math.random() * 0.5, 1 + math.random() * 0.5)
    end
    kr.InsertLayerFront(layer, kr.Translate(node, x, y))
  end
  return layer
end

-- One phase per crowd: build, warm up, then the measured frames.
local phase, frame, scene = 1, 0, nil
function kr.Render()
  local c = CROWDS[phase]
  if not c then
    log("bench done")
    kr.Quit()
    return
  end
  local name = "frames " .. c.nodes .. (c.kind and " " .. c.kind or "")
  if frame == 0 then
    scene = crowd(c.nodes, c.kind)
    collectgarbage()
  elseif frame == WARM_UP_FRAMES then
    log("bench " .. name .. " begin " .. cpu_ticks())
  elseif frame == WARM_UP_FRAMES + c.frames then
    log("bench " .. name .. " end " .. cpu_ticks() .. " " .. c.frames)
    phase, frame = phase + 1, -1
  end
  frame = frame + 1
  kr.DrawSceneNode(scene)
end
