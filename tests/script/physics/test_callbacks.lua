-- Pre-solve and post-solve callbacks in the real runtime: worlds stepped in
-- the runtime's fixed steps, 100 world units per metre, gravity 10 m/s^2.

local function run_steps(world, n)
  local stock = kr.Advance
  kr.Advance = function(dt)
    stock(dt)
    world:Step(dt)
  end
  for _ = 1, n do runner.advance(1 / 60) end
  kr.Advance = stock
end

local function square(body, half, attributes)
  return body:Polygon({-half, -half, half, -half, half, half, -half, half}, attributes or {})
end

local function floor_world()
  local world = box2d.World(0, -10, true, 100)
  local ground = world:Body({type = "static", y = -200})
  local floor = ground:Polygon({-400, -20, 400, -20, 400, 20, -400, 20})
  return world, floor
end

test("a one-way platform made with the pre-solve callback lets a ball up through and holds it on top", function()
  local world, floor = floor_world()
  local platform = world:Body({type = "static", y = 0}):Polygon({-100, -5, 100, -5, 100, 5, -100, 5})
  local ball = world:Body({y = -150, vy = 600, fixed_rotation = true})
  ball:Circle(10, 0, 0)
  local calls, passed = 0, 0
  world:PreSolve(function(contact)
    calls = calls + 1
    local other = rawequal(contact.a, platform) and contact.b or rawequal(contact.b, platform) and contact.a
    -- Solid only for what is wholly above its top face.
    if other and other.body.y - 10 < 5 - 1 then
      contact.enabled = false
      passed = passed + 1
    end
  end)
  run_steps(world, 240)
  check(calls > 0 and passed > 0, "the callback saw the platform's contacts and let some through")
  check_near(ball.y, 15, 2, "the ball rests on top of the platform")
  check_near(ball.vy, 0, 1)
  check(floor, "the floor is there all along")
end)

test("without the callback the platform stops the ball from below", function()
  local world = floor_world()
  world:Body({type = "static", y = 0}):Polygon({-100, -5, 100, -5, 100, 5, -100, 5})
  local ball = world:Body({y = -150, vy = 600, fixed_rotation = true})
  ball:Circle(10, 0, 0)
  run_steps(world, 240)
  check(ball.y < -5, "the ball stays below")
end)

test("post-solve impulses on a resting box equal its weight times the step", function()
  local world, floor = floor_world()
  local body = world:Body({y = -159, can_sleep = false})
  square(body, 20, {density = 2})
  -- 0.4 m square at density 2: 0.32 kg.
  local mass, last = 0.32, nil
  run_steps(world, 60)
  world:PostSolve(function(contact)
    if rawequal(contact.a, floor) or rawequal(contact.b, floor) then
      last = {normal = contact.normal_impulse, tangent = contact.tangent_impulse, points = contact.points,
              ny = contact.normal_y, y = contact.y}
    end
  end)
  run_steps(world, 1)
  check(last, "post-solve ran")
  check_near(last.normal, mass * 10 / 60, 1e-4, "normal impulse, summed over the points")
  check_near(last.tangent, 0, 1e-5)
  check_eq(last.points, 2)
  check_near(math.abs(last.ny), 1, 1e-5)
  check_near(last.y, -180, 1, "the points lie on the floor's top")
  world:PostSolve(nil)
  last = nil
  run_steps(world, 1)
  check_eq(last, nil, "cleared")
end)

test("a pre-solve callback can change friction and restitution for the step", function()
  local world, floor = floor_world()
  world.gy = -10
  local sled = world:Body({x = -300, y = -170, vx = 200, fixed_rotation = true})
  square(sled, 10, {friction = 1})
  local bouncer = world:Body({x = 200, y = 0})
  bouncer:Circle(10, 0, 0)
  world:PreSolve(function(contact)
    contact.friction = 0
    if rawequal(contact.b.body, bouncer) or rawequal(contact.a.body, bouncer) then contact.restitution = 1 end
  end)
  run_steps(world, 60)
  check_near(sled.vx, 200, 1, "no friction: the sled keeps its speed")
  local highest = -1000
  for _ = 1, 90 do
    run_steps(world, 1)
    highest = math.max(highest, bouncer.y)
  end
  check(highest > -40, "the ball bounced back up to " .. highest)
  check(floor)
end)

