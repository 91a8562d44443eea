-- A scene built from wrappers, a layer and rectangles, moved and scaled as a
-- whole, under the stock root node and hooks; its handlers log where the
-- input landed in their own coordinates. The window shows x -1.5..1.5 and
-- y -1..1 at 320 pixels per unit.

local function report(what)
  return function(e)
    log(string.format("%s %s %d %.3f %.3f", what, tostring(e.event), e.button, e.x, e.y))
  end
end

-- Red covers 0..0.25 and green -0.25..0 on both axes of the layer's space.
local red = kr.Tint(kr.Rect(0, 0, 0.25, 0.25), 1, 0, 0, 1)
local green = kr.Tint(kr.Rect(-0.25, -0.25, 0, 0), 0, 1, 0, 1)
local layer = kr.Layer(red, green)
local scene = kr.Translate(kr.Scale(layer, 2), 0.5, -0.25)
local background = kr.SceneNode()
kr.root.child = kr.Layer(scene, background)

kr.AddMouseDownHandler(red, report("down red"), 0, 0, 0.25, 0.25)
kr.AddMouseDownHandler(green, report("down green"), -0.25, -0.25, 0, 0)
kr.AddMouseUpHandler(green, report("up green"), -0.25, -0.25, 0, 0)
kr.AddMouseEnterHandler(red, report("enter red"), 0, 0, 0.25, 0.25)
kr.AddMouseExitHandler(red, report("exit red"), 0, 0, 0.25, 0.25)
kr.AddMouseDownHandler(background, report("down background"))
kr.AddKeyDownHandler(scene, function(e) log("key " .. e.key) end)

local frames = 0
local stock_render = kr.Render
function kr.Render()
  stock_render()
  frames = frames + 1
  -- Frame 3 starts only after frame 2 was swapped to the window.
  if frames == 3 then log("frames drawn") end
end

log("scene ready")
