-- The depth, fog, perspective and lighting nodes as scripts see them: their
-- fields, constructors and node methods, and what they draw in the real
-- frame loop.

local CX, CY, UNIT = 480, 320, 320  -- window pixel of world (0, 0) from the top left; pixels per unit

local function at(x, y)
  local r, g, b = runner.pixel(math.floor(CX + UNIT * x + 0.5), math.floor(CY - UNIT * y + 0.5))
  return {r, g, b}
end

local function check_colour(actual, expected, label)
  for i = 1, 3 do check_near(actual[i], expected[i], 3, label) end
end

local function show(node)
  function kr.Render() kr.DrawSceneNode(node) end
  runner.snapshot()
end

local defaults = {
  Perspective = {near = 1, origin = 2, far = 10, vanish_x = 0, vanish_y = 0},
  CullFace = {mode = "back"},
  DepthTest = {on = true},
  DepthMask = {on = true},
  Pitch = {pitch = 0},
  Fog = {fstart = 0, fend = 0, red = 0, green = 0, blue = 0},
  Lighting = {enabled = true},
  Light = {ambient_red = 0, ambient_green = 0, ambient_blue = 0,
           diffuse_red = 1, diffuse_green = 1, diffuse_blue = 1,
           specular_red = 1, specular_green = 1, specular_blue = 1,
           x = 0, y = 0, z = 1, c = 1, l = 0, q = 0, fixed = false},
  Material = {ambient_red = 0.2, ambient_green = 0.2, ambient_blue = 0.2,
              diffuse_red = 0.8, diffuse_green = 0.8, diffuse_blue = 0.8, diffuse_alpha = 1,
              specular_red = 0, specular_green = 0, specular_blue = 0,
              emission_red = 0, emission_green = 0, emission_blue = 0, shininess = 0},
}

-- Positional constructor order after the child.
local order = {
  Perspective = {"near", "origin", "far", "vanish_x", "vanish_y"},
  CullFace = {"mode"},
  DepthTest = {"on"},
  DepthMask = {"on"},
  Pitch = {"pitch"},
  Fog = {"fstart", "fend", "red", "green", "blue"},
  Lighting = {"enabled"},
  Light = {"ambient_red", "ambient_green", "ambient_blue", "diffuse_red", "diffuse_green",
           "diffuse_blue", "specular_red", "specular_green", "specular_blue", "x", "y", "z",
           "c", "l", "q", "fixed"},
  Material = {"ambient_red", "ambient_green", "ambient_blue", "diffuse_red", "diffuse_green",
              "diffuse_blue", "diffuse_alpha", "specular_red", "specular_green", "specular_blue",
              "emission_red", "emission_green", "emission_blue", "shininess"},
}

local function check_field(node, field, expected, label)
  if type(expected) == "number" then
    check_near(node[field], expected, 1e-6, label .. "." .. field)
  else
    check_eq(node[field], expected, label .. "." .. field)
  end
end

test("every class is a wrapper with its defaults", function()
  for class, fields in pairs(defaults) do
    local node = kr[class]()
    check(node.is["kr.Wrap"], class .. " is a kr.Wrap")
    check_eq(node.child, nil, class .. ".child")
    for field, value in pairs(fields) do check_field(node, field, value, class) end
  end
end)

