-- Shapes drawn at once from kr.Render in real frames, read back pixel by
-- pixel and compared with the geometry they stand for: every pixel whose
-- centre lies clearly inside is lit, every one clearly outside is dark.

local CX, CY = 480, 320  -- window pixel of world (0, 0), from the top left
local MARGIN = 0.75       -- about half a pixel's diagonal

local function show(draw)
  function kr.Render() draw() end
  runner.snapshot()
  kr.Render = nil
end

local function red(px, py) return (runner.pixel(px, py)) end

-- The world position of a window pixel's centre.
local function centre(px, py) return px + 0.5 - CX, CY - (py + 0.5) end

-- distance(x, y): negative inside the shape, positive outside, about the
-- distance to its edge. Checks every pixel of the box x1..x2, y1..y2 and
-- returns the number lit.
local function check_coverage(distance, x1, y1, x2, y2, what)
  local lit = 0
  for py = CY - y2, CY - y1 do
    for px = CX + x1, CX + x2 do
      local x, y = centre(px, py)
      local d, value = distance(x, y), red(px, py)
      if value > 0 then lit = lit + 1 end
      if d < -MARGIN and value ~= 255 then
        error(string.format("%s: (%g, %g) is inside but reads %d", what, x, y, value), 2)
      elseif d > MARGIN and value ~= 0 then
        error(string.format("%s: (%g, %g) is outside but reads %d", what, x, y, value), 2)
      end
    end
  end
  return lit
end

-- A band of width w along the segment a..b, with square ends.
local function band(ax, ay, bx, by, w)
  local dx, dy = bx - ax, by - ay
  local len = math.sqrt(dx * dx + dy * dy)
  local ux, uy = dx / len, dy / len
  return function(x, y)
    local t = (x - ax) * ux + (y - ay) * uy
    local across = math.abs((x - ax) * -uy + (y - ay) * ux)
    return math.max(across - w / 2, -t, t - len)
  end
end

local function union(...)
  local parts = {...}
  return function(x, y)
    local d = math.huge
    for _, f in ipairs(parts) do d = math.min(d, f(x, y)) end
    return d
  end
end

