-- A box falls onto a ground slab and a ball onto a thin shelf, under
-- gravity, 100 world units to the metre, with debug outlines on. After a
-- fixed number of steps the game logs where everything came to rest and
-- the exact state, so runs can be compared; a click on the box logs the
-- point in the box's own coordinates.

local world = box2d.World(0, -10, true, 100)
world.debug = true

local ground = world:Body({type = "static", y = -200})
ground:Polygon({-450, -30, 450, -30, 450, 30, -450, 30})

-- A chain given left to right, landed on from above.
local shelf = world:Body({type = "static"})
shelf:Chain({200, 100, 300, 100, 400, 100})

local box = world:Body({x = -100, y = 150, angle = 10})
box:Polygon({-25, -25, 25, -25, 25, 25, -25, 25}, {friction = 0.8})
local green = kr.Tint(kr.Rect(-25, -25, 25, 25), 0, 1, 0, 1)
box.child = green

local ball = world:Body({x = 300, y = 250})
ball:Circle(20, 0, 0, {restitution = 0})

kr.root.child = kr.Layer(box, ball, shelf, ground)

kr.AddMouseDownHandler(green, function(e)
  log(string.format("clicked %.3f %.3f", e.x, e.y))
end, -25, -25, 25, 25)

local steps = 0
local stock_advance = kr.Advance
function kr.Advance(dt)
  stock_advance(dt)
  world:Step(dt)
  steps = steps + 1
  if steps == 300 then
    log(string.format("settled box %.2f %.2f %.2f ball %.2f %.2f", box.x, box.y, box.angle, ball.x, ball.y))
    local state = {}
    for _, b in ipairs({box, ball}) do
      for _, field in ipairs({"x", "y", "angle", "vx", "vy", "angular_velocity"}) do
        state[#state + 1] = string.format("%.9g", b[field])
      end
    end
    log("state " .. table.concat(state, " "))
  end
end

log("physics ready")
