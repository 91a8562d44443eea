-- Option tables that name a key no one reads: one warning per call site and
-- key, at the script's own line, naming the closest key that is read.

local function lines_with(text)
  local found = {}
  for _, line in ipairs(runner.log()) do
    if line:find(text, 1, true) then found[#found + 1] = line end
  end
  return found
end

local function this_line()
  return debug.getinfo(2, "l").currentline
end

test("a misspelt key is reported at the calling line with the key it was meant to be", function()
  local world = box2d.World()
  runner.capture_log()
  local line = this_line() + 1
  local body = world:Body({typ = "static", vX = 3})
  -- The runner names the test file by its path; games by their file name.
  local at = "test_options.lua:" .. line .. ": WARNING: unknown option "
  check_eq(#lines_with(at .. "'typ' to world:Body (did you mean 'type'?)"), 1)
  check_eq(#lines_with(at .. "'vX' to world:Body (did you mean 'vx'?)"), 1)
  check_eq(#runner.log(), 2, "nothing else")
  check_eq(body.vx, 0, "the misspelt key did nothing, as before")
end)

test("each call site warns once per key, however often it runs", function()
  local world = box2d.World()
  runner.capture_log()
  for _ = 1, 5 do world:Body({}):Circle(1, 0, 0, {restituion = 0.9}) end
  world:Body({}):Circle(1, 0, 0, {restituion = 0.9})
  local warned = lines_with("unknown option 'restituion' to body:Circle (did you mean 'restitution'?)")
  check_eq(#warned, 2, "one for the loop's line, one for the other line")
  check(warned[1] ~= warned[2])
end)

test("every kind of option table is checked", function()
  local world = box2d.World()
  local a, b = world:Body({}), world:Body({x = 5})
  local pin = world:RevoluteJoint({a = world:Body({type = "static"}), b = a})
  local slide = world:PrismaticJoint({a = world:Body({type = "static"}), b = b})
  runner.capture_log()
  local calls = {
    {function() a:Polygon({0, 0, 1, 0, 0, 1}, {frction = 1}) end, "'frction' to body:Polygon (did you mean 'friction'?)"},
    {function() a:Chain({0, 0, 1, 0}, {sensr = true}) end, "'sensr' to body:Chain (did you mean 'sensor'?)"},
    {function() world:RevoluteJoint({a = a, b = b, lower_angel = 1}) end,
     "'lower_angel' to world:RevoluteJoint (did you mean 'lower_angle'?)"},
    {function() world:PrismaticJoint({a = a, b = b, axisx = 1}) end,
     "'axisx' to world:PrismaticJoint (did you mean 'axis_x'?)"},
    {function() world:DistanceJoint({a = a, b = b, lenght = 1}) end,
     "'lenght' to world:DistanceJoint (did you mean 'length'?)"},
    {function() world:WeldJoint({a = a, b = b, frequncy = 1}) end,
     "'frequncy' to world:WeldJoint (did you mean 'frequency'?)"},
    {function() world:WheelJoint({a = a, b = b, moter = true}) end, "'moter' to world:WheelJoint (did you mean 'motor'?)"},
    {function() world:MotorJoint({a = a, b = b, max_forse = 1}) end,
     "'max_forse' to world:MotorJoint (did you mean 'max_force'?)"},
    {function() world:MouseJoint({body = a, targetx = 1}) end, "'targetx' to world:MouseJoint"},
    {function() world:PulleyJoint({a = a, b = b, ground_ax = 0, ground_ay = 9, ground_bx = 5, ground_by = 9, ration = 2}) end,
     "'ration' to world:PulleyJoint (did you mean 'ratio'?)"},
    {function() world:GearJoint({joint1 = pin, joint2 = slide, ratoi = 2}) end,
     "'ratoi' to world:GearJoint (did you mean 'ratio'?)"},
    {function() world:FrictionJoint({a = a, b = b, max_torqe = 1}) end,
     "'max_torqe' to world:FrictionJoint (did you mean 'max_torque'?)"},
    {function() box2d.World({gy = -10, scael = 2}) end, "'scael' to box2d.World (did you mean 'scale'?)"},
    {function() kr.Translate({x = 1, zz = 2}) end, "'zz' to kr.Translate (did you mean 'z'?)"},
    {function() kr.Translate({x = 1, Activate = 2}) end, "'Activate' to kr.Translate"},
    {function() world:Body({completely_unrelated = 1}) end, "'completely_unrelated' to world:Body"},
  }
  for i, call in ipairs(calls) do
    call[1]()
    check_eq(#lines_with("WARNING: unknown option " .. call[2]), 1, "case " .. i)
  end
  check_eq(#lines_with("did you mean"), 13, "no suggestion when nothing is close")
end)

test("tables that use only known keys print nothing", function()
  local world = box2d.World({gx = 0, gy = -10, auto_clear_forces = true, scale = 10, debug = false})
  runner.capture_log()
  local function body(x)
    return world:Body({type = "dynamic", x = x, y = 0, angle = 0, vx = 0, vy = 0, angular_velocity = 0, damping = 0,
                       angular_damping = 0, can_sleep = true, awake = true, fixed_rotation = false, bullet = false,
                       active = true})
  end
  local a, b, g = body(0), body(50), world:Body({type = "static"})
  local attributes = {friction = 0.2, restitution = 0, density = 1, category = 1, mask = 0xFFFF, group = 0, sensor = false}
  a:Polygon({0, 0, 10, 0, 0, 10}, attributes)
  a:Circle(5, 0, 0, attributes)
  a:Chain({0, 0, 10, 0}, attributes)
  b:Circle(5, 0, 0, {})
  local pin = world:RevoluteJoint({a = g, b = a, x = 0, y = 0, collide_connected = false, limit = false,
                                   lower_angle = 0, upper_angle = 0, motor = false, motor_speed = 0,
                                   max_motor_torque = 0})
  local slide = world:PrismaticJoint({a = g, b = b, x = 0, y = 0, axis_x = 1, axis_y = 0, collide_connected = false,
                                      limit = false, lower_translation = 0, upper_translation = 0, motor = false,
                                      motor_speed = 0, max_motor_force = 0})
  world:DistanceJoint({a = a, b = b, ax = 0, ay = 0, bx = 50, by = 0, collide_connected = false, length = 50,
                       min_length = 40, max_length = 60, frequency = 1, damping_ratio = 0.5})
  world:DistanceJoint({a = a, b = b, stiffness = 1, damping = 0.5})
  world:WeldJoint({a = a, b = b, x = 0, y = 0, collide_connected = false, frequency = 1, damping_ratio = 0.5})
  world:WeldJoint({a = a, b = b, stiffness = 1, damping = 0.5})
  world:WheelJoint({a = a, b = b, x = 0, y = 0, axis_x = 0, axis_y = 1, collide_connected = false, limit = false,
                    lower_translation = 0, upper_translation = 0, motor = false, motor_speed = 0, max_motor_torque = 0,
                    stiffness = 1, damping = 0.5})
  world:WheelJoint({a = a, b = b, frequency = 1, damping_ratio = 0.5})
  world:MotorJoint({a = a, b = b, collide_connected = false, linear_offset_x = 0, linear_offset_y = 0,
                    angular_offset = 0, max_force = 1, max_torque = 1, correction_factor = 0.3})
  world:MouseJoint({body = a, x = 0, y = 0, collide_connected = false, max_force = 1, frequency = 5,
                    damping_ratio = 0.7})
  world:MouseJoint({body = a, stiffness = 1, damping = 0.5})
  world:PulleyJoint({a = a, b = b, ground_ax = 0, ground_ay = 90, ground_bx = 50, ground_by = 90, ax = 0, ay = 0,
                     bx = 50, by = 0, ratio = 1, collide_connected = true})
  world:GearJoint({joint1 = pin, joint2 = slide, ratio = 1, collide_connected = false})
  world:FrictionJoint({a = a, b = b, x = 0, y = 0, collide_connected = false, max_force = 1, max_torque = 1})
  kr.Translate({x = 1, y = 2, z = 3, child = kr.Rect(0, 0, 1, 1)})
  check_eq(runner.log(), {})
end)
