-- Contact events in the real runtime: worlds stepped inside the runtime's
-- fixed steps, world:Contacts() read after each step as a game would.
-- 100 world units per metre, gravity 10 m/s^2 down.

-- Runs n fixed steps of 1/60 s, each stepping the world and reading its
-- contacts. Returns one record per step: the contacts, and the ball's
-- vertical velocity before and after the step. (Checks run afterwards: an
-- error inside the runtime's hook would end the run.)
local function run_steps(world, n, ball)
  local steps = {}
  local stock = kr.Advance
  kr.Advance = function(dt)
    stock(dt)
    local before = ball and ball.vy
    world:Step(dt)
    steps[#steps + 1] = {contacts = world:Contacts(), before = before, after = ball and ball.vy}
  end
  for _ = 1, n do runner.advance(1 / 60) end
  kr.Advance = stock
  return steps
end

-- Every contact of the steps, in order.
local function all_contacts(steps)
  local all = {}
  for _, step in ipairs(steps) do
    for _, e in ipairs(step.contacts) do all[#all + 1] = e end
  end
  return all
end

local function floor_world()
  local world = box2d.World(0, -10, true, 100)
  local ground = world:Body({type = "static", y = -200})
  local floor = ground:Polygon({-400, -20, 400, -20, 400, 20, -400, 20})
  return world, floor
end

local function phases(events)
  local out = {}
  for i, e in ipairs(events) do out[i] = e.phase end
  return out
end

test("a bouncing ball reports one begin and one end per bounce, with the normal and speed of the hit", function()
  local world, floor = floor_world()
  local body = world:Body({x = 30, y = 100})
  local ball = body:Circle(20, 0, 0, {restitution = 0.7})
  local steps = run_steps(world, 360, body)
  local bounces, falling = 0, true
  for _, step in ipairs(steps) do
    for _, e in ipairs(step.contacts) do
      check(rawequal(e.a, floor) and rawequal(e.b, ball), "the floor's polygon comes first, as Box2D orders the pair")
      if e.phase == "begin" then
        check_near(e.normal_x, 0, 1e-4, "normal x")
        check_near(e.normal_y, 1, 1e-4, "the normal points from the floor to the ball")
        -- Box2D finds the hit at the start of a step, or within it (its
        -- continuous collision), after gravity has acted for that step.
        local at_start, in_step = -step.before, -step.before + 10 * (1 / 60) * 100
        local hit_speed = math.abs(e.speed - at_start) < 0.01 and at_start or in_step
        check_near(e.speed, hit_speed, 0.01, "approach speed is the ball's speed when it hits")
        check(e.speed > 50, "the ball was falling")
        check_near(e.x, 30, 0.5, "the point is under the ball")
        check_near(e.y, -180, 2, "the point is on the floor's top face")
      else
        check_eq({e.x, e.y, e.normal_x, e.normal_y, e.speed}, {}, "an end has no point")
        check(step.after > 0, "the ball leaves the floor")
      end
    end
    -- A bounce sends the ball up at some speed; at rest it only jitters.
    if falling and step.after > 20 then bounces = bounces + 1 end
    falling = step.after <= 0
  end
  check(bounces >= 3, "the ball bounced " .. bounces .. " times")
  -- Every bounce that left the floor ended its contact; the last may rest.
  local expected = {}
  for _ = 1, bounces do
    expected[#expected + 1] = "begin"
    expected[#expected + 1] = "end"
  end
  local seen = phases(all_contacts(steps))
  if #seen == #expected + 1 then expected[#expected + 1] = "begin" end
  check_eq(seen, expected)
  check_eq(#world:Contacts(), 0, "nothing new since the last call")
end)

test("a sensor reports begin and end without a point", function()
  local world = box2d.World(0, -10, true, 100)
  local zone = world:Body({type = "static"}):Polygon({-100, -20, 100, -20, 100, 20, -100, 20}, {sensor = true})
  local body = world:Body({y = 150})
  local ball = body:Circle(10, 0, 0)
  local all = all_contacts(run_steps(world, 90))
  check(body.y < -100, "the ball fell through the sensor")
  check_eq(phases(all), {"begin", "end"})
  for _, e in ipairs(all) do
    check(rawequal(e.a, zone) and rawequal(e.b, ball) or rawequal(e.a, ball) and rawequal(e.b, zone))
    check_eq({e.x, e.y, e.normal_x, e.normal_y, e.speed}, {})
  end
end)

-- Lets a box come to rest on the floor, its begin already read.
local function resting_box()
  local world, floor = floor_world()
  local body = world:Body({y = -150})
  local box = body:Polygon({-20, -20, 20, -20, 20, 20, -20, 20})
  check_eq(phases(all_contacts(run_steps(world, 60))), {"begin"}, "one begin as the box lands")
  return world, floor, body, box
end

test("destroying a fixture in contact ends the contact, without the dead fixture", function()
  local world, floor, _, box = resting_box()
  box:Destroy()
  local contacts = world:Contacts()
  check_eq(#contacts, 1)
  check_eq(contacts[1].phase, "end")
  check(rawequal(contacts[1].a, floor), "the floor is still there")
  check_eq(contacts[1].b, nil, "the destroyed box is left out")
  check_eq(all_contacts(run_steps(world, 10)), {}, "the box never appears again")
end)

test("destroying a body in contact ends its contacts", function()
  local world, floor, body = resting_box()
  body:Destroy()
  local contacts = world:Contacts()
  check_eq(#contacts, 1)
  check_eq(contacts[1].phase, "end")
  check(rawequal(contacts[1].a, floor))
  check_eq(contacts[1].b, nil)
  collectgarbage("collect")
  check_eq(all_contacts(run_steps(world, 10)), {})
end)

test("a contact that begins and loses its fixture before it is read is not reported", function()
  local world = floor_world()
  world:Contacts()
  local body = world:Body({y = -150})
  local box = body:Polygon({-20, -20, 20, -20, 20, 20, -20, 20})
  for _ = 1, 60 do world:Step(1 / 60) end
  box:Destroy()
  -- Nothing holds the destroyed fixture now: the first cycle finalises it,
  -- the second frees its memory.
  box = nil
  collectgarbage("collect")
  collectgarbage("collect")
  check_eq(world:Contacts(), {}, "neither its begin nor its end")
end)

test("the first call reports the contacts already touching as begins", function()
  local world, floor = floor_world()
  local body = world:Body({y = -159})
  local box = body:Polygon({-20, -20, 20, -20, 20, 20, -20, 20})
  for _ = 1, 30 do world:Step(1 / 60) end
  local contacts = world:Contacts()
  check_eq(phases(contacts), {"begin"})
  check(rawequal(contacts[1].a, floor) and rawequal(contacts[1].b, box))
  check_near(contacts[1].normal_y, 1, 1e-4)
  check_near(contacts[1].speed, 0, 1, "resting, so hardly approaching")
  check_eq(world:Contacts(), {})
end)

test("contacts between two moving bodies give the relative speed in world units", function()
  local world = box2d.World(0, 0, true, 50)
  world:Contacts()
  local left = world:Body({x = -100, vx = 200})
  local right = world:Body({x = 100, vx = -100})
  local a = left:Circle(20, 0, 0)
  local b = right:Circle(20, 0, 0)
  local begin
  for _ = 1, 60 do
    world:Step(1 / 60)
    for _, e in ipairs(world:Contacts()) do
      if e.phase == "begin" and not begin then begin = e end
    end
  end
  check(begin, "they met")
  local from_left = rawequal(begin.a, a)
  check(from_left or rawequal(begin.a, b))
  check_near(begin.normal_x, from_left and 1 or -1, 1e-4, "from a to b")
  check_near(begin.speed, 300, 0.5, "closing speed, world units per second")
end)
