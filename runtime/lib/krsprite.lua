-- Frame-by-frame sprites, and weak sets of sprites advanced together.

local weak_values = {__mode = "v"}

function kr.SpriteSet()
  return setmetatable({}, weak_values)
end

local global_sprites = kr.SpriteSet()

local function reset(sprite)
  sprite.child = sprite.frames[1]
  sprite.t_accum = 0
  sprite.curr_frame = 1
end

function kr.Sprite(frames, fps, spriteset)
  if type(fps) ~= "number" or not (fps > 0 and fps < math.huge) then
    error("Sprite fps must be a positive number, got " .. tostring(fps))
  end
  local sprite = kr.Wrap(frames[1])
  sprite.frames = frames
  sprite.spf = 1 / fps
  sprite.t_accum = 0
  sprite.curr_frame = 1
  sprite.paused = false
  sprite.loop = true
  sprite.Reset = reset
  spriteset = spriteset or global_sprites
  spriteset[#spriteset + 1] = sprite
  return sprite
end

local floor = math.floor

-- The frame n frames after f: past the last frame a looping sprite goes
-- round from its loop frame, any other stays on the last.
local function frame_after(f, n, count, loop)
  f = f + n
  if f <= count then return f end
  if not loop then return count end
  local first = type(loop) == "number" and loop or 1
  local round = floor(count - first) + 1
  if round <= 0 then return first end
  return first + (f - count - 1) % round
end

-- One division, however long the step or short the frame.
local function advance(sprite, step)
  local frames, spf = sprite.frames, sprite.spf
  local start = sprite.curr_frame
  local t = sprite.t_accum + step
  if not (spf > 0) or t < spf then
    sprite.t_accum = t
    return
  end
  -- Most steps move one frame on; only a longer one needs the division.
  local n = t < 2 * spf and 1 or floor(t / spf)
  t = t - n * spf
  sprite.t_accum = t > 0 and t or 0
  local f = start + n
  if f > #frames then f = frame_after(start, n, #frames, sprite.loop) end
  if f ~= start then
    sprite.curr_frame = f
    sprite.child = frames[f]
  end
end

-- Longer than any game runs; anything finite takes the same time.
local MAX_STEP = 1e9

local function check_step(step, what)
  if type(step) ~= "number" or not (step >= 0 and step <= MAX_STEP) then
    error(string.format("%s must be a number from %g to %g, got %s", what, 0, MAX_STEP, tostring(step)), 2)
  end
end

function kr.AdvanceSprites(spriteset, step)
  check_step(step, "kr.AdvanceSprites: step")
  for _, sprite in pairs(spriteset) do
    if not sprite.paused then advance(sprite, step) end
  end
end

function kr.AdvanceGlobalSprites(dt)
  dt = dt or kr.secs_per_frame
  check_step(dt, "kr.AdvanceGlobalSprites: dt")
  kr.AdvanceSprites(global_sprites, dt)
end

function kr.ClearGlobalSprites()
  global_sprites = kr.SpriteSet()
end
