-- The bundled demo game. Click the green button to send the red box across
-- the screen with a short beep. Pictures and a line of bitmap-font text show
-- the image loader. At the bottom right, balls fall into a tray under Box2D
-- physics (see corner.lua).
--
-- Keys: B drops another ball; Q or Esc quits.

-- Pictures, and a bitmap font drawing these characters left to right; the
-- font's pixels stay sharp at the fractional positions text puts them.
local FONT_GLYPHS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?:-'"
local images = kr.LoadImages({"ship", "ball"})
local font = kr.LoadImages({{font = "font", glyphs = FONT_GLYPHS}}, "nearest", "nearest").font

-- Samples load from WAV or Ogg files by name; the table holds the ones that
-- loaded (a missing file is logged and left out).
local sounds = kr.LoadSamples({"click"})
if sounds.click then log("click sound loaded") end

-- The physics corner gets the ball picture to draw its balls with.
local corner = import("corner", images.ball)

local function box(r, g, b, x1, y1, x2, y2)
  return kr.Tint(kr.Rect(x1, y1, x2, y2), r, g, b, 1)
end

local background = box(0.1, 0.1, 0.3, kr.config.world_left, kr.config.world_bottom,
                       kr.config.world_right, kr.config.world_top)

-- The box moves between two stops on the upper half of the screen.
local stops = {left = -1, right = 1}
local mover = kr.Translate(box(0.9, 0.2, 0.2, -0.15, -0.15, 0.15, 0.15), stops.left, 0.3)
local side = "left"

local function send_box()
  -- A one-shot sample plays to its end on its own; any number may overlap.
  if sounds.click then kr.PlaySampleOnce(sounds.click) end
  side = side == "left" and "right" or "left"
  log("box to the " .. side)
  mover:Tween({x = stops[side], time = 0.6, easing = "inout",
               action = function() log("box at the " .. side) end})
end

local clicked = false
local button = box(0.2, 0.7, 0.3, -0.4, -0.8, 0.4, -0.5):Button(
  {left = -0.4, bottom = -0.8, right = 0.4, top = -0.5},
  function() clicked = true end,
  send_box)

-- A small light cycling through three colours.
local blink = kr.Sprite({box(1, 1, 0, -0.05, -0.05, 0.05, 0.05),
                         box(0, 1, 1, -0.05, -0.05, 0.05, 0.05),
                         box(1, 0, 1, -0.05, -0.05, 0.05, 0.05)}, 2)

local title = kr.Text("Karvel demo: click the button!", font, "left", "top")
local hint = kr.Text("B: drop a ball", font, "left", "top")

local scene = kr.Layer(button, mover, blink:Translate(1.3, 0.85), title:Translate(-1.45, 0.95),
                       hint:Translate(0.65, -0.45), corner.node,
                       images.ship:Translate(0, -0.2), images.ball:Translate(-1, -0.2), background)

scene:KeyDown(function(event)
  if event.key == "Q" or event.key == "esc" then
    log("bye")
    kr.Quit()
  elseif event.key == "B" then
    corner.drop()
  end
end)

-- Timers, sprites and the physics world advance with the scene's actions.
scene:Action(function(dt)
  kr.AdvanceGlobalTimers(dt)
  kr.AdvanceGlobalSprites(dt)
  corner.step(dt)
end)

kr.Timer(3, function()
  if not clicked then log("click the green button to move the box") end
end)

kr.root.child = scene
log("demo ready")
