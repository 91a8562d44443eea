-- The window has no depth buffer: a frame that tests depth is drawn
-- offscreen and copied to the window, a frame that tests none straight into
-- the window. Frames before any 3D are drawn where this file is loaded.

local CX, CY, UNIT = 480, 320, 320  -- window pixel of world (0, 0) from the top left; pixels per unit

local function show(node)
  function kr.Render() kr.DrawSceneNode(node) end
  runner.snapshot()
end

local function picture(node)
  show(node)
  local pixels = {}
  for x = -1.45, 1.45, 0.05 do
    for y = -0.95, 0.95, 0.05 do
      pixels[#pixels + 1] = {runner.pixel(math.floor(CX + UNIT * x + 0.5), math.floor(CY - UNIT * y + 0.5))}
    end
  end
  return pixels
end

-- Checks that no channel of any sample is more than tolerance apart, and
-- names the first that is and how many are.
local function check_same(actual, expected, tolerance, label)
  local count, first = 0, nil
  for i = 1, #expected do
    for c = 1, 3 do
      if math.abs(actual[i][c] - expected[i][c]) > tolerance then
        count = count + 1
        first = first or string.format("sample %d is %d %d %d, was %d %d %d", i, actual[i][1], actual[i][2],
                                       actual[i][3], expected[i][1], expected[i][2], expected[i][3])
        break
      end
    end
  end
  check(count == 0, string.format("%s: %d of %d samples differ; %s", label, count, #expected, tostring(first)))
end

-- Blended, rotated, partly off the view.
local flat = kr.Layer(kr.Tint(kr.Rect(-1, -0.5, 0.5, 0.5), 1, 0.5, 0, 0.75),
                      kr.Rotate(kr.Rect(0, 0, 0.5, 0.5), 30),
                      kr.Tint(kr.Rect(1.2, -1.3, 1.8, -0.6), 0.2, 0.4, 1, 0.5))
-- The runner's very first frame rounds some blended channels differently
-- on llvmpipe, 3D or not; the second is what every later frame shows.
picture(flat)
local before = picture(flat)

test("2D frames after a 3D frame show what they showed before any 3D", function()
  local deep = kr.Layer(kr.Rect(-0.5, -0.5, 0.5, 0.5)):Material({emission_green = 1}):Light():Lighting()
  show(deep:DepthTest():Perspective())
  local _, green = runner.pixel(CX, CY)
  check(green > 0, "the 3D frame drew")
  check_same(picture(flat), before, 0, "the first 2D frame after it")
  check_same(picture(flat), before, 0, "the next")
end)

test("a 2D frame drawn offscreen from its start shows what it shows in the window", function()
  -- A layer draws its last argument first. On llvmpipe the window without
  -- depth and the offscreen framebuffer round blended channels apart by one.
  check_same(picture(kr.Layer(flat, kr.Layer():DepthTest())), before, 1, "drawn offscreen")
  check_same(picture(flat), before, 0, "and the window again")
end)
