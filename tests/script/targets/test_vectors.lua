-- Vectors and draw-vector nodes in the real runtime, drawn by kr.root in
-- real frames; the vector methods come from the hierarchy module.

local CX, CY = 480, 320  -- window pixel of world (0, 0), from the top left

local function at(x, y)
  local r, g, b = runner.pixel(x, y)
  return {r, g, b}
end

local function show(node)
  kr.root.child = node
  runner.snapshot()
  kr.root.child = nil
end

test("vectors from rows and sizes, with their methods", function()
  local v = kr.Vector({{1, 2}, {3, 4}, {5, 6}})
  check_eq(v.type, "kr.VectorImpl")
  local z = kr.Vector(10, 5)
  z:GenerateColumn(2, 3)
  z:GenerateColumn(4, 0, 1)
  check_error(function() z:GenerateColumn(6, 1) end, "Invalid column: 6")
  check_error(function() kr.Vector(10) end, "Invalid arguments")
  check_error(function() kr.Vector({{1, 2}, {3}}) end, "Expecting a number in row 2, column 2")
end)

test("image quads filled by the method draw as separate quads", function()
  -- Three copies of the 16 x 16 white image in a diagonal, drawn as quads.
  local v = kr.Vector(12, 4)
  v:FillWithImage(1, images.white16, kr.Vector({{-100, -100}, {0, 0}, {100, 100}}), 1)
  local d = kr.DrawVector(v, "quads", 2, 0, 3, images.white16)
  check_eq(d.texture_offset, 2)
  check_eq(d.vector, v)
  show(kr.Tint(d, 1, 0.5, 0, 1))
  for _, p in ipairs({{-100, -100}, {0, 0}, {100, 100}}) do
    check_eq(at(CX + p[1] - 7, CY - p[2] - 7), {255, 128, 0}, "quad at " .. p[1])
    check_eq(at(CX + p[1] + 6, CY - p[2] + 6), {255, 128, 0}, "quad at " .. p[1])
  end
  check_eq(at(CX + 50, CY - 50), {0, 0, 0}, "between the quads")
  check_eq(at(CX - 50, CY + 20), {0, 0, 0}, "between the quads")
end)

test("per-vertex colours from a colour column", function()
  local d = kr.DrawVector(kr.Vector({
    {-200, -100, 0, 1, 0, 1}, {200, -100, 0, 1, 0, 1}, {-200, 100, 0, 1, 0, 1}, {200, 100, 0, 1, 0, 1},
  }), "triangle_strip", 2, 3)
  show(d)
  check_eq(at(CX, CY), {0, 255, 0})
  check_eq(at(CX - 190, CY - 90), {0, 255, 0})
  check_eq(at(CX - 210, CY), {0, 0, 0})
end)

test("a vector drawn into a render target", function()
  local v = kr.Vector(4, 4)
  v:FillWithImage(1, images.white16, kr.Vector({{0, 0}}), 1)
  -- The target's view is 32 world units across 32 pixels.
  local target = kr.RenderTarget(kr.DrawVector(v, "triangle_strip", 2, 0, 3, images.white16), 32, 32,
                                 -16, -16, 16, 16)
  kr.root.child = target
  runner.advance(1 / 60)
  runner.snapshot()
  kr.root.child = nil
  check_eq(at(CX - 7, CY - 7), {255, 255, 255})
  check_eq(at(CX + 7, CY + 7), {255, 255, 255})
  check_eq(at(CX - 12, CY), {0, 0, 0})
end)
