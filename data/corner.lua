-- The physics corner of the demo: balls fall into a tray at the bottom
-- right of the screen. Loaded by main.lua with import("corner", ball_image);
-- returns the corner's scene node, the function that steps it and the one
-- that drops another ball.
local ball_image = ...

-- Everything here is in the demo's world units; the tray spans these.
local LEFT, RIGHT, FLOOR = 0.65, 1.45, -0.9
local RADIUS = 0.05      -- the ball picture is 32 pixels wide, 0.1 units
local DROP_HEIGHT = 0.0  -- below the red box's path
-- Where the balls fall, in turn: the first four each land on the floor,
-- later ones bounce off the pile.
local DROP_X = {0.75, 0.95, 1.15, 1.35, 0.8, 1.0, 1.2, 1.3, 0.9}
local MAX_BALLS = 16     -- the oldest ball goes when another would exceed this

-- One physics unit (a metre, to Box2D) is a quarter of a world unit, so a
-- ball is 0.4 m wide and gravity of 10 m/s^2 looks like it.
local world = box2d.World(0, -10, true, 0.25)

local function grey_rect(x1, y1, x2, y2)
  return kr.Tint(kr.Rect(x1, y1, x2, y2), 0.6, 0.6, 0.65, 1)
end

-- A static body that never moves; its polygon collides, its child shows it.
-- Both are given relative to the body, which sits at the centre of the rect.
local function wall(x1, y1, x2, y2)
  local cx, cy, hw, hh = (x1 + x2) / 2, (y1 + y2) / 2, (x2 - x1) / 2, (y2 - y1) / 2
  local body = world:Body({type = "static", x = cx, y = cy})
  body:Polygon({-hw, -hh, hw, -hh, hw, hh, -hw, hh})
  body.child = grey_rect(-hw, -hh, hw, hh)
  return body
end

local node = kr.Layer(wall(LEFT, FLOOR - 0.05, RIGHT, FLOOR),
                      wall(LEFT, FLOOR, LEFT + 0.03, FLOOR + 0.3),
                      wall(RIGHT - 0.03, FLOOR, RIGHT, FLOOR + 0.3))

local balls = {}  -- oldest first: {body, fixture, number, landed}
local dropped = 0

-- A dynamic body moves under gravity; a body draws its child at its own
-- position and angle, so the picture rolls with the ball.
local function drop()
  dropped = dropped + 1
  local body = world:Body({x = DROP_X[(dropped - 1) % #DROP_X + 1], y = DROP_HEIGHT})
  local fixture = body:Circle(RADIUS, 0, 0, {restitution = 0.4, friction = 0.5})
  body.child = ball_image
  node:Insert(body)
  balls[#balls + 1] = {body = body, fixture = fixture, number = dropped}
  if #balls > MAX_BALLS then
    local oldest = table.remove(balls, 1)
    node:Remove(oldest.body)
    oldest.body:Destroy()
  end
end

-- Steps the world by the frame's time, then reports each ball's first
-- contact with anything: the tray or another ball.
local function step(dt)
  world:Step(dt)
  for _, ball in ipairs(balls) do
    if not ball.landed and #ball.fixture:Touching() > 0 then
      ball.landed = true
      log("ball " .. ball.number .. " landed")
    end
  end
end

for _ = 1, 3 do drop() end

return {node = node, step = step, drop = drop}
