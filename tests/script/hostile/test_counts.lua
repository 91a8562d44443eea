-- Steps, rates and counts from a script are judged before they are used:
-- nothing a script passes makes the engine loop without end or allocate
-- without bound, and sprites advance in one step however long it is.

local function frames(n)
  local list = {}
  for i = 1, n do list[i] = kr.SceneNode() end
  return list
end

-- The frame a sprite shows after the steps, one call per step.
local function after_steps(loop, steps)
  local sprite = kr.Sprite(frames(4), 10, kr.SpriteSet())
  sprite.loop = loop
  for _, step in ipairs(steps) do kr.AdvanceSprites({sprite}, step) end
  return sprite.curr_frame
end

test("a step of whole rounds more lands where the short step lands", function()
  -- 4 frames at 10 fps: one round from the loop frame takes (5 - loop) / 10 s.
  for _, case in ipairs({{true, 0.4}, {2, 0.3}}) do
    local loop, round = case[1], case[2]
    for _, short in ipairs({0.15, 0.25, 0.35, 0.65, 1.15}) do  -- each past frame 2, inside every loop
      check_eq(after_steps(loop, {1e6 * round + short}), after_steps(loop, {short}),
               "loop " .. tostring(loop) .. ", step " .. short)
    end
  end
  check_eq(after_steps(false, {1e6}), 4, "a sprite that does not loop stays on its last frame")
end)

test("one long step equals the same time in small steps", function()
  local small = {}
  for i = 1, 73 do small[i] = 0.1 end
  for _, loop in ipairs({true, 3, false}) do
    check_eq(after_steps(loop, {7.3 + 1e-9}), after_steps(loop, small), "loop " .. tostring(loop))
  end
end)

test("a huge step and a huge frame rate return at once", function()
  local fast = kr.Sprite(frames(5), 1e12, kr.SpriteSet())
  kr.AdvanceSprites({fast}, 1e7)
  check(fast.curr_frame >= 1 and fast.curr_frame <= 5)
  kr.AdvanceSprites({fast}, 1 / 60)
  check(fast.curr_frame >= 1 and fast.curr_frame <= 5)
end)

test("steps, rates and counts that cannot be meant are refused at the caller", function()
  local set = {kr.Sprite(frames(2), 10, kr.SpriteSet())}
  local cases = {
    {function() kr.AdvanceSprites(set, math.huge) end, "kr.AdvanceSprites: step must be a number from 0 to"},
    {function() kr.AdvanceSprites(set, 0 / 0) end, "kr.AdvanceSprites: step must be a number from 0 to"},
    {function() kr.AdvanceSprites(set, -1) end, "kr.AdvanceSprites: step must be a number from 0 to"},
    {function() kr.AdvanceGlobalSprites(math.huge) end, "kr.AdvanceGlobalSprites: dt must be a number"},
    {function() kr.Sprite(frames(2), math.huge) end, "Sprite fps must be a positive number, got inf"},
    {function() kr.SetRefreshParams(true, 2 ^ 53) end, "kr.SetRefreshParams: step must be a number from 0.0001 to 1, got"},
    {function() kr.SetRefreshParams(true, 0 / 0) end, "kr.SetRefreshParams: step must be a number from 0.0001 to 1, got"},
    {function() kr.SetRefreshParams(true, 1e-300) end, "kr.SetRefreshParams: step must be a number from 0.0001 to 1, got"},
    {function() kr.AddSpriteFiles({}, "walk", 1e300) end, "kr.AddSpriteFiles: num_frames must be a number from 0 to 100000"},
    {function() kr.SetDesignScreenSize(1e30, 640) end, "kr.SetDesignScreenSize: width must be a number from 1 to 16384"},
    {function() kr.SetDesignScreenSize(960, 0) end, "kr.SetDesignScreenSize: height must be a number from 1 to 16384"},
  }
  for i, case in ipairs(cases) do
    check_error(case[1], "test_counts.lua:", "case " .. i .. " names the caller's line")
    check_error(case[1], case[2], "case " .. i)
  end
end)

test("values a game can mean still work", function()
  local step = kr.secs_per_frame
  kr.SetRefreshParams(true, -1)  -- variable steps
  kr.SetRefreshParams(true, 1 / 120)
  kr.SetRefreshParams(true, step)
  check_eq(#kr.AddSpriteFiles({}, "walk", 0), 0)
  check_eq(kr.AddSpriteFiles({}, "walk", 2), {"walk_0001", "walk_0002"})
  kr.AdvanceSprites({}, 0)
end)

test("the constructors a game may not call are Lua errors, caught by pcall", function()
  check_error(function() kr.Image() end, "test_counts.lua:")
  check_error(function() kr.Image() end, "Don't create an image directly. Use kr.LoadImages instead.")
  check_error(function() kr.VectorImpl() end, "Don't create a vector directly. Use kr.Vector instead.")
  check_error(function() kr.Sample() end, "Don't create a sample directly. Use kr.LoadSamples instead.")
end)
