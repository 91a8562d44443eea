-- Physics in the real runtime: bodies stepped by the game's Advance hook,
-- drawn by the stock Render hook into the real window, hit by real input
-- through the stock event hook. 100 world units (pixels) per metre.

local CX, CY = 480, 320  -- window pixel of world (0, 0), from the top left

local function at(x, y)
  local r, g, b = runner.pixel(CX + x, CY - y)
  return {r, g, b}
end

-- Steps the world inside every fixed step of the runtime, after the stock
-- Advance, for n steps of 1/60 s.
local function run_steps(world, n)
  local stock = kr.Advance
  kr.Advance = function(dt)
    stock(dt)
    world:Step(dt)
  end
  for _ = 1, n do runner.advance(1 / 60) end
  kr.Advance = stock
end

local function square(half, r, g, b)
  return kr.Tint(kr.Rect(-half, -half, half, half), r, g, b, 1)
end

test("a box falls onto the ground and is drawn where it comes to rest", function()
  local world = box2d.World(0, -10, true, 100)
  local ground = world:Body({type = "static", y = -200})
  ground:Polygon({-400, -20, 400, -20, 400, 20, -400, 20})
  local box = world:Body({x = 50, y = 100})
  box:Polygon({-20, -20, 20, -20, 20, 20, -20, 20})
  box.child = square(20, 0, 1, 0)
  kr.root.child = kr.Layer(box, ground)
  run_steps(world, 180)
  -- The box rests on the ground's top face (y -180), a polygon skin apart.
  check_near(box.y, -160, 2, "resting height")
  check_near(box.x, 50, 0.5)
  check_near(box.angle, 0, 0.5)
  check_near(box.vy, 0, 1)
  runner.snapshot()
  check_eq(at(50, -160), {0, 255, 0}, "the box's child is drawn at the body")
  check_eq(at(50, -130), {0, 0, 0}, "nothing where the box started to fall")
  check_eq(at(50, 100), {0, 0, 0})
  kr.root.child = nil
end)

test("debug outlines are drawn over the children", function()
  local world = box2d.World(0, 0, true, 100)
  world.debug = true
  local ball = world:Body({x = -100, y = 50})
  ball:Circle(40, 0, 0)
  ball.child = square(60, 1, 0, 0)
  kr.root.child = ball
  runner.snapshot()
  check_eq(at(-100, 50), {255, 128, 128}, "half-white circle over the red child")
  check_eq(at(-100 + 50, 50), {255, 0, 0}, "the child outside the circle")
  check_eq(at(-100 + 70, 50), {0, 0, 0})
  kr.root.child = nil
end)

test("a click reaches a turned body's child in the child's own coordinates", function()
  local world = box2d.World(0, 0, true, 100)
  local body = world:Body({x = 100, y = 50, angle = 90})
  local child = square(40, 1, 1, 1)
  body.child = child
  kr.root.child = body
  local got
  kr.AddMouseDownHandler(child, function(e) got = {e.x, e.y} end, -40, -40, 40, 40)
  -- 30 units above the body's origin is 30 along the child's x axis.
  runner.mouse_down(1, CX + 100, CY - 80)
  check(got, "the handler ran")
  check_near(got[1], 30, 1e-3)
  check_near(got[2], 0, 1e-3)
  got = nil
  runner.mouse_down(1, CX + 100 + 45, CY - 50)
  check_eq(got, nil, "outside the child's box")
  -- A destroyed body cannot be hit.
  body:Destroy()
  runner.mouse_down(1, CX + 100, CY - 80)
  check_eq(got, nil, "a destroyed body hides its child from input")
  kr.root.child = nil
end)

test("the same script moves the same bodies the same way twice", function()
  local function play()
    local world = box2d.World(0, -10, true, 100)
    world:Body({type = "static"}):Chain({-400, -250, 0, -300, 400, -250})
    local bodies = {}
    for i = 1, 12 do
      local b = world:Body({x = (i % 4) * 60 - 90, y = i * 45, angle = i * 13})
      if i % 3 == 0 then b:Circle(20, 0, 0) else b:Polygon({-20, -15, 20, -15, 0, 25}) end
      bodies[i] = b
    end
    run_steps(world, 150)
    local state = {}
    for i, b in ipairs(bodies) do state[i] = {b.x, b.y, b.angle, b.vx, b.vy, b.angular_velocity} end
    return state
  end
  local first, second = play(), play()
  check_eq(second, first)
  check(first[12][2] < 12 * 45, "the bodies moved")
end)

test("queries answer in world units inside the runtime", function()
  local world = box2d.World(0, 0, true, 100)
  local wall = world:Body({type = "static", x = 200})
  local face = wall:Polygon({-10, -100, 10, -100, 10, 100, -10, 100})
  local hits = world:RayCast(0, 0, 400, 0)
  check_eq(#hits, 1)
  check(rawequal(hits[1].fixture, face))
  check_near(hits[1].x, 190, 1e-3)
  check_near(hits[1].fraction, 190 / 400, 1e-6)
  check_eq(#world:FixturesIn(150, -10, 250, 10), 1)
  check_eq(#world:FixturesIn(-100, -10, 100, 10), 0)
end)