test("the contact reads as empty outside a callback", function()
  local world = floor_world()
  local box = world:Body({y = -170})
  square(box, 10)
  local kept
  world:PreSolve(function(contact) kept = contact end)
  run_steps(world, 10)
  check(kept, "called")
  check_eq({kept.a, kept.b, kept.enabled, kept.points, kept.normal_impulse, kept.x}, {false, false, false, 0, 0, 0})
  kept.enabled = true
  kept.friction = 3
  check_eq(kept.friction, 0)
  check_error(function() box2d.Contact() end, "box2d.Contact cannot be constructed directly")
end)

test("world:Contacts() reports as before while callbacks are set", function()
  local world, floor = floor_world()
  world:Contacts()
  world:PreSolve(function() end)
  world:PostSolve(function() end)
  local box = world:Body({y = -150})
  local fixture = square(box, 20)
  local begins = 0
  local stock = kr.Advance
  kr.Advance = function(dt)
    world:Step(dt)
    for _, e in ipairs(world:Contacts()) do
      if e.phase == "begin" then
        begins = begins + 1
        check(rawequal(e.a, floor) and rawequal(e.b, fixture))
      end
    end
  end
  for _ = 1, 60 do runner.advance(1 / 60) end
  kr.Advance = stock
  check_eq(begins, 1)
end)

-- --- what a callback may not do ---

local function resting_world()
  local world, floor = floor_world()
  local box = world:Body({y = -159, can_sleep = false})
  local fixture = square(box, 20)
  run_steps(world, 30)
  return world, floor, box, fixture
end

test("an error in a callback is raised by Step, once, and the world steps on afterwards", function()
  local world = resting_world()
  local calls = 0
  world:PreSolve(function()
    calls = calls + 1
    error("bad contact")
  end)
  local ok, err = pcall(world.Step, world, 1 / 60)
  check(not ok)
  check(tostring(err):find("test_callbacks.lua:%d+: bad contact"), tostring(err))
  check_eq(calls, 1, "the first error ends the callbacks for the step")
  world:PreSolve(nil)
  world:Step(1 / 60)
  check(world:Body({}), "the world is unlocked")
end)

test("creating or destroying inside a callback is refused with a clear error, not a crash", function()
  local world, floor, box, fixture = resting_world()
  local joint = world:WeldJoint({a = floor.body, b = world:Body({x = 300})})
  local attempts = {
    {function() world:Body({}) end, "Cannot create a body while the world is stepping (inside a contact callback)"},
    {function() box:Destroy() end, "Cannot destroy a body while the world is stepping"},
    {function() box:Circle(5, 0, 0) end, "Cannot add a fixture while the world is stepping"},
    {function() fixture:Destroy() end, "Cannot destroy a fixture while the world is stepping"},
    {function() world:RevoluteJoint({a = floor.body, b = box}) end, "Cannot create a joint while the world is stepping"},
    {function() joint:Destroy() end, "Cannot destroy a joint while the world is stepping"},
    {function() world:Step(1 / 60) end, "Cannot step the world while the world is stepping"},
  }
  for i, attempt in ipairs(attempts) do
    local seen
    world:PostSolve(function()
      if seen == nil then seen = {pcall(attempt[1])} end
    end)
    world:Step(1 / 60)
    check(seen, "case " .. i .. ": the callback ran")
    check_eq(seen[1], false, "case " .. i)
    check(tostring(seen[2]):find(attempt[2], 1, true), "case " .. i .. ": " .. tostring(seen[2]))
  end
  world:PostSolve(nil)
  check(not box.destroyed and not fixture.body.destroyed and not joint.destroyed)
  runner.capture_log()
  world:PreSolve(function() box.x = 100 end)
  world:Step(1 / 60)
  check_logged("WARNING: box2d.Body field 'x' cannot be set while the world is stepping; ignored")
  check_near(box.x, 0, 1, "not moved")
  world:PreSolve(nil)
  box:Destroy()
  check(box.destroyed, "allowed again after the step")
end)

test("callbacks must be functions or nil", function()
  local world = box2d.World()
  check_error(function() world:PreSolve(5) end, "function or nil expected")
  check_error(function() world:PostSolve() end, "Expecting at least 2 args, got 1.")
end)
