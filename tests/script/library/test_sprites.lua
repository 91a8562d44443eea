-- Frame-by-frame sprites and sprite sets.

local function frames(n)
  local list = {}
  for i = 1, n do list[i] = kr.SceneNode() end
  return list
end

local function shown(sprite)
  return table.search(sprite.frames, sprite.child)
end

test("a new sprite shows its first frame", function()
  local f = frames(3)
  local set = kr.SpriteSet()
  local sprite = kr.Sprite(f, 4, set)
  check_eq(sprite.type, "kr.Wrap")
  check(sprite.child == f[1])
  check(set[1] == sprite, "stored at the next index of its set")
  check_eq({sprite.spf, sprite.t_accum, sprite.curr_frame, sprite.paused, sprite.loop}, {0.25, 0, 1, false, true})
  check(kr.Sprite(f, 4, set) == set[2])
end)

test("10 fps advanced by 0.25 s moves two frames on and keeps 0.05 s", function()
  local sprite = kr.Sprite(frames(5), 10, kr.SpriteSet())
  local set = {sprite}
  kr.AdvanceSprites(set, 0.25)
  check_eq(sprite.curr_frame, 3)
  check_eq(shown(sprite), 3)
  check_near(sprite.t_accum, 0.05, 1e-9)
end)

local function sequence(sprite, n)
  local seen = {}
  for i = 1, n do
    kr.AdvanceSprites({sprite}, 0.5)
    seen[i] = shown(sprite)
  end
  return seen
end

test("looping back to frame 1, to a given frame, or stopping on the last", function()
  local sprite = kr.Sprite(frames(4), 2, kr.SpriteSet())
  check_eq(sequence(sprite, 5), {2, 3, 4, 1, 2})
  sprite:Reset()
  sprite.loop = 2
  check_eq(sequence(sprite, 7), {2, 3, 4, 2, 3, 4, 2})
  sprite:Reset()
  sprite.loop = false
  check_eq(sequence(sprite, 5), {2, 3, 4, 4, 4})
  check_eq(sprite.t_accum, 0, "time keeps being consumed on the last frame")
end)

test("one long step can wrap around", function()
  local sprite = kr.Sprite(frames(3), 10, kr.SpriteSet())
  kr.AdvanceSprites({sprite}, 0.45)
  check_eq(sprite.curr_frame, 2)
  check_near(sprite.t_accum, 0.05, 1e-9)
end)

test("a paused sprite keeps its frame and time", function()
  local sprite = kr.Sprite(frames(3), 10, kr.SpriteSet())
  kr.AdvanceSprites({sprite}, 0.15)
  sprite.paused = true
  kr.AdvanceSprites({sprite}, 1)
  check_eq(sprite.curr_frame, 2)
  check_near(sprite.t_accum, 0.05, 1e-9)
  sprite.paused = false
  kr.AdvanceSprites({sprite}, 0.06)
  check_eq(sprite.curr_frame, 3)
end)

test("Reset goes back to the first frame", function()
  local f = frames(3)
  local sprite = kr.Sprite(f, 10, kr.SpriteSet())
  kr.AdvanceSprites({sprite}, 0.25)
  sprite:Reset()
  check(sprite.child == f[1])
  check_eq({sprite.t_accum, sprite.curr_frame}, {0, 1})
end)

test("a collected sprite leaves its set", function()
  local set = kr.SpriteSet()
  local kept = kr.Sprite(frames(2), 10, set)
  kr.Sprite(frames(2), 10, set)
  collectgarbage("collect")
  collectgarbage("collect")
  local members = {}
  for _, sprite in pairs(set) do members[#members + 1] = sprite end
  check_eq(#members, 1)
  check(members[1] == kept)
  kr.AdvanceSprites(set, 0.1)
  check_eq(kept.curr_frame, 2)
end)

test("the global set, its default step, and clearing it", function()
  kr.ClearGlobalSprites()
  local sprite = kr.Sprite(frames(3), 60)
  kr.AdvanceGlobalSprites()
  check_eq(sprite.curr_frame, 2, "one frame of 1/60 s")
  kr.AdvanceGlobalSprites(1 / 60)
  check_eq(sprite.curr_frame, 3)
  kr.ClearGlobalSprites()
  kr.AdvanceGlobalSprites(1)
  check_eq(sprite.curr_frame, 3, "no longer advanced, still showing its frame")
  check(sprite.child == sprite.frames[3])
end)

test("a sprite shows its frame when drawn", function()
  local colours = {kr.Tint(kr.Rect(-1.5, -1, 1.5, 1), 1, 0, 0, 1), kr.Tint(kr.Rect(-1.5, -1, 1.5, 1), 0, 0, 1, 1)}
  local sprite = kr.Sprite(colours, 10, kr.SpriteSet())
  kr.root.child = sprite
  runner.snapshot()
  local r1, _, b1 = runner.pixel(480, 320)
  kr.AdvanceSprites({sprite}, 0.1)
  runner.snapshot()
  local r2, _, b2 = runner.pixel(480, 320)
  kr.root.child = nil
  check_eq({r1, b1, r2, b2}, {255, 0, 0, 255})
end)

test("fps must be a positive number", function()
  for _, fps in ipairs({0, -5, "fast"}) do
    check_error(function() kr.Sprite(frames(2), fps) end, "Sprite fps must be a positive number, got " .. fps)
  end
  check_error(function() kr.Sprite(frames(2), 0 / 0) end, "Sprite fps must be a positive number")
end)
