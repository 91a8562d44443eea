-- The easing curves written in Lua.

local curves = {
  {"LinearEase", {{0, 0}, {0.3, 0.3}, {1, 1}}},
  {"EaseIn", {{0, 0}, {0.5, 0.125}, {1, 1}}},
  {"EaseOut", {{0, 0}, {0.5, 0.875}, {1, 1}}},
  {"EaseInOut", {{0, 0}, {0.25, 0.0625}, {0.5, 0.5}, {0.75, 0.9375}, {1, 1}}},
  {"BackInEase", {{0, 0}, {0.5, -0.0876975}, {1, 1}}},
  {"BackOutEase", {{0, 0}, {0.5, 1.0876975}, {1, 1}}},
  {"ElasticEase", {{0, 0}, {0.5, 1.015625}, {1, 1}}},
  {"BounceEase", {{0, 0}, {0.2, 0.3025}, {0.5, 0.765625}, {0.8, 0.94}, {0.95, 0.98453125}, {1, 1}}},
  {"AccelEase", {{0, 0}, {0.5, 0.25}, {1, 1}}},
  {"DeccelEase", {{0, 0}, {0.5, 0.75}, {1, 1}}},
  {"ZoomInEase", {{0, -0.05 / 21}, {0.5, 0.0409090909}, {1, 0.95}}},
  {"ZoomOutEase", {{0, 0.05}, {0.5, 1.05 - 0.05 / 0.55}, {1, 1.05 - 0.05 / 1.05}}},
  {"RevolveEase", {{0, 0}, {0.25, (math.sin(-math.pi / 4) + 1) / 2}, {0.5, 0.5}, {1, 1}}},
}

test("each curve follows its formula", function()
  for _, curve in ipairs(curves) do
    local f = kr[curve[1]]
    for _, point in ipairs(curve[2]) do
      check_near(f(point[1]), point[2], 1e-7, curve[1] .. " at " .. point[1])
    end
  end
end)

test("the Lua curves compute in double precision", function()
  check_eq(kr.EaseIn(0.1), 0.1 * 0.1 * 0.1)
  check_eq(kr.ElasticEase(0.3), 2 ^ -3 * math.sin((0.3 - 0.075) * 2 * math.pi / 0.3) + 1)
end)

test("ease_func_table names the curves, without inout", function()
  local expected = {
    bounce = kr.BounceEase, elastic = kr.ElasticEase, backin = kr.BackInEase,
    backout = kr.BackOutEase, ["in"] = kr.EaseIn, out = kr.EaseOut, linear = kr.LinearEase,
    accel = kr.AccelEase, decel = kr.DeccelEase, zoomin = kr.ZoomInEase,
    zoomout = kr.ZoomOutEase, revolve = kr.RevolveEase,
  }
  for name, f in pairs(expected) do check(ease_func_table[name] == f, name) end
  for name in pairs(ease_func_table) do check(expected[name], "unexpected entry " .. name) end
  check_eq(ease_func_table.inout, nil)
end)

test("a cubic Bezier through the diagonal is linear", function()
  local f = kr.CubicBezierEase(0, 0, 1, 1)
  for _, t in ipairs({0, 0.1, 0.25, 0.5, 0.9, 1}) do check_near(f(t), t, 0.001, "at " .. t) end
end)

test("the symmetric ease-in-out Bezier is one half at one half", function()
  local f = kr.CubicBezierEase(0.42, 0, 0.58, 1)
  check_near(f(0.5), 0.5, 1e-9)
  check_near(f(0), 0, 1e-9)
  check_near(f(1), 1, 1e-9)
  check(f(0.25) < 0.25 and f(0.75) > 0.75, "slow at both ends")
  check_near(f(0.25) + f(0.75), 1, 0.002, "point symmetric")
end)

test("a Bezier whose x is flat in the middle is solved by bisection", function()
  -- x(u) = 4u^3 - 6u^2 + 3u has a zero slope at u = 0.5: Newton's method
  -- overshoots for t = 0.45, and bisection settles at u = 0.2671875.
  local f = kr.CubicBezierEase(1, 0, 0, 1)
  local u = 0.2671875
  check_near(f(0.45), 3 * u * u - 2 * u ^ 3, 1e-12)
  check_near(f(0.55), 1 - f(0.45), 1e-12, "point symmetric")
end)
