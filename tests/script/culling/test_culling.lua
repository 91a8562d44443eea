-- Layers skip the entries off the view: every frame drawn with culling must
-- match the same frame drawn whole, however the scene changed since the
-- culled frame before it. Pixels are read from the real window.

local culled = require("culledframes")
local check_frame, show, finish, box, background = culled.check_frame, culled.show, culled.finish, culled.box, culled.background
local CX, CY = culled.CX, culled.CY
local RED, GREEN, BLUE, BLACK, WHITE = culled.RED, culled.GREEN, culled.BLUE, culled.BLACK, culled.WHITE

-- The colour of tile (i, j) of the test maps, one of a few.
local PALETTE = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}}
local function tile_color(i, j)
  return PALETTE[(i * 7 + j * 3) % #PALETTE + 1]
end

-- A columns x rows map of 16-pixel tiles, the way a game builds one: a
-- layer of translated images, tile (0, 0) at the origin.
local function tile_map(columns, rows)
  local layer = kr.Layer()
  for j = 0, rows - 1 do
    for i = 0, columns - 1 do
      local c = tile_color(i, j)
      layer:Insert(kr.Translate(kr.Tint(images.white16, c[1] / 255, c[2] / 255, c[3] / 255, 1),
                                     i * 16 + 8, j * 16 + 8))
    end
  end
  return layer
end

test("a scrolled tile map shows the tiles under the view and nothing else changes", function()
  local camera = kr.Translate(tile_map(150, 120), 0, 0)
  show(camera)
  for _, at in ipairs({{0, 0}, {-300, -200}, {-1200, -900}, {-2000, -1600}, {-2390, -1910}, {-2500, -2000},
                       {400, 300}, {-1000.5, -333.25}}) do
    camera.x, camera.y = at[1], at[2]
    -- The tile under the pixel at (4, 4), if any.
    local i, j = math.floor((4.5 - at[1]) / 16), math.floor((3.5 - at[2]) / 16)
    local expected = (i >= 0 and i < 150 and j >= 0 and j < 120) and tile_color(i, j) or BLACK
    if at[1] % 1 == 0 then
      check_frame("camera at " .. at[1] .. ", " .. at[2], {{4, 4, expected}})
    else
      check_frame("camera at " .. at[1] .. ", " .. at[2])
    end
  end
  finish()
end)

test("entries moved by field writes, tweens and sprite steps are drawn where they went", function()
  local layer = background(200)
  local written = kr.Translate(box(RED, -10, -10, 10, 10), -2000, 0)
  local tweened = kr.Translate(box(GREEN, -10, -10, 10, 10), 0, 3000)
  local leaving = kr.Translate(box(BLUE, -10, -10, 10, 10), 200, 0)
  local frames = {kr.Translate(box(WHITE, -10, -10, 10, 10), 5000, 5000), kr.Translate(box(WHITE, -10, -10, 10, 10), -200, 0)}
  local sprite = kr.Sprite(frames, 10, kr.SpriteSet())
  local set = kr.SpriteSet()
  set[1] = sprite
  for _, node in ipairs({written, tweened, leaving, sprite}) do layer:Insert(node) end
  show(layer)
  check_frame("before", {{0, 0, BLACK}, {200, 0, BLUE}, {-200, 0, BLACK}})
  written.x = 0
  leaving.x = 3000
  kr.Tween(tweened, {y = 100, time = 0.01})
  runner.advance(1 / 60)
  kr.AdvanceSprites(set, 0.1)
  check_frame("after", {{0, 0, RED}, {0, 100, GREEN}, {200, 0, BLACK}, {-200, 0, WHITE}})
  -- A write below an entry: the box itself grows.
  written.child.child.x2 = 300
  check_frame("grown", {{250, 0, RED}})
  finish()
end)

test("entries added, removed and cleared show at once, in their order", function()
  local layer = background(100)
  show(layer)
  check_frame("background", {{0, 0, BLACK}})
  local red = box(RED, -50, -50, 50, 50)
  local green = box(GREEN, -20, -20, 20, 20)
  layer:Insert(red)
  check_frame("red added", {{0, 0, RED}})
  layer:InsertBelow(red, green)
  check_frame("green below red", {{0, 0, RED}})
  layer:InsertAbove(red, kr.Translate(green, 0, 0))
  check_frame("green above red", {{0, 0, GREEN}, {40, 0, RED}})
  layer:InsertBack(box(BLUE, -100, -100, 100, 100))
  check_frame("blue at the bottom", {{0, 0, GREEN}, {40, 0, RED}, {80, 0, BLUE}})
  layer:Remove(red)
  check_frame("red removed", {{0, 0, GREEN}, {40, 0, BLUE}})
  kr.ClearLayer(layer)
  check_frame("cleared", {{0, 0, BLACK}})
  layer:Insert(red)
  check_frame("red again", {{0, 0, RED}})
  finish()
end)

test("a node shared on and off the view is drawn where it shows", function()
  local shared = kr.Translate(box(RED, -10, -10, 10, 10), 0, 0)
  local here = background(60)
  here:Insert(shared)
  local away = background(60)
  away:Insert(shared)
  away:Insert(kr.Translate(shared, 100, 0))
  local camera = kr.Translate(away, 5000, 0)
  show(kr.Layer(here, camera))
  check_frame("shared", {{0, 0, RED}, {100, 0, BLACK}})
  shared.x = 50
  check_frame("moved", {{50, 0, RED}, {0, 0, BLACK}})
  camera.x = -100
  check_frame("the other places come into view", {{50, 0, RED}, {-50, 0, RED}, {150, 0, BLACK}})
  shared.child.child.y2 = 100
  check_frame("grown in both places", {{-50, 80, RED}, {50, 80, RED}})
  finish()
end)

test("rotated, scaled, sheared and matrix parents map the view into the layer", function()
  local map = tile_map(60, 60)
  local rotate = kr.Rotate(kr.Translate(map, -480, -480), 0)
  local scale = kr.Scale(rotate, 1)
  local shear = kr.Shear(scale)
  local matrix = kr.Transform(shear)
  show(matrix)
  for _, case in ipairs({
    {"rotated", function() rotate.angle = 33 end},
    {"rotated about a point", function() rotate.cx, rotate.cy = 200, -100 end},
    {"scaled down", function() scale.scale = 0.4 end},
    {"stretched", function() scale.scale_x, scale.scale_y = 3, 0.5 end},
    {"mirrored", function() scale.scale_x = -2 end},
    {"sheared", function() shear.yx = 0.7 end},
    {"sheared in depth", function() shear.zx = 0.5 end},
    {"moved by the matrix", function() matrix.m4, matrix.m8 = 300, -250 end},
    {"rotated by the matrix", function() matrix.m1, matrix.m2, matrix.m5, matrix.m6 = 0, -1, 1, 0 end},
    {"projected by the matrix", function() matrix.m14 = 0.001 end},
    {"flattened", function() scale.scale_y = 0 end},
  }) do
    case[2]()
    check_frame(case[1])
  end
  finish()
end)

test("a layer in a render target is culled by the target's own view", function()
  local map = tile_map(60, 60)
  local camera = kr.Translate(map, -100, -100)
  local target = kr.RenderTarget(camera, 128, 128)
  target.vp_x1, target.vp_y1, target.vp_x2, target.vp_y2 = -64, -64, 64, 64
  target.wld_x1, target.wld_y1, target.wld_x2, target.wld_y2 = -256, -256, 256, 256
  local layer = background(40)
  layer:Insert(target)
  show(layer)
  runner.advance(1 / 60)
  check_frame("target", {{0, 0, tile_color(6, 6)}})
  camera.x, camera.y = -700, -500
  runner.advance(1 / 60)
  check_frame("target scrolled", {{0, 0, tile_color(43, 31)}})
  target.wld_x1, target.wld_x2 = 600, 700
  check_frame("the target's quad moved away", {{0, 0, BLACK}})
  target.wld_x1, target.wld_x2 = 0, 100
  check_frame("the target's quad moved back", {{-10, 0, BLACK}, {50, 0, tile_color(43, 31)}})
  finish()
end)

test("a label whose text grows past its old bounds comes into view", function()
  local layer = background(50)
  local label = kr.Label("x", kr.DefaultFont(), "left")
  layer:Insert(kr.Translate(label, -260, 0))
  show(kr.Scale(layer, 2))
  check_frame("short")
  label:SetText("a much longer text than before")
  check_frame("long")
  finish()
end)

test("under a perspective or a pitch nothing is culled", function()
  local map = tile_map(40, 40)
  local pitch = kr.Pitch(kr.Translate(map, -320, -900), 60)
  show(kr.Perspective(pitch))
  check_frame("perspective")
  show(pitch)
  check_frame("pitch alone")
  pitch.pitch = 0
  check_frame("pitch 0")
  finish()
end)

test("events still reach the nodes that are not drawn", function()
  local layer = background(60)
  local away = box(RED, -10, -10, 10, 10)
  local moves = 0
  kr.AddMouseMoveHandler(away, function() moves = moves + 1 end, -1e6, -1e6, 1e6, 1e6)
  layer:Insert(kr.Translate(away, 5000, 0))
  show(layer)
  check_frame("away", {{0, 0, BLACK}})
  runner.mouse_move(CX, CY)
  check_eq(moves, 1, "the handler of the node off the view")
  finish()
end)

test("hidden entries and entries the engine cannot bound", function()
  local layer = background(80)
  local hidden = kr.Hidden(box(RED, -30, -30, 30, 30))
  layer:Insert(hidden)
  layer:Insert(kr.Pitch(box(GREEN, 100, -10, 120, 10), 0))
  show(layer)
  check_frame("hidden", {{0, 0, BLACK}, {110, 0, GREEN}})
  layer:Insert(hidden.child)
  check_frame("its child", {{0, 0, RED}})
  finish()
end)
