-- Timers: functions called once, after a number of seconds.
-- A timer list is an array of {action = function, t = seconds left}.

local global_timers = {}

function kr.Timer(t, func, timers)
  timers = timers or global_timers
  timers[#timers + 1] = {action = func, t = t}
end

function kr.AdvanceTimers(dt, timers)
  -- An action may start new timers; adding keys while pairs walks the list
  -- is undefined in Lua, so walk a snapshot of the keys.
  local keys = {}
  for key in pairs(timers) do keys[#keys + 1] = key end
  for _, key in ipairs(keys) do
    local timer = timers[key]
    if timer then
      local left = timer.t - dt
      if left <= 0 then
        timer.action()
        timers[key] = nil
      else
        timer.t = left
      end
    end
  end
end

local advance_timers = kr.AdvanceTimers

function kr.AdvanceGlobalTimers(dt)
  advance_timers(dt, global_timers)
end

function kr.ClearGlobalTimers()
  global_timers = {}
end
