-- Animators: coroutines that drive a tween set and sleep with kr.Wait.

local engine = ...
local AddTween = kr.AddTween

-- A thread's error is raised again with the thread's own traceback, so the
-- report shows where inside the thread it failed.
local function resume(thread, tweens)
  local ok, value = coroutine.resume(thread, tweens)
  if not ok then engine.raise_thread_error(thread, value) end
  return value
end

local function advance(animator, dt)
  local threads, accums = animator.threads, animator.accums
  for i = 1, animator.num_threads do
    local thread = threads[i]
    if thread then
      local accum = accums[i] - dt
      while accum < 0 and coroutine.status(thread) ~= "dead" do
        local value = resume(thread, animator.tweens)
        if not value then
          threads[i] = nil
          break
        end
        accum = accum + value
      end
      accums[i] = accum
    end
  end
  animator.tweens:Advance(dt)
end

function kr.Animator(...)
  local tweens = kr.TweenSet()
  local animator = {
    num_threads = select("#", ...),
    tweens = tweens,
    threads = {},
    accums = {},
    Advance = advance,
  }
  local funcs = {...}
  for i = 1, animator.num_threads do
    local thread = coroutine.create(funcs[i])
    local value = resume(thread, tweens)
    -- A thread that gives no waiting time has nothing left to wait for.
    if value then
      animator.threads[i] = thread
      animator.accums[i] = value
    end
  end
  return animator
end

-- Tries the object and then each wrapped child until one has the field.
local function add(tweens, obj, field, value, time, easing)
  while not AddTween(tweens, obj, field, value, time, easing) and obj ~= nil do
    obj = obj.child
    if obj == nil then error("Cannot tween field: " .. field, 2) end
  end
end

function kr.AddTweens(tweens, obj, fields)
  local time = fields.time or 1
  local easing = fields.easing or "linear"
  for field, value in pairs(fields) do
    if field ~= "time" and field ~= "easing" then
      add(tweens, obj, field, value, time, easing)
    end
  end
end

function kr.Wait(t)
  coroutine.yield(t)
end