local function inside_polygon(p, x, y)
  local inside, n = false, #p / 2
  for i = 1, n do
    local j = i % n + 1
    local xi, yi, xj, yj = p[2 * i - 1], p[2 * i], p[2 * j - 1], p[2 * j]
    if (yi > y) ~= (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi then inside = not inside end
  end
  return inside
end

local function polygon(p)
  local n = #p / 2
  local edges = {}
  for i = 1, n do
    local j = i % n + 1
    edges[#edges + 1] = band(p[2 * i - 1], p[2 * i], p[2 * j - 1], p[2 * j], 0)
  end
  local edge = union(unpack(edges))
  return function(x, y)
    local d = math.max(edge(x, y), 0)
    return inside_polygon(p, x, y) and -d or d
  end
end

test("lines of width 1 and 5 at any angle cover their band and nothing else", function()
  for _, width in ipairs({1, 5}) do
    for _, angle in ipairs({0, 17, 30, 45, 60, 90, 135, 200}) do
      local a = math.rad(angle)
      local x2, y2 = 150 * math.cos(a), 150 * math.sin(a)
      show(function() kr.DrawLine(0.3, 0.2, x2 + 0.3, y2 + 0.2, width) end)
      local what = "width " .. width .. " at " .. angle .. " degrees"
      local lit = check_coverage(band(0.3, 0.2, x2 + 0.3, y2 + 0.2, width), -160, -160, 160, 160, what)
      check(lit >= 150 * width * 0.7, what .. ": " .. lit .. " pixels lit")
    end
  end
end)

test("a line one pixel wide leaves no gap between its ends", function()
  show(function() kr.DrawLine(-200, -100, 200, 70) end)
  for px = CX - 199, CX + 199 do
    local any = false
    for py = CY - 110, CY + 110 do any = any or red(px, py) == 255 end
    check(any, "column " .. px .. " has a pixel of the line")
  end
end)

-- A right-angle turn 20 wide: the segments meet at (0, 0); outside the turn
-- lies the corner square x 0..10, y -10..0.
local TURN = {-100, 0, 0, 0, 0, 100}
local JOINS = {
  {"miter", union(band(-100, 0, 10, 0, 20), band(0, -10, 0, 100, 20))},
  {"bevel", union(band(-100, 0, 0, 0, 20), band(0, 0, 0, 100, 20), polygon({0, 0, 0, -10, 10, 0}))},
  {"none", union(band(-100, 0, 0, 0, 20), band(0, 0, 0, 100, 20))},
  {"round", union(band(-100, 0, 0, 0, 20), band(0, 0, 0, 100, 20),
                  function(x, y) return math.sqrt(x * x + y * y) - 10 end)},
}

test("polylines join their segments as asked", function()
  for _, case in ipairs(JOINS) do
    show(function() kr.DrawPolyline(TURN, 20, case[1]) end)
    check_coverage(case[2], -110, -20, 20, 110, case[1])
  end
end)

test("a translucent polyline and outlines cover each pixel once", function()
  local shapes = {
    {"polyline", function() kr.DrawPolyline({-200, -100, -50, -100, -50, 50, 100, 0, 200, 100}, 12) end},
    {"rectangle", function() kr.DrawRectOutline(-150, -100, 150, 100, 9) end},
    {"circle", function() kr.DrawCircleOutline(0, 0, 120, 7) end},
    {"polygon outline", function() kr.DrawPolygonOutline({-200, -150, 200, -150, 0, 150}, 10, "bevel") end},
    {"round polyline", function() kr.DrawPolyline({-200, 100, -50, -100, 100, 80, 200, -150}, 14, "round") end},
  }
  for _, case in ipairs(shapes) do
    show(function()
      kr.PushTint(1, 1, 1, 0.5)
      case[2]()
      kr.PopTint()
    end)
    for py = CY - 220, CY + 220, 2 do
      for px = CX - 220, CX + 220, 2 do
        local value = red(px, py)
        check(value == 0 or math.abs(value - 128) <= 1, case[1] .. " at " .. px .. ", " .. py .. " reads " .. value)
      end
    end
  end
end)

test("an outlined circle is a ring centred on the circle", function()
  show(function() kr.DrawCircleOutline(10, -20, 100, 4) end)
  local ring = function(x, y)
    local r = math.sqrt((x - 10) ^ 2 + (y + 20) ^ 2)
    return math.abs(r - 100) - 2
  end
  local lit = check_coverage(ring, -100, -130, 120, 90, "ring")
  check_near(lit, 2 * math.pi * 100 * 4, 2 * math.pi * 100 * 4 * 0.03, "pixels lit")
end)

test("concave polygons fill their inside only, in either direction", function()
  local c = {-100, -100, 100, -100, 100, -50, -50, -50, -50, 50, 100, 50, 100, 100, -100, 100}
  local star = {}
  for k = 0, 9 do
    local r, a = k % 2 == 0 and 150 or 60, math.rad(90 + 36 * k)
    star[#star + 1], star[#star + 2] = 0.5 + r * math.cos(a), 0.25 + r * math.sin(a)
  end
  local reversed = {}
  for i = #c - 1, 1, -2 do reversed[#reversed + 1], reversed[#reversed + 2] = c[i], c[i + 1] end
  for _, case in ipairs({{"C", c}, {"star", star}, {"C clockwise", reversed}}) do
    show(function() kr.DrawPolygon(case[2]) end)
    check_coverage(polygon(case[2]), -160, -160, 160, 160, case[1])
  end
end)

test("arcs, pie slices, rectangle outlines and points", function()
  local cases = {
    {"arc", function() kr.DrawArc(0, 0, 100, 0, 180, 6) end, function(x, y)
      local ring = math.abs(math.sqrt(x * x + y * y) - 100) - 3
      return y < 0 and math.max(ring, -y) or ring
    end},
    {"pie", function() kr.DrawPie(0, 0, 100, 0, 90) end, function(x, y)
      return math.max(math.sqrt(x * x + y * y) - 100, -x, -y)
    end},
    {"rectangle outline", function() kr.DrawRectOutline(-100, -60, 80, 50, 10) end, function(x, y)
      local outer = math.max(-105 - x, x - 85, -65 - y, y - 55)
      local inner = math.max(-95 - x, x - 75, -55 - y, y - 45)
      return math.max(outer, -inner)
    end},
    {"points", function() kr.DrawPoints({-50, -50, 40, 30}, 8) end, union(
      polygon({-54, -54, -46, -54, -46, -46, -54, -46}), polygon({36, 26, 44, 26, 44, 34, 36, 34}))},
  }
  for _, case in ipairs(cases) do
    show(case[2])
    check_coverage(case[3], -130, -130, 130, 130, case[1])
  end
end)

test("shapes follow the transform and the tint", function()
  -- A matrix node drawn without a child's isolation leaves its transform in
  -- effect for what the frame draws next.
  show(function()
    kr.PushMatrix()
    kr.DrawSceneNode(kr.Translate(kr.Scale(kr.SceneNode(), 2), 100, 50))
    kr.PushTint(1, 0.5, 0, 1)
    kr.DrawLine(0, 0, 20, 0, 2)
    kr.PopTint()
    kr.PopMatrix()
  end)
  local r, g, b = runner.pixel(CX + 120, CY - 51)
  check(r == 255 and math.abs(g - 128) <= 1 and b == 0, "inside the moved, widened line")
  check_eq(red(CX + 120, CY - 53), 0, "beyond its doubled width")
  check_eq(red(CX + 142, CY - 51), 0, "beyond its doubled length")
  check_eq(red(CX + 10, CY - 1), 0, "nothing where it was given")
end)

test("bad shape arguments are script errors", function()
  local cases = {
    {function() kr.DrawLine(0, 0, 1) end, "Expecting at least 4 args, got 3."},
    {function() kr.DrawPolyline({0, 0, 1}) end, "Expecting a table of at least 2 points (x1, y1, x2, y2, ...), got 3 numbers"},
    {function() kr.DrawPolygon({0, 0, 1, 1}) end, "Expecting a table of at least 3 points"},
    {function() kr.DrawPolyline({0, 0, "a", 1}) end, "Point coordinate 3 is not a number"},
    {function() kr.DrawPolyline({0, 0, 1, 1}, 2, "rounded") end, "Unknown line join \"rounded\""},
    {function() kr.DrawPolyline(5) end, "table expected"},
  }
  for _, case in ipairs(cases) do check_error(case[1], case[2]) end
end)

-- The same arguments, after the kind's name, as the kr.Draw function takes.
local KINDS = {
  {"line", kr.DrawLine, {-100, -50, 120, 80, 6}},
  {"polyline", kr.DrawPolyline, {{-150, 0, -50, 60, 50, -60, 150, 0}, 8, "bevel"}},
  {"polygon_outline", kr.DrawPolygonOutline, {{-100, -100, 100, -100, 0, 100}, 5}},
  {"polygon", kr.DrawPolygon, {{-100, -100, 100, -100, 100, 100, 0, 0, -100, 100}}},
  {"rect_outline", kr.DrawRectOutline, {-120, -80, 100, 90, 7}},
  {"ellipse_outline", kr.DrawEllipseOutline, {0, 0, 150, 80, 4}},
  {"circle", kr.DrawCircle, {10, 20, 90}},
  {"circle_outline", kr.DrawCircleOutline, {10, 20, 90, 3}},
  {"arc", kr.DrawArc, {0, 0, 100, 45, 300, 9}},
  {"pie", kr.DrawPie, {0, 0, 100, -30, 200}},
  {"points", kr.DrawPoints, {{-50, -50, 0, 0, 50, 50}, 6}},
}

-- The red channel of the middle 400 x 300 pixels.
local function picture()
  local reds = {}
  for py = CY - 150, CY + 150, 3 do
    for px = CX - 200, CX + 200, 3 do reds[#reds + 1] = red(px, py) end
  end
  return reds
end

test("a shape node draws what the drawing function draws, where the node is", function()
  for _, case in ipairs(KINDS) do
    local name, draw, args = case[1], case[2], case[3]
    show(function() draw(unpack(args)) end)
    local drawn = picture()
    local node = kr.Shape(name, unpack(args))
    check_eq(node.type, "kr.Shape")
    show(function() kr.DrawSceneNode(node) end)
    check(table.concat(picture(), ",") == table.concat(drawn, ","), name .. ": the node's pixels are the function's")
  end
  local moved = kr.Tint(kr.Translate(kr.Shape("circle", 0, 0, 10), 100, 50), 0, 1, 0, 1)
  show(function() kr.DrawSceneNode(moved) end)
  check_eq({runner.pixel(CX + 100, CY - 50)}, {0, 255, 0, 255}, "moved and tinted")
  check_eq(red(CX, CY), 0, "not at the origin")
end)

test("shape nodes check their kind and arguments", function()
  check_error(function() kr.Shape("blob", 1) end, "Unknown shape \"blob\": one of \"line\", \"polyline\"")
  check_error(function() kr.Shape("line", 0, 0, 1) end, "Expecting at least 5 args, got 4.")
  check_error(function() kr.Shape("polygon", {0, 0}) end, "Expecting a table of at least 3 points")
  check_error(function() kr.Shape() end, "Expecting at least 1 args, got 0.")
end)
