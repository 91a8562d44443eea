-- Library functions that refuse an argument report the game's line, the
-- line that called them, in front of the unchanged message.

-- The error fn raises, which must be reported at the line fn is defined on.
local function check_reported_here(fn, message)
  local ok, err = pcall(fn)
  check(not ok, "expected an error: " .. message)
  local expected = "test_error_positions.lua:" .. debug.getinfo(fn, "S").linedefined .. ": " .. message
  check(err:sub(-#expected) == expected, "expected ..." .. expected .. ", got " .. tostring(err))
end

test("argument errors of library functions name the caller's line", function()
  local node = kr.Translate(kr.SceneNode())
  local tweens = kr.TweenSet()
  local cases = {
    {function() kr.Tween(node, {x = 1, easing = "easeOutQuad"}) end, "Invalid easing function: easeOutQuad"},
    {function() node:Tween({x = 1, easing = 5}) end, "Ease func argument (6) not nil or a string"},
    {function() kr.Tween(node, {nothing = 1}) end, "Field nothing does not exist, or object not a scene node"},
    {function() kr.Tween(node, {x = 1, action = 3}) end, "Argument 7 not a function or nil"},
    {function() kr.AddTweens(tweens, node, {x = 1, easing = "wobble"}) end, "Invalid easing function: wobble"},
    {function() kr.AddTweens(tweens, kr.Wrap(node), {nothing = 1}) end, "Cannot tween field: nothing"},
    {function() kr.Load("/nonexistent/dir/s.lua") end, "Unable to load /nonexistent/dir/s.lua"},
    {function() kr.HitBarrier({}) end, "Expecting a value of type kr.SceneNode at position 1"},
    {function() kr.Sprite({}, 0) end, "Sprite fps must be a positive number, got 0"},
    {function() node:Button() end, "wrong number of argument"},
  }
  for _, case in ipairs(cases) do check_reported_here(case[1], case[2]) end
end)

test("errors inside functions the library calls keep their own position", function()
  local node = kr.Translate(kr.SceneNode())
  node:Activate()
  kr.Tween(node, {x = 1, time = 0, action = function() error("done broke") end})
  local ok, err = pcall(kr.ExecuteActions, 0.1)
  node:Deactivate()
  check(not ok)
  check(err:find("test_error_positions.lua:%d+: done broke$"), err)
end)
