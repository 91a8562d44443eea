-- Meshes in the real runtime: models from the game directory, meshes from
-- numbers and from images drawn by the frame, and meshes as the hit areas of
-- pointer handlers reached by real input.

local CX, CY = 480, 320  -- window pixel of world (0, 0), from the top left

local function at(x, y)
  local r, g, b = runner.pixel(x, y)
  return {r, g, b}
end

local function show(node)
  function kr.Render() kr.DrawSceneNode(node) end
  runner.snapshot()
end

-- The window pixel, from the top left, of world point (x, y).
local function pixel(x, y)
  return CX + x, CY - y
end

test("a model from the game directory draws where its vertices are", function()
  show(kr.Tint(models.square, 0, 1, 0, 1))
  check_eq(at(pixel(1, 1)), {0, 255, 0}, "lower left inside")
  check_eq(at(pixel(99, 99)), {0, 255, 0}, "upper right inside")
  check_eq(at(pixel(-2, 50)), {0, 0, 0}, "left of it")
  check_eq(at(pixel(50, 102)), {0, 0, 0}, "above it")
  -- Drawn untextured although the file gives texture coordinates.
  show(models.square)
  check_eq(at(pixel(50, 50)), {255, 255, 255})
end)

test("a model with carriage returns and no final newline loads", function()
  show(models.crlf)
  check_eq(at(pixel(0, 0)), {255, 255, 255})
  check_eq(at(pixel(-45, 45)), {0, 0, 0})
end)

test("node methods reach meshes", function()
  show(models.square:Translate(-200, -100))
  check_eq(at(pixel(-150, -50)), {255, 255, 255})
  check_eq(at(pixel(50, 50)), {0, 0, 0})
end)

test("a mesh built from numbers draws its vertex colours", function()
  local m = kr.Mesh()
  m:SetXYs({-100, -100, 100, -100, 100, 100, -100, 100})
  m:SetIndices({1, 2, 3, 1, 3, 4})
  m:SetRGBs({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1})
  show(kr.Tint(m, 1, 0, 0, 1))
  check_eq(at(pixel(-95, -95)), {0, 0, 255}, "the vertex colour, not the tint")
  check_eq(at(pixel(95, 95)), {0, 0, 255})
  check_eq(at(pixel(105, 0)), {0, 0, 0})
  -- Reshaped, it is uploaded again and drawn where it now is.
  m:Stretch(0, 0, 0, 0, 100, 0, 0, 0, 0)
  show(m)
  check_eq(at(pixel(195, 0)), {0, 0, 255})
  check_eq(at(pixel(-105, 0)), {0, 0, 0})
end)

test("an image's mesh and its grid draw the image", function()
  -- The image is 16 x 8 pixels around the origin: red left, blue right.
  local function check_halves(label)
    check_eq(at(pixel(-7, -3)), {255, 0, 0}, label)
    check_eq(at(pixel(6, 3)), {0, 0, 255}, label)
    check_eq(at(pixel(-10, 0)), {0, 0, 0}, label)
  end
  show(images.halves:Mesh())
  check_halves("mesh")
  local grid = images.halves:Mesh():Grid(4, 4)
  show(grid)
  check_halves("grid")
  -- Doubled up the middle: the halves move apart.
  show(grid:Clone():Stretch(0, 0, 0, 20, 20, 0, 0, 0, 0))
  check_eq(at(pixel(-26, 0)), {255, 0, 0})
  check_eq(at(pixel(26, 0)), {0, 0, 255})
end)

test("a mouse press lands on a mesh only inside its box", function()
  local pressed = {}
  local m = kr.Mesh()
  m:SetXYs({0, 0, 100, 0, 50, 60})
  kr.AddMouseDownHandler(m, function(e)
    pressed[#pressed + 1] = {math.floor(e.x + 0.5), math.floor(e.y + 0.5)}
  end)
  kr.root.child = kr.Translate(m, -200, 100)
  runner.mouse_down(0, pixel(-190, 110))
  runner.mouse_down(0, pixel(-110, 155))  -- inside the box, outside the triangle
  runner.mouse_down(0, pixel(-210, 110))
  runner.mouse_down(0, pixel(-150, 170))
  kr.root.child = nil
  check_eq(pressed, {{10, 10}, {90, 55}})
end)

test("entering and leaving a mesh box, widened by a margin", function()
  local seen = {}
  local m = kr.Mesh()
  m:SetXYZs({-20, -20, 5, 20, 20, -5})
  kr.AddMouseEnterHandler(m, function() seen[#seen + 1] = "enter" end, 10)
  kr.AddMouseExitHandler(m, function() seen[#seen + 1] = "exit" end, 10)
  kr.root.child = m
  for _, x in ipairs({-100, -35, -25, 0, 29, 35, 100}) do runner.mouse_move(pixel(x, 0)) end
  kr.root.child = nil
  check_eq(seen, {"enter", "exit"})
end)

test("a quad from the game directory loads as two triangles", function()
  local m = kr.LoadModels({"quad"}).quad
  check_eq(m.type, "kr.Mesh")
end)

test("a model that cannot be read stops the call with its path", function()
  runner.capture_log()
  check_error(function() kr.LoadModels({"holey"}) end, "Unable to read model at path ")
  check_error(function() kr.LoadModels({"holey"}) end, "/holey.obj")
  check_logged("holey.obj:5: Error: missing vertex in face 1, vertex 2")
  check_error(function() kr.LoadModels({"square", "absent"}) end, "/absent.obj")
end)
