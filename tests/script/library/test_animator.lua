-- Animators: coroutines that drive a tween set and sleep with kr.Wait.

test("kr.Wait sleeps until the accumulated time has run out", function()
  local marks = {}
  local animator = kr.Animator(function()
    marks[#marks + 1] = "start"
    kr.Wait(0.25)
    marks[#marks + 1] = "woke"
    kr.Wait(1)
    marks[#marks + 1] = "late"
  end)
  check_eq(marks, {"start"}, "runs at once up to its first wait")
  check_eq(animator.num_threads, 1)
  check_eq(animator.accums[1], 0.25)
  runner.capture_log()
  animator:Advance(0.1)
  animator:Advance(0.1)
  check_eq(marks, {"start"})
  animator:Advance(0.1)
  check_eq(marks, {"start", "woke"})
  check_near(animator.accums[1], 0.95, 1e-9)
  animator:Advance(1)
  check_eq(marks, {"start", "woke", "late"})
  check(animator.threads[1] == nil, "a finished thread is dropped")
  animator:Advance(1)
  check_eq(runner.log(), {}, "resuming a thread logs nothing")
end)

test("several threads, each with its own time", function()
  local marks = {}
  local animator = kr.Animator(function()
    kr.Wait(0.5)
    marks[#marks + 1] = "a"
  end, function()
    kr.Wait(0.2)
    marks[#marks + 1] = "b"
    kr.Wait(0.2)
    marks[#marks + 1] = "b2"
  end)
  check_eq(animator.num_threads, 2)
  animator:Advance(0.3)
  check_eq(marks, {"b"})
  animator:Advance(0.3)
  check_eq(marks, {"b", "a", "b2"})
end)

test("a long step resumes a thread several times", function()
  local wakes = 0
  local animator = kr.Animator(function()
    while true do
      kr.Wait(0.1)
      wakes = wakes + 1
    end
  end)
  animator:Advance(0.35)
  check_eq(wakes, 3)
end)

test("kr.AddTweens tweens through the animator's set, down the child chain", function()
  local moved = kr.Translate(kr.SceneNode())
  local node = kr.Wrap(kr.Tint(moved))
  local animator = kr.Animator(function(tweens)
    kr.AddTweens(tweens, node, {x = 2, alpha = 0, time = 0.5})
    kr.Wait(1)
    kr.AddTweens(tweens, node, {y = 4, time = 0.5, easing = "in"})
    kr.Wait(1)
  end)
  local xs = {}
  for _ = 1, 4 do
    animator:Advance(0.25)
    xs[#xs + 1] = moved.x
  end
  -- The record writes before advancing: 0, then 1, then 2 at t = 1.
  check_eq(xs, {0, 1, 2, 2})
  check_eq(node.child.alpha, 0)
  animator:Advance(0.25)
  animator:Advance(0.25)
  check_eq(moved.y, 0.5, "the in curve at t = 0.5")
end)

test("kr.AddTweens defaults to one second, linear", function()
  local node = kr.Translate(kr.SceneNode())
  local tweens = kr.TweenSet()
  kr.AddTweens(tweens, node, {x = 1})
  tweens:Advance(0.5)
  tweens:Advance(0.5)
  check_eq(node.x, 0.5)
end)

test("kr.AddTweens names the field no node in the chain has, at its caller", function()
  local tweens = kr.TweenSet()
  local ok, err = pcall(function()
    kr.AddTweens(tweens, kr.Wrap(kr.Translate(kr.SceneNode())), {nothing = 1})
  end)
  check(not ok)
  check(err:find("test_animator.lua:%d+: Cannot tween field: nothing$"), err)
end)

test("errors inside an animator thread reach the caller", function()
  local animator = kr.Animator(function()
    kr.Wait(0.1)
    error("thread broke")
  end)
  check_error(function() animator:Advance(0.2) end, "thread broke")
  check_error(function() kr.Animator(function() error("at once") end) end, "at once")
end)
