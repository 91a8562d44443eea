-- Machines, a physics toy built from joints: drive the car with the arrow
-- keys, drag crates with the mouse (up through the one-way ledge and onto
-- the lift), watch the wrecking ball swing. D shows or hides the physics
-- outlines, Esc or Q quits.
--
-- Shows: wheel joints with a motor and springs, a chain of revolute joints,
-- a pulley, a mouse joint following the pointer, and a one-way platform
-- made with the world's pre-solve callback.

-- One physics unit is 100 world units (pixels).
local world = box2d.World{gy = -10, scale = 100}
world.debug = true

local scene = kr.Layer()
scene:Insert(kr.Tint(kr.Rect(-480, -320, 480, 320), 0.08, 0.09, 0.12, 1))

local function rect(hw, hh, r, g, b)
  return kr.Tint(kr.Rect(-hw, -hh, hw, hh), r, g, b, 1)
end

-- A body with one box fixture, drawn as a rectangle; returns both.
local function box(options, hw, hh, colour, attributes)
  local body = world:Body(options)
  local fixture = body:Polygon({-hw, -hh, hw, -hh, hw, hh, -hw, hh}, attributes or {})
  body.child = rect(hw, hh, colour[1], colour[2], colour[3])
  scene:Insert(body)
  return body, fixture
end

-- How far below its centre each body reaches, for the one-way ledge.
local reach_down = {}

-- --- the ground: a bumpy road between two walls ---

local ground = world:Body{type = "static"}
ground:Chain({-470, 300, -470, -250, -200, -250, -120, -235, -40, -250, 470, -250, 470, 300})
scene:Insert(ground)

-- --- the car: a chassis on two sprung wheels, the rear one driven ---

local chassis = box({x = -350, y = -180}, 50, 10, {0.9, 0.4, 0.3})
local wheels, axles = {}, {}
for i, dx in ipairs({-35, 35}) do
  local wheel = world:Body{x = -350 + dx, y = -210}
  wheel:Circle(18, 0, 0, {friction = 0.9})
  scene:Insert(wheel)
  reach_down[wheel] = 18
  wheels[i] = wheel
  axles[i] = world:WheelJoint{a = chassis, b = wheel, axis_x = 0, axis_y = 1, frequency = 4, damping_ratio = 0.7,
                              motor = i == 1, max_motor_torque = 30}
end
local drive = axles[1]

-- --- the wrecking ball: a chain of links from a hook ---

local hook = world:Body{type = "static", x = 60, y = 300}
scene:Insert(hook)
local above, LINK = hook, 20
for i = 1, 8 do
  -- Laid out to the right, so the chain swings down when the game starts.
  local link = box({x = 60 + (i - 0.5) * LINK, y = 300, angular_damping = 1}, LINK / 2, 3, {0.7, 0.7, 0.7},
                   {density = 5})
  world:RevoluteJoint{a = above, b = link, x = 60 + (i - 1) * LINK, y = 300}
  above = link
end
local ball = world:Body{x = 60 + 8 * LINK + 30, y = 300}
-- Box2D's chains stretch when the end weighs far more than the links.
ball:Circle(30, 0, 0, {density = 1})
scene:Insert(ball)
world:RevoluteJoint{a = above, b = ball, x = 60 + 8 * LINK, y = 300}

-- --- the lift: two platforms hanging over two pulleys ---

local left_car = box({x = 250, y = -100, fixed_rotation = true}, 50, 6, {0.4, 0.8, 0.5})
local right_car = box({x = 400, y = -100, fixed_rotation = true}, 50, 6, {0.4, 0.8, 0.5})
world:PulleyJoint{a = left_car, b = right_car, ground_ax = 250, ground_ay = 200, ground_bx = 400, ground_by = 200}

-- --- the one-way ledge ---

local LEDGE_TOP = -60
local _, ledge_shape = box({type = "static", x = -150, y = LEDGE_TOP - 5}, 100, 5, {0.5, 0.6, 0.9})

world:PreSolve(function(contact)
  local other = contact.a == ledge_shape and contact.b or contact.b == ledge_shape and contact.a
  if not other then return end
  -- Solid only for what is wholly above the top face.
  if other.body.y - (reach_down[other.body] or 0) < LEDGE_TOP - 1 then contact.enabled = false end
end)

-- --- crates, dragged with the mouse ---

local draggable = {}
for i, x in ipairs({-250, -180, 300}) do
  local crate = box({x = x, y = i == 3 and -60 or -225}, 20, 20, {0.85, 0.7, 0.35}, {friction = 0.6})
  reach_down[crate] = 20
  draggable[crate] = true
end
reach_down[chassis] = 10

local drag
scene:MouseDown(function(event)
  for _, fixture in ipairs(world:FixturesIn(event.x - 1, event.y - 1, event.x + 1, event.y + 1)) do
    if draggable[fixture.body] then
      drag = world:MouseJoint{body = fixture.body, x = event.x, y = event.y}
      log("grabbed a crate")
      return
    end
  end
end)
scene:MouseMove(function(event)
  if drag then drag.target_x, drag.target_y = event.x, event.y end
end)
scene:MouseUp(function()
  if not drag then return end
  drag:Destroy()
  drag = nil
  log("dropped the crate")
end)

-- --- driving and keys ---

local held = {}
scene:KeyDown(function(event)
  local key = event.key
  if key == "left" or key == "right" then
    held[key] = true
  elseif key == "D" then
    world.debug = not world.debug
  elseif key == "esc" or key == "Q" then
    log("bye")
    kr.Quit()
  end
end)
scene:KeyUp(function(event)
  if event.key == "left" or event.key == "right" then
    held[event.key] = false
    log(string.format("car at %d", chassis.x))
  end
end)

scene:Action(function(dt)
  -- Positive motor speeds turn counter-clockwise, which rolls a wheel left.
  drive.motor_speed = (held.left and 900 or 0) - (held.right and 900 or 0)
  world:Step(dt)
end)

kr.root.child = scene
log("ready")
