-- Shapes, flat meshes, vectors and shader nodes are skipped off the view
-- like images: a node changed while it was skipped must show where it went
-- at the next frame, and the frame must equal the one drawn whole.

local culled = require("culledframes")
local check_frame, show, finish, background = culled.check_frame, culled.show, culled.finish, culled.background
local RED, GREEN, BLUE, BLACK, WHITE = culled.RED, culled.GREEN, culled.BLUE, culled.BLACK, culled.WHITE

local function tinted(node, color)
  return kr.Tint(node, color[1] / 255, color[2] / 255, color[3] / 255, 1)
end

-- Two triangles covering x1..x2 by y1..y2, as SetXYs takes them.
local function square_xys(x1, y1, x2, y2)
  return {x1, y1, x2, y1, x2, y2, x1, y1, x2, y2, x1, y2}
end

local function square_mesh(x1, y1, x2, y2)
  local mesh = kr.Mesh()
  mesh:SetXYs(square_xys(x1, y1, x2, y2))
  return mesh
end

test("shapes of every kind are drawn where their lines and fills reach", function()
  local layer = background(60)
  local shapes = {
    kr.Shape("line", -600, 0, -20, 0, 9),
    kr.Shape("polyline", {-300, 100, -40, 100, -40, 300}, 5, "round"),
    kr.Shape("polygon", {20, 20, 80, 20, 50, 70}),
    kr.Shape("rect_outline", 100, -100, 200, -50, 7),
    kr.Shape("circle", 300, 200, 30),
    kr.Shape("circle_outline", -5000, 0, 4995, 11),
    kr.Shape("arc", 0, -5000, 4800, 80, 100, 8),
    kr.Shape("points", {5000, 5000, -200, -200}, 12),
    kr.Shape("polygon", {2000, 2000, 2100, 2000, 2050, 2100}),
  }
  for _, shape in ipairs(shapes) do layer:Insert(tinted(shape, WHITE)) end
  local camera = kr.Translate(layer, 0, 0)
  show(camera)
  -- The huge circle's outline and the arc run through the view, their
  -- centres far away.
  check_frame("at rest", {{-30, 0, WHITE}, {-30, 4, WHITE}, {-30, 6, BLACK}, {50, 40, WHITE}, {300, 200, WHITE},
                          {-200, -200, WHITE}, {-5, 0, WHITE}, {0, -200, WHITE}})
  camera.x, camera.y = -2050, -2040
  check_frame("over the far triangle", {{0, 0, WHITE}})
  camera.x, camera.y = -5000, -5000
  check_frame("over the far point", {{0, 0, WHITE}})
  finish()
end)

test("a mesh reshaped while it was off the view is drawn where it went", function()
  local layer = background(60)
  local mesh = square_mesh(-700, -10, -680, 10)
  local other = square_mesh(1000, 100, 1020, 120)
  layer:Insert(tinted(mesh, RED))
  layer:Insert(tinted(other, GREEN))
  show(layer)
  check_frame("both away", {{0, 0, BLACK}})
  mesh:Shift(690, 0, 0)
  check_frame("shifted in", {{0, 0, RED}})
  mesh:Shift(2000, 0, 0)
  check_frame("shifted away", {{0, 0, BLACK}})
  mesh:SetXYs(square_xys(-30, -30, -10, -10))
  check_frame("set in", {{-20, -20, RED}, {0, 0, BLACK}})
  mesh:Stretch(-20, -20, 0, 0, 60, 0, 0, 0, 0)
  check_frame("stretched", {{30, -20, RED}})
  other:Merge(mesh)
  mesh:Shift(5000, 0, 0)
  check_frame("merged into the other", {{30, -20, GREEN}})
  -- Depth makes a mesh unbounded: it is drawn wherever it is.
  mesh:SetXYZs({-10, -10, 0, 10, -10, 0, 10, 10, 0, -10, -10, 0, 10, 10, 0, -10, 10, 0})
  check_frame("with depth", {{0, 0, RED}})
  finish()
end)

test("a mesh cut into a grid and a mesh of an image keep their place", function()
  local layer = background(60)
  local mesh = images.white16:Mesh()
  mesh:Shift(-900, 0, 0)
  layer:Insert(tinted(mesh, BLUE))
  show(layer)
  check_frame("away", {{0, 0, BLACK}})
  mesh:Grid(3, 3):Shift(900, 0, 0)
  check_frame("gridded and back", {{0, 0, BLUE}})
  finish()
end)

test("a vector rewritten while it was off the view is drawn where it went", function()
  local layer = background(60)
  local quads = kr.Vector(8, 4)
  local offsets = kr.Vector({{-2000, 0}, {-2100, 0}})
  quads:FillWithImage(1, images.white16, offsets, 1)
  local drawn = kr.DrawVector{vector = quads, mode = "quads", texture_offset = 3, image = images.white16}
  local stars = kr.Vector(20, 2)
  stars:GenerateColumn(1, 3000, 3100)
  stars:GenerateColumn(2, 0, 1)
  local points = kr.DrawVector{vector = stars, mode = "points"}
  layer:Insert(tinted(drawn, GREEN))
  layer:Insert(tinted(points, WHITE))
  show(layer)
  check_frame("away", {{0, 0, BLACK}})
  offsets = kr.Vector({{0, 0}, {-2100, 0}})
  quads:FillWithImage(1, images.white16, offsets, 1)
  check_frame("filled in", {{0, 0, GREEN}})
  -- Points at pixel centres.
  stars:GenerateColumn(1, 100.5)
  stars:GenerateColumn(2, 49.5)
  check_frame("generated in", {{100, 50, WHITE}})
  -- Another vector, then the first again after it changed meanwhile.
  points.vector = kr.Vector({{4000, 0}})
  check_frame("another vector", {{100, 50, BLACK}})
  stars:GenerateColumn(1, 120.5)
  points.vector = stars
  check_frame("the first one back", {{120, 50, WHITE}})
  points.dimensions = 1
  check_frame("a layout that cannot be drawn", {{120, 50, BLACK}})
  finish()
end)

test("a shader node is skipped with its child unless its vertex shader moves it", function()
  -- Meshes, not rectangles: the batch drops quads off the view before any
  -- shader could move them. A small layer tests every entry's box.
  local layer = kr.Layer()
  local plain = kr.ShaderNode(tinted(square_mesh(-700, -10, -680, 10), RED), kr.Shader(
    "void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }"))
  local moving = kr.ShaderNode(tinted(square_mesh(-700, 90, -680, 110), RED), kr.Shader(
    "void main() { gl_FragColor = kr_color; }",
    "void main() { kr_color = kr_vertex_color; gl_Position = kr_transform * (kr_position + vec4(690.0, 0.0, 0.0, 0.0)); }"))
  layer:Insert(plain)
  layer:Insert(moving)
  show(layer)
  check_frame("one away, one moved in", {{0, 0, BLACK}, {0, 100, RED}})
  plain.child.child:Shift(690, 0, 0)
  check_frame("the plain one's child in", {{0, 0, BLUE}})
  plain.child.child:Shift(-690, 0, 0)
  check_frame("and away again", {{0, 0, BLACK}})
  plain.shader = moving.shader
  check_frame("the moving shader on it", {{0, 0, RED}})
  finish()
end)
