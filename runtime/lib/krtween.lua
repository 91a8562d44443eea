-- Tweening several fields of a node at once, and easing curves in Lua.
-- kr.AddTween picks its own curves by name; these are for scripts.

local tween_options = {time = true, easing = true, action = true, delay = true}

function kr.Tween(node, info)
  local time = info.time or 0
  local easing = info.easing
  local action = info.action
  local delay = info.delay or 0
  for field, value in pairs(info) do
    if not tween_options[field] then
      kr.AddTween(node, field, value, time, delay, easing, action)
      action = nil  -- only the first tween reports completion
    end
  end
  return node
end

-- --- easing curves ---

local pi = math.pi
local math_sin = math.sin

function kr.LinearEase(t) return t end

function kr.EaseIn(t) return t * t * t end

function kr.EaseOut(t)
  t = t - 1
  return t * t * t + 1
end

function kr.EaseInOut(t)
  t = 2 * t
  if t < 1 then return t * t * t / 2 end
  t = t - 2
  return (t * t * t + 2) / 2
end

local back_s = 1.70158

function kr.BackInEase(t)
  return t * t * ((back_s + 1) * t - back_s)
end

function kr.BackOutEase(t)
  t = t - 1
  return t * t * ((back_s + 1) * t + back_s) + 1
end

function kr.ElasticEase(t)
  if t == 0 or t == 1 then return t end
  local p = 0.3
  local s = p / 4
  return 2 ^ (-10 * t) * math_sin((t - s) * 2 * pi / p) + 1
end

function kr.BounceEase(t)
  local s, p = 7.5625, 2.75
  if t < 1 / p then
    return s * t * t
  elseif t < 2 / p then
    t = t - 1.5 / p
    return s * t * t + 0.75
  elseif t < 2.5 / p then
    t = t - 2.25 / p
    return s * t * t + 0.9375
  end
  t = t - 2.625 / p
  return s * t * t + 0.984375
end

local bezier_tolerance = 0.001

function kr.CubicBezierEase(p1x, p1y, p2x, p2y)
  local cx = 3 * p1x
  local bx = 3 * (p2x - p1x) - cx
  local ax = 1 - cx - bx
  local cy = 3 * p1y
  local by = 3 * (p2y - p1y) - cy
  local ay = 1 - cy - by

  local function sample_x(u) return ((ax * u + bx) * u + cx) * u end

  local function solve_x(t)
    local u = t
    for _ = 1, 8 do
      local x2 = sample_x(u) - t
      if math.abs(x2) < bezier_tolerance then return u end
      local d = (3 * ax * u + 2 * bx) * u + cx
      if math.abs(d) < 0.000001 then break end
      u = u - x2 / d
    end
    local lo, hi = 0, 1
    u = t
    if u < lo then return lo end
    if u > hi then return hi end
    while lo < hi do
      local x2 = sample_x(u)
      if math.abs(x2 - t) < bezier_tolerance then return u end
      if t > x2 then lo = u else hi = u end
      u = (hi - lo) / 2 + lo
    end
    return u
  end

  return function(t)
    if type(t) ~= "number" then error("kr.CubicBezierEase curve: t must be a number, got " .. tostring(t), 2) end
    local u = solve_x(t)
    return ((ay * u + by) * u + cy) * u
  end
end

function kr.AccelEase(t) return t * t end

function kr.DeccelEase(t) return 1 - (1 - t) * (1 - t) end

local zoom_s = 0.05

function kr.ZoomInEase(t) return (1 / (1 + zoom_s - t) - 1) * zoom_s end

function kr.ZoomOutEase(t) return 1 + zoom_s - zoom_s / (zoom_s + t) end

function kr.RevolveEase(t) return (math_sin(pi * (t - 0.5)) + 1) * 0.5 end

-- A game may call a curve itself: a t that is not a number is its mistake,
-- named at its line.
local CURVES = {"LinearEase", "EaseIn", "EaseOut", "EaseInOut", "BackInEase", "BackOutEase", "ElasticEase",
                "BounceEase", "AccelEase", "DeccelEase", "ZoomInEase", "ZoomOutEase", "RevolveEase"}
for _, name in ipairs(CURVES) do
  local curve = kr[name]
  kr[name] = function(t)
    if type(t) ~= "number" then error("kr." .. name .. ": t must be a number, got " .. tostring(t), 2) end
    return curve(t)
  end
end

ease_func_table = {
  bounce = kr.BounceEase,
  elastic = kr.ElasticEase,
  backin = kr.BackInEase,
  backout = kr.BackOutEase,
  ["in"] = kr.EaseIn,
  out = kr.EaseOut,
  linear = kr.LinearEase,
  accel = kr.AccelEase,
  decel = kr.DeccelEase,
  zoomin = kr.ZoomInEase,
  zoomout = kr.ZoomOutEase,
  revolve = kr.RevolveEase,
}

