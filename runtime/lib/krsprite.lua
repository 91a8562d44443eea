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
  if type(fps) ~= "number" or not (fps > 0) then
    error("Sprite fps must be a positive number, got " .. tostring(fps), 2)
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

local function advance(sprite, step)
  local frames, spf, loop = sprite.frames, sprite.spf, sprite.loop
  local start = sprite.curr_frame
  local t = sprite.t_accum + step
  local f = start
  while t >= spf do
    t = t - spf
    f = f + 1
    if f > #frames then
      if type(loop) == "number" then
        f = loop
      elseif loop then
        f = 1
      else
        f = #frames
      end
    end
  end
  sprite.t_accum = t
  if f ~= start then
    sprite.curr_frame = f
    sprite.child = frames[f]
  end
end

function kr.AdvanceSprites(spriteset, step)
  for _, sprite in pairs(spriteset) do
    if not sprite.paused then advance(sprite, step) end
  end
end

function kr.AdvanceGlobalSprites(dt)
  kr.AdvanceSprites(global_sprites, dt or kr.secs_per_frame)
end

function kr.ClearGlobalSprites()
  global_sprites = kr.SpriteSet()
end
