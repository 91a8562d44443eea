-- Joints in the real runtime, held against Box2D called directly: the
-- program joint_reference (built with the tests) makes the same set-ups on
-- Box2D and prints their state after 120 steps. The worlds here use 10
-- world units per physics unit, so every unit conversion is crossed.

local S = 10
local RAD = math.pi / 180

local function reference()
  local program = assert(os.getenv("KARVEL_JOINT_REFERENCE"), "KARVEL_JOINT_REFERENCE is not set")
  local pipe = assert(io.popen(program))
  local results = {}
  for line in pipe:lines() do
    local values = {}
    for word in line:gmatch("%S+") do values[#values + 1] = word end
    local name = table.remove(values, 1)
    for i, v in ipairs(values) do values[i] = tonumber(v) end
    results[name] = values
  end
  pipe:close()
  return results
end

local function world()
  return box2d.World(0, -10, true, S)
end

-- Bodies as the reference program makes them, in physics units.
local function box(w, type, x, y, hw, hh)
  local b = w:Body({type = type, x = x * S, y = y * S})
  b:Polygon({-hw * S, -hh * S, hw * S, -hh * S, hw * S, hh * S, -hw * S, hh * S})
  return b
end

local function ball(w, x, y, r)
  local b = w:Body({x = x * S, y = y * S})
  b:Circle(r * S, 0, 0)
  return b
end

local function ground(w)
  return w:Body({type = "static"})
end

-- A body's position and angle in physics units and radians.
local function state(out, b)
  out[#out + 1] = b.x / S
  out[#out + 1] = b.y / S
  out[#out + 1] = b.angle * RAD
  return out
end

-- Each case builds its set-up and returns the reader of its state, in the
-- order the reference program prints it.
local cases = {
  revolute = function(w)
    local b = box(w, "dynamic", 2, 0, 0.5, 0.25)
    local j = w:RevoluteJoint({a = ground(w), b = b, x = 0, y = 0})
    return function() return state({}, b), {j.angle * RAD, j.speed * RAD} end
  end,
  revolute_limit_motor = function(w)
    local b = box(w, "dynamic", 1, 0.5, 0.5, 0.25)
    local j = w:RevoluteJoint({a = ground(w), b = b, x = 0.5 * S, y = 0.5 * S, limit = true, lower_angle = -30,
                               upper_angle = 60, motor = true, motor_speed = 90, max_motor_torque = 50})
    return function() return state({}, b), {j.angle * RAD, j.speed * RAD} end
  end,
  prismatic = function(w)
    local g = ground(w)
    local b = box(w, "dynamic", 0, 1, 0.25, 0.25)
    local j = w:PrismaticJoint({a = g, b = b, x = 0, y = S, axis_x = 1, axis_y = 1, limit = true,
                                lower_translation = -S, upper_translation = 2 * S, motor = true, motor_speed = S,
                                max_motor_force = 100})
    return function() return state({}, b), {j.translation / S, j.speed / S} end
  end,
  distance_rope = function(w)
    local g = ground(w)
    local b = ball(w, 2, 0, 0.2)
    b.vy = 3 * S
    local j = w:DistanceJoint({a = g, b = b, min_length = 0, max_length = 3 * S})
    return function() return state({}, b), {j.current_length / S} end
  end,
  distance_spring = function(w)
    local g = ground(w)
    local b = ball(w, 0, -1, 0.2)
    local j = w:DistanceJoint({a = g, b = b, length = 1.5 * S, frequency = 2, damping_ratio = 0.3})
    return function() return state({}, b), {j.current_length / S} end
  end,
  weld = function(w)
    local g = ground(w)
    local b = box(w, "dynamic", 1, 0, 0.5, 0.1)
    w:WeldJoint({a = g, b = b, x = 0.5 * S, y = 0, frequency = 3, damping_ratio = 0.5})
    return function() return state({}, b), {} end
  end,
  wheel = function(w)
    box(w, "static", 0, -1, 3, 0.1)
    local chassis = box(w, "dynamic", 0, 0.5, 0.6, 0.15)
    local wheel = ball(w, 0.4, 0.2, 0.2)
    local j = w:WheelJoint({a = chassis, b = wheel, axis_x = 0, axis_y = 1, motor = true, motor_speed = -360,
                            max_motor_torque = 5, frequency = 4, damping_ratio = 0.7})
    return function() return state(state({}, chassis), wheel), {j.translation / S, j.angular_speed * RAD} end
  end,
  motor = function(w)
    local g = ground(w)
    local b = box(w, "dynamic", 0, 0, 0.25, 0.25)
    w:MotorJoint({a = g, b = b, linear_offset_x = S, linear_offset_y = 2 * S, angular_offset = 30, max_force = 100,
                  max_torque = 50, correction_factor = 0.3})
    return function() return state({}, b), {} end
  end,
  mouse = function(w)
    local b = box(w, "dynamic", 0, 0, 0.25, 0.25)
    local j = w:MouseJoint({body = b, x = 0.1 * S, y = 0.1 * S})
    j.target_x, j.target_y = 3 * S, S
    return function() return state({}, b), {} end
  end,
  pulley = function(w)
    local a = box(w, "dynamic", -1, 0, 0.2, 0.2)
    local b = box(w, "dynamic", 1, 0, 0.3, 0.3)
    local j = w:PulleyJoint({a = a, b = b, ground_ax = -S, ground_ay = 3 * S, ground_bx = S, ground_by = 3 * S,
                             ratio = 1.5})
    return function() return state(state({}, a), b), {j.length_a / S, j.length_b / S} end
  end,
  gear = function(w)
    local g = ground(w)
    local a = ball(w, 0, 0, 0.3)
    local b = ball(w, 1, 0, 0.3)
    a.angular_velocity = 2 / RAD
    local ja = w:RevoluteJoint({a = g, b = a})
    local jb = w:RevoluteJoint({a = g, b = b})
    w:GearJoint({joint1 = ja, joint2 = jb, ratio = 2})
    return function() return {a.angle * RAD, b.angle * RAD, a.angular_velocity * RAD, b.angular_velocity * RAD}, {} end
  end,
  friction = function(w)
    w.gy = 0
    local g = ground(w)
    local b = box(w, "dynamic", 0, 0, 0.25, 0.25)
    b.vx, b.vy, b.angular_velocity = 2 * S, S, 3 / RAD
    w:FrictionJoint({a = g, b = b, max_force = 0.5, max_torque = 0.05})
    return function() return state({}, b), {b.vx / S, b.vy / S, b.angular_velocity * RAD} end
  end,
}

test("every kind of joint moves its bodies as Box2D itself does", function()
  local expected = reference()
  local names = {}
  for name in pairs(cases) do names[#names + 1] = name end
  table.sort(names)
  check_eq(#names, 12)
  for _, name in ipairs(names) do
    check(expected[name], "the reference program knows " .. name)
    local w = world()
    local read = cases[name](w)
    for _ = 1, 120 do w:Step(1 / 60) end
    local bodies, joint = read()
    for _, v in ipairs(joint) do bodies[#bodies + 1] = v end
    check_eq(#bodies, #expected[name], name .. ": as many values as the reference")
    for i, v in ipairs(bodies) do
      check_near(v, expected[name][i], 2e-3, name .. " value " .. i)
    end
  end
end)

-- --- limits, motors and fields ---

test("limits and motors can be changed while the joint runs", function()
  local w = world()
  local wheel = ball(w, 0, 0, 0.3)
  local pin = w:RevoluteJoint({a = ground(w), b = wheel, motor = true, motor_speed = 90, max_motor_torque = 1000})
  w.gy = 0
  for _ = 1, 30 do w:Step(1 / 60) end
  check_near(pin.speed, 90, 0.01, "the motor reaches its speed")
  check_near(wheel.angular_velocity, 90, 0.01)
  pin.motor_speed = -180
  for _ = 1, 30 do w:Step(1 / 60) end
  check_near(pin.speed, -180, 0.01)
  check(pin.motor_torque < 1000 + 1e-3, "the torque stays within its maximum")
  pin.limit, pin.lower_angle, pin.upper_angle = true, -45, 45
  check_eq({pin.limit, pin.lower_angle, pin.upper_angle}, {true, -45, 45})
  for _ = 1, 120 do w:Step(1 / 60) end
  check_near(pin.angle, -45, 1, "held at the lower limit")
  check_near(pin.speed, 0, 1)
  pin.motor = false
  check_eq(pin.motor, false)
end)

test("a prismatic motor stops at the upper limit with its force at most the maximum", function()
  local w = world()
  w.gy = 0
  local slider = box(w, "dynamic", 0, 0, 0.2, 0.2)
  local rail = w:PrismaticJoint({a = ground(w), b = slider, limit = true, lower_translation = 0,
                                 upper_translation = 10, motor = true, motor_speed = 20, max_motor_force = 5})
  for _ = 1, 120 do w:Step(1 / 60) end
  check_near(rail.translation, 10, 0.2)
  check_near(slider.x, 10, 0.2)
  check_near(slider.y, 0, 1e-3, "along the axis only")
  check(rail.motor_force <= 5 + 1e-4, "motor force " .. rail.motor_force)
end)

test("setters refuse values Box2D cannot take, with a warning, and keep the old value", function()
  local w = world()
  local pin = w:RevoluteJoint({a = ground(w), b = ball(w, 0, 0, 0.3), lower_angle = -10, upper_angle = 10})
  local rope = w:DistanceJoint({a = ground(w), b = ball(w, 1, 0, 0.1), min_length = 0, max_length = 20})
  local motor = w:MotorJoint({a = ground(w), b = ball(w, 2, 0, 0.1)})
  runner.capture_log()
  pin.lower_angle = 20
  pin.max_motor_torque = -1
  pin.motor_speed = 0 / 0
  motor.correction_factor = 2
  check_near(pin.lower_angle, -10, 1e-5, "kept")
  check_eq({pin.max_motor_torque, pin.motor_speed}, {0, 0}, "kept")
  check_near(motor.correction_factor, 0.3, 1e-6, "kept")
  check_logged("WARNING: box2d.RevoluteJoint field 'lower_angle' would put the lower limit above the upper; ignored")
  check_logged("WARNING: box2d.RevoluteJoint field 'max_motor_torque' must not be negative; -1 ignored")
  check_logged("WARNING: box2d.RevoluteJoint field 'motor_speed' needs a finite number")
  check_logged("WARNING: box2d.MotorJoint field 'correction_factor' needs a number from 0 to 1; 2 ignored")
  rope.max_length = 15
  check_near(rope.max_length, 15, 1e-5)
end)

-- --- machines ---

test("a chain of bodies hangs straight down from its anchor", function()
  local w = world()
  local anchor = ground(w)
  local previous, links = anchor, {}
  for i = 1, 10 do
    -- Links 0.2 long laid out to the right; each swings down on the last.
    local link = w:Body({x = (i - 0.5) * 2, y = 0, angular_damping = 60, damping = 0.5})
    link:Polygon({-1, -0.25, 1, -0.25, 1, 0.25, -1, 0.25})
    w:RevoluteJoint({a = previous, b = link, x = (i - 1) * 2, y = 0})
    previous, links[i] = link, link
  end
  for _ = 1, 900 do w:Step(1 / 60) end
  for i, link in ipairs(links) do
    check_near(link.x, 0, 0.2, "link " .. i .. " under the anchor")
    check_near(link.y, -(i - 0.5) * 2, 0.2, "link " .. i .. " at its place down the chain")
    check_near(math.abs(link.angle % 180 - 90), 0, 3, "link " .. i .. " upright")
  end
end)

test("a mouse joint drags a body after the pointer through real mouse input", function()
  local w = box2d.World(0, -10, true, 100)
  local floor = w:Body({type = "static", y = -300})
  floor:Polygon({-480, -10, 480, -10, 480, 10, -480, 10})
  local crate = w:Body({y = -270})
  crate:Polygon({-20, -20, 20, -20, 20, 20, -20, 20})
  crate.child = kr.Rect(-20, -20, 20, 20)
  kr.root.child = crate
  local drag
  local stock_event, stock_advance = kr.HandleEvent, kr.Advance
  kr.HandleEvent = function(e)
    if e.event == "mouse_down" then
      drag = w:MouseJoint({body = crate, x = e.x, y = e.y})
    elseif e.event == "mouse_move" and drag then
      drag.target_x, drag.target_y = e.x, e.y
    elseif e.event == "mouse_up" and drag then
      drag:Destroy()
    end
  end
  kr.Advance = function(dt) w:Step(dt) end
  runner.mouse_down(1, 480, 320 + 270)
  check(drag and not drag.destroyed, "the press made a joint")
  check_near(drag.target_x, 0, 1e-3)
  check_near(drag.target_y, -270, 1e-3)
  for i = 1, 30 do
    runner.mouse_move(480 + i * 5, 320 + 270 - i * 10)
    runner.advance(1 / 60)
  end
  for _ = 1, 60 do runner.advance(1 / 60) end
  check_near(crate.x, 150, 5, "the crate follows the pointer")
  check_near(crate.y, 30, 5)
  runner.mouse_up(1, 480 + 150, 320 - 30)
  check(drag.destroyed, "released")
  for _ = 1, 60 do runner.advance(1 / 60) end
  check(crate.y < 0, "the released crate falls")
  kr.HandleEvent, kr.Advance = stock_event, stock_advance
  kr.root.child = nil
end)

test("joints are drawn in the world's debug outlines, with their second body", function()
  local w = box2d.World(0, 0, true, 100)
  local a = w:Body({type = "static", x = -200, y = 100})
  local b = w:Body({type = "static", x = 200, y = 100})
  w:DistanceJoint({a = a, b = b})
  kr.root.child = kr.Layer(a, b)
  local function lit()
    runner.snapshot()
    for dy = -2, 2 do
      local r, g, bl = runner.pixel(480, 320 - 100 + dy)
      if r + g + bl > 0 then return true end
    end
    return false
  end
  check(not lit(), "no outlines without debug")
  w.debug = true
  check(lit(), "the line between the anchors")
  kr.root.child = a
  check(not lit(), "drawn by the second body only")
  kr.root.child = nil
end)

-- --- lifetime ---

test("destroying a body destroys its joints, and a gear joint coupling them, first", function()
  local w = world()
  local g = ground(w)
  local a, b = ball(w, 0, 0, 0.3), ball(w, 1, 0, 0.3)
  local ja = w:RevoluteJoint({a = g, b = a})
  local jb = w:RevoluteJoint({a = g, b = b})
  local gear = w:GearJoint({joint1 = ja, joint2 = jb})
  local other = w:WeldJoint({a = a, b = b})
  check(rawequal(gear.a, a) and rawequal(gear.b, b) and rawequal(gear.joint1, ja))
  local weak = setmetatable({ja, jb, gear, other}, {__mode = "v"})
  g:Destroy()
  check_eq({ja.destroyed, jb.destroyed, gear.destroyed, other.destroyed}, {true, true, true, false})
  check_eq({ja.angle, ja.reaction_x, gear.ratio, ja.anchor_ax}, {0, 0, 0, 0}, "husks read 0")
  check(rawequal(ja.a, g) and rawequal(ja.world, w), "a husk still names its bodies and world")
  ja.motor_speed = 10
  ja:Destroy()
  gear:Destroy()
  w:Step(1 / 60)
  ja, jb, gear = nil, nil, nil
  collectgarbage("collect")
  check_eq({weak[1], weak[2], weak[3]}, {}, "the world lets destroyed joints go")
  check(weak[4] and rawequal(weak[4], other), "and keeps live ones")
  b:Destroy()
  check(other.destroyed)
  check_error(function() w:GearJoint({joint1 = other, joint2 = other}) end,
              "world:GearJoint: option 'joint1' must be a box2d.RevoluteJoint or a box2d.PrismaticJoint")
end)

test("a joint whose world is gone reads as destroyed and does nothing", function()
  local w = world()
  local a, b = ball(w, 0, 0, 0.3), ball(w, 1, 0, 0.3)
  local joint = w:DistanceJoint({a = a, b = b})
  local weak = setmetatable({w}, {__mode = "v"})
  -- Only the links to the world keep it: cut them, as a collection in any
  -- order would.
  debug.setfenv(joint, {})
  w, a, b = nil, nil, nil
  collectgarbage("collect")
  collectgarbage("collect")
  check_eq(weak[1], nil, "the world was collected")
  check(joint.destroyed)
  check_eq({joint.length, joint.current_length, joint.reaction_torque, joint.anchor_bx}, {0, 0, 0, 0})
  joint.length = 5
  joint:Destroy()
end)

-- --- bad definitions ---

test("bad joint definitions raise clear errors and create nothing", function()
  local w, other = world(), world()
  local g = ground(w)
  local a = ball(w, 0, 0, 0.3)
  local dead = ball(w, 1, 0, 0.3)
  dead:Destroy()
  local stranger = ball(other, 0, 0, 0.3)
  local pin = w:RevoluteJoint({a = g, b = a})
  local cases = {
    {function() w:RevoluteJoint({b = a}) end, "world:RevoluteJoint: missing option 'a'"},
    {function() w:RevoluteJoint({a = g, b = 5}) end, "world:RevoluteJoint: option 'b' must be a box2d.Body"},
    {function() w:WeldJoint({a = a, b = a}) end, "world:WeldJoint: 'a' and 'b' must be different bodies"},
    {function() w:WeldJoint({a = g, b = dead}) end, "world:WeldJoint: the body 'b' is destroyed"},
    {function() w:WeldJoint({a = g, b = stranger}) end, "world:WeldJoint: the body 'b' belongs to another world"},
    {function() w:RevoluteJoint({a = g, b = a, lower_angle = 10, upper_angle = -10}) end,
     "world:RevoluteJoint: option 'lower_angle' is above 'upper_angle'"},
    {function() w:RevoluteJoint({a = g, b = a, lower_angle = "low"}) end, "number expected for 'lower_angle'"},
    {function() w:PrismaticJoint({a = g, b = a, axis_x = 0, axis_y = 0}) end,
     "world:PrismaticJoint: the axis (axis_x, axis_y) has no direction"},
    {function() w:DistanceJoint({a = g, b = a, min_length = 20, max_length = 10}) end,
     "world:DistanceJoint: option 'min_length' is above 'max_length'"},
    {function() w:DistanceJoint({a = g, b = a, stiffness = 1, frequency = 2}) end,
     "world:DistanceJoint: give 'stiffness' and 'damping' or 'frequency' and 'damping_ratio', not both"},
    {function() w:MouseJoint({body = a, max_force = -1}) end, "world:MouseJoint: option 'max_force' must not be negative"},
    {function() w:MotorJoint({a = g, b = a, correction_factor = 1.5}) end,
     "world:MotorJoint: option 'correction_factor' must be from 0 to 1"},
    {function() w:PulleyJoint({a = g, b = a, ground_ax = 0, ground_ay = 30, ground_bx = 0}) end,
     "world:PulleyJoint: missing option 'ground_by'"},
    {function() w:PulleyJoint({a = g, b = a, ground_ax = 0, ground_ay = 30, ground_bx = 0, ground_by = 30, ratio = 0}) end,
     "world:PulleyJoint: option 'ratio' must be positive"},
    {function() w:GearJoint({joint1 = pin, joint2 = pin}) end,
     "world:GearJoint: the second bodies of 'joint1' and 'joint2' must differ"},
    {function() w:GearJoint({joint1 = pin}) end, "world:GearJoint: missing option 'joint2'"},
    {function() w:FrictionJoint(5) end, "table expected"},
    {function() box2d.RevoluteJoint() end, "Joints cannot be constructed directly"},
  }
  for i, case in ipairs(cases) do check_error(case[1], case[2], "case " .. i) end
  local count = 0
  for _ in pairs(debug.getfenv(w)) do count = count + 1 end
  -- The world holds its two live bodies and the one joint made.
  check_eq(count, 3)
end)
