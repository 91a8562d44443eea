-- A small 3D scene under the stock root and hooks, with a flat square drawn
-- after it. The window shows x -1.5..1.5 and y -1..1 at 320 pixels per unit.
-- Space turns the light to graze the squares.

local function square(left, bottom, right, top, material)
  return kr.Material(kr.Rect(left, bottom, right, top), material)
end

-- Red at the plane z = 0; green one unit behind it, partly hidden; white two
-- units behind in black fog; all lit from the front.
local near = square(-1.2, -0.3, -0.6, 0.3, {diffuse_red = 1, diffuse_green = 0, diffuse_blue = 0})
local far = square(-1, -0.1, -0.2, 0.1, {diffuse_red = 0, diffuse_blue = 0}):Translate(0, 0, -1)
local misty = square(0.3, -0.3, 0.9, 0.3, {}):Translate(0, 0, -2):Fog(1, 5, 0, 0, 0)
local light = kr.Light(kr.Layer(misty, far, near), {fixed = true})
local scene = light:Lighting():DepthTest():CullFace():Perspective()
local flat = kr.Tint(kr.Rect(0.9, -0.9, 1.4, -0.5), 0, 0, 1, 1)
kr.root.child = kr.Layer(flat, scene)

local frames, turned_at = 0, nil
kr.AddKeyDownHandler(kr.root, function(e)
  if e.key == "space" then
    light.x, light.z = 1, 0
    turned_at = frames
  end
end)

local stock_render = kr.Render
function kr.Render()
  stock_render()
  frames = frames + 1
  -- A frame starts only after the one before it was swapped to the window.
  if frames == 3 then log("frames drawn") end
  if turned_at and frames == turned_at + 3 then log("turned frames drawn") end
end

log("scene ready")