test("positional arguments follow the child in field order", function()
  local child = kr.SceneNode()
  for class, fields in pairs(order) do
    local args, expected = {}, {}
    for i, field in ipairs(fields) do
      local default = defaults[class][field]
      if type(default) == "boolean" then
        args[i] = not default
      elseif field == "mode" then
        args[i] = "front"
      else
        args[i] = i + 0.5
      end
      expected[field] = args[i]
    end
    local node = kr[class](child, unpack(args))
    check(node.child == child, class .. " child")
    for field, value in pairs(expected) do check_field(node, field, value, class) end
    args[#args + 1] = 1
    check_error(function() kr[class](child, unpack(args)) end, "Too many arguments")
  end
end)

test("fields come from a table too, and can be written any time", function()
  local fog = kr.Fog(nil, 1, {fend = 5, blue = 1})
  check_eq({fog.fstart, fog.fend, fog.red, fog.blue}, {1, 5, 0, 1})
  local light = kr.Light(nil, {fixed = true, z = -1})
  check_eq({light.fixed, light.z, light.x}, {true, -1, 0})
  light.fixed = false
  light.q = 0.5
  check_eq({light.fixed, light.q}, {false, 0.5})
  local cull = kr.CullFace()
  for _, mode in ipairs({"front", "off", "back"}) do
    cull.mode = mode
    check_eq(cull.mode, mode)
  end
  check_error(function() cull.mode = "sideways" end, "Invalid value for field 'mode': 'sideways'")
  check_error(function() kr.Perspective(nil, "far") end, "Field 'near' of kr.Perspective expects a number, got string")
end)

test("every scene node has a method for each class", function()
  local node = kr.Rect(0, 0, 1, 1)
  for class in pairs(defaults) do
    local wrapped = node[class](node)
    check(wrapped.is["kr." .. class], class .. " method builds a kr." .. class)
    check(wrapped.child == node, class .. " method wraps the node")
  end
  check_eq(node:Fog(1, 5, 0, 0, 1).fend, 5)
  check_eq(node:Pitch(30).pitch, 30)
end)

-- The window has no depth buffer: the first depth test moves the screen to
-- an offscreen framebuffer in the middle of this frame, and the next frame
-- tests none.
test("what the frame drew before the screen's first depth test stays, and depth is tested", function()
  local square = kr.Rect(-0.25, -0.25, 0.25, 0.25)
  local flat = kr.Tint(kr.Rect(-1.4, -0.9, -0.9, -0.4), 0, 0, 1, 1)
  local far = kr.Translate(kr.Material(square, {diffuse_red = 0, diffuse_blue = 0}), 0.1, 0, -1)
  local near = kr.Material(square, {diffuse_red = 1, diffuse_green = 0, diffuse_blue = 0})
  show(kr.Layer(kr.Layer(far, near):Light({fixed = true}):Lighting():DepthTest():Perspective(), flat))
  check_colour(at(-1.1, -0.6), {0, 0, 255}, "the 2D rect drawn before the depth test")
  check_colour(at(0.2, 0.1), {255, 10, 10}, "the far square hidden")
  show(flat)
  check_colour(at(-1.1, -0.6), {0, 0, 255}, "the next frame, back on the window")
  check_colour(at(0.2, 0.1), {0, 0, 0}, "cleared")
end)

test("a lit, fogged square in perspective, its far copy hidden behind it", function()
  local square = kr.Rect(-0.25, -0.25, 0.25, 0.25)
  -- The far copy, a third smaller, lies wholly behind the near square and
  -- is drawn after it (a layer draws its last argument first).
  local far = kr.Translate(kr.Material(square, {diffuse_red = 0, diffuse_blue = 0}), 0.1, 0, -1)
  local near = kr.Material(square, {diffuse_red = 1, diffuse_green = 0, diffuse_blue = 0})
  show(kr.Layer(far, near):Light({fixed = true}):Lighting():DepthTest():Perspective())
  -- Lit at 0.04 plus the material's diffuse part, red clamped at 1.
  check_colour(at(0, 0), {255, 10, 10}, "the near square in front")
  check_colour(at(0.2, 0.1), {255, 10, 10}, "the far square hidden")
  show(kr.Layer(far, near):Light({fixed = true}):Lighting():Perspective())
  check_colour(at(0.2, 0.1), {10, 214, 10}, "the far square over it without the depth test")
  check_colour(at(-0.2, 0.2), {255, 10, 10}, "the near square outside it")
  -- Fog from 1 to 5 on the plane at distance 2, towards white.
  show(kr.Fog(kr.Layer(far, near), 1, 5, 1, 1, 1):Light({fixed = true}):Lighting():DepthTest():Perspective())
  check_colour(at(0, 0), {255, 71, 71}, "fog a quarter of the way")
  check_colour(at(0.5, 0), {0, 0, 0}, "nothing but the squares is fogged")
end)

test("the next 2D frame draws as if no 3D frame had come before", function()
  local flat = kr.Layer(kr.Tint(kr.Rect(-1, -0.5, 0.5, 0.5), 1, 0.5, 0, 0.75),
                        kr.Rotate(kr.Rect(0, 0, 0.5, 0.5), 30))
  local function picture()
    show(flat)
    local pixels = {}
    for x = -1.4, 1.4, 0.1 do
      for y = -0.9, 0.9, 0.1 do pixels[#pixels + 1] = at(x, y) end
    end
    return pixels
  end
  local before = picture()
  local deep = flat:Pitch(50):Material({emission_green = 1}):Light():Light({fixed = true})
  deep = deep:Lighting():Fog(0, 4, 0, 0, 1):DepthMask(false):DepthTest():CullFace("back")
  deep = deep:Perspective(1, 3, 12, 0.2, 0.1)
  show(deep)
  check(at(0, 0)[3] > 0, "the 3D frame drew")
  check_eq(picture(), before)
end)

test("lights beyond the device's limit warn and the frame goes on", function()
  local node = kr.Rect(-0.25, -0.25, 0.25, 0.25)
  -- More than any OpenGL offers; at least 8 are always there.
  for i = 1, 40 do node = kr.Light(node, {fixed = true}) end
  runner.capture_log()
  show(kr.Lighting(node))
  check_logged("Warning: too many lights (max ")
  for _, line in ipairs(runner.log()) do check(not line:find("OpenGL error"), line) end
  -- Every light OpenGL has shines straight at the square.
  check_colour(at(0, 0), {255, 255, 255}, "lit by all the device's lights")
end)
