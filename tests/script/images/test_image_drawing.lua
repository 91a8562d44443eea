-- Image nodes drawn by the real frame loop, pixels read from the window.

local CX, CY = 480, 320  -- window pixel of world (0, 0), from the top left

-- The colour at window pixel (x, y) as {r, g, b}.
local function at(x, y)
  local r, g, b = runner.pixel(x, y)
  return {r, g, b}
end

local function check_near_colour(actual, expected, label)
  for i = 1, 3 do check_near(actual[i], expected[i], 2, label) end
end

local function show(node)
  function kr.Render() kr.DrawSceneNode(node) end
  runner.snapshot()
end

-- Every listed pixel inside is the colour, every one just outside is black.
local function check_box(left, top, right, bottom, colour, label)
  for _, p in ipairs({{left, top}, {right, top}, {left, bottom}, {right, bottom}}) do
    check_eq(at(p[1], p[2]), colour, label .. " inside at " .. p[1] .. "," .. p[2])
  end
  for _, p in ipairs({{left - 1, top}, {right + 1, bottom}, {left, top - 1}, {right, bottom + 1}}) do
    check_eq(at(p[1], p[2]), {0, 0, 0}, label .. " outside at " .. p[1] .. "," .. p[2])
  end
end

test("an image is centred on its node's origin", function()
  show(images.red8)
  check_box(CX - 4, CY - 4, CX + 3, CY + 3, {255, 0, 0}, "red8")
end)

test("a trimmed image lands where its untrimmed picture would be", function()
  -- 40 x 40 picture, ink in columns 30..37 and file rows 4..11: x 10..18, y 8..16 of the world.
  show(images.offset)
  check_eq(images.offset.width, 40)
  check_eq({images.offset.left, images.offset.bottom, images.offset.right, images.offset.top},
           {10, 8, 18, 16})
  check_box(CX + 10, CY - 16, CX + 17, CY - 9, {0, 255, 0}, "offset")
  check_eq(at(CX, CY), {0, 0, 0}, "the transparent part draws nothing")
end)

test("a translated image moves by world units", function()
  show(kr.Translate(images.red8, 100, -50))
  check_box(CX + 96, CY + 46, CX + 103, CY + 53, {255, 0, 0}, "moved")
end)

test("a _2x image shows at half its pixel size", function()
  check_eq(images.blue.width, 8)
  show(images.blue)
  check_box(CX - 4, CY - 4, CX + 3, CY + 3, {0, 0, 255}, "blue")
end)

test("tints colour images", function()
  show(kr.Tint(images.white16, 1, 0.5, 0, 1))
  check_box(CX - 8, CY - 8, CX + 7, CY + 7, {255, 128, 0}, "tinted")
end)

test("blend modes apply to images", function()
  -- kr.Layer draws its last argument first: the red square, then the blue one.
  local red = kr.Tint(images.white16, 1, 0, 0, 1)
  show(kr.Layer(kr.BlendMode(images.blue, "add"), red))
  check_eq(at(CX, CY), {255, 0, 255}, "blue added onto red")
  check_eq(at(CX - 8, CY), {255, 0, 0}, "red beside the blue square")
  local grey = kr.BlendMode(kr.Tint(images.white16, 0.5, 0.5, 0.5, 1), "multiply")
  show(kr.Layer(kr.Translate(grey, 4, 0), images.white16))
  check_eq(at(CX - 6, CY), {255, 255, 255}, "white outside the multiplied square")
  check_near_colour(at(CX + 6, CY), {128, 128, 128}, "white times grey")
end)

test("glyph images draw their columns of the font", function()
  -- "m" covers font columns 10..16, the empty column first; moved by half
  -- a pixel its 7 columns run from x -3 to 4.
  check_eq(images.testfont.m.width, 7)
  show(kr.Translate(images.testfont.m, 0.5, 0))
  check_eq(at(CX - 3, CY), {0, 0, 0}, "the empty column left of the ink")
  check_box(CX - 2, CY - 5, CX + 3, CY + 4, {255, 255, 255}, "m")
end)

test("linear filtering does not darken an image's edges", function()
  -- A white picture scaled up over white: with transparent black around it
  -- in the atlas, or the far side of the atlas beyond its edge, its edges
  -- would blend to grey. Loaded alone, it sits at the atlas's origin.
  local alone = kr.LoadImages({"white16"}).white16
  for _, image in ipairs({images.white16, alone}) do
    function kr.Render()
      kr.DrawRect(-480, -320, 480, 320)
      kr.DrawSceneNode(kr.Scale(image, 8))
    end
    runner.snapshot()
    for d = 56, 70 do
      check_near_colour(at(CX + d, CY), {255, 255, 255}, "across the right edge at " .. d)
      check_near_colour(at(CX - d, CY), {255, 255, 255}, "across the left edge at " .. d)
      check_near_colour(at(CX, CY - d), {255, 255, 255}, "across the top edge at " .. d)
      check_near_colour(at(CX, CY + d), {255, 255, 255}, "across the bottom edge at " .. d)
    end
  end
  kr.Render = nil
end)
