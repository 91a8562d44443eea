-- Particle systems in the real runtime: advanced by the stock step hook's
-- action pass, drawn by the stock render hook through kr.root.

local CX, CY = 480, 320  -- window pixel of world (0, 0), from the top left

local function at(x, y)
  local r, g, b = runner.pixel(CX + x, CY - y)
  return {r, g, b}
end

local function near_colour(actual, expected, label)
  for i = 1, 3 do check_near(actual[i], expected[i], 3, label) end
end

-- Runs fn with the node as the root's child, taken away afterwards.
local function shown(node, fn)
  kr.root.child = node
  local ok, err = pcall(fn)
  kr.root.child = nil
  if not ok then error(err, 0) end
end

-- One particle that stays at (x, y), red unless told otherwise.
local function still(x, y, fields)
  local t = {img = images.spark, max_particles = 1, emission_rate = 1000, speed = 0, life = 100,
             source_position_x = x, source_position_y = y,
             start_color_green = 0, start_color_blue = 0, end_color_green = 0, end_color_blue = 0}
  for k, v in pairs(fields or {}) do t[k] = v end
  return kr.ParticleSystem(t)
end

test("the step hook advances a system under the root and the frame draws it", function()
  local ps = still(100, 50)
  shown(ps, function()
    runner.snapshot()
    check_eq(at(100, 50), {0, 0, 0}, "nothing before the first step")
    runner.advance(1 / 60)
    runner.snapshot()
    check_eq(at(100, 50), {255, 0, 0}, "the particle")
    check_eq(at(96, 50), {255, 0, 0}, "its left edge")
    check_eq(at(95, 50), {0, 0, 0}, "left of it")
  end)
end)

test("particles move under their speed and gravity", function()
  local ps = still(0, 0, {speed = 100, angle = 90, gravity_x = 200})
  shown(ps, function()
    for _ = 1, 30 do runner.advance(1 / 60) end
    runner.snapshot()
    -- Half a second: y = 100 * 0.5, x close to 200 * 0.5^2 / 2 in whole steps.
    check_eq(at(0, 0), {0, 0, 0}, "gone from the source")
    check_eq(at(25, 50), {255, 0, 0}, "where the steps took it")
  end)
end)

test("pausing the node or its parent stops it; node:Advance still moves it", function()
  local ps = still(0, 0, {speed = 60})
  local holder = kr.Translate(ps)
  shown(holder, function()
    runner.advance(1 / 60)
    holder:Pause()
    for _ = 1, 60 do runner.advance(1 / 60) end
    runner.snapshot()
    check_eq(at(1, 0), {255, 0, 0}, "still at the source")
    ps:Advance(1)
    runner.snapshot()
    check_eq(at(61, 0), {255, 0, 0}, "moved by the script's own step")
    check_eq(at(-4, 0), {0, 0, 0}, "no longer at the source")
    holder:Resume()
    runner.advance(1)
    runner.snapshot()
    check_eq(at(121, 0), {255, 0, 0}, "moving again")
  end)
end)

test("a system that runs out of time finishes and draws nothing", function()
  local ps = still(0, 0, {duration = 0.2, life = 0.3, max_particles = 10, emission_rate = 20})
  shown(ps, function()
    for _ = 1, 15 do runner.advance(1 / 60) end
    check_eq(ps.finished, false, "emitted particles still live")
    runner.snapshot()
    check_eq(at(0, 0), {255, 0, 0}, "shown while they live")
    for _ = 1, 30 do runner.advance(1 / 60) end
    check_eq(ps.finished, true)
    runner.snapshot()
    check_eq(at(0, 0), {0, 0, 0}, "nothing once finished")
  end)
end)

test("colours fade through the blend mode; a tint above does not colour them", function()
  local fading = still(-50, 0, {start_color_green = 1, start_color_blue = 1, end_color_green = 1,
                                end_color_blue = 1, end_color_red = 1, life = 1, end_color_alpha = 0})
  local red = still(50, 0)
  shown(kr.Tint(kr.Layer(fading, red), 0, 0, 1, 1), function()
    runner.advance(0.5)
    runner.snapshot()
    near_colour(at(-50, 0), {127, 127, 127}, "half faded white over black")
    check_eq(at(50, 0), {255, 0, 0}, "its own colour, not the tint")
  end)
end)

test("the image's texture turns with the particle's spin", function()
  local ps = still(0, 0, {img = images.quads, start_color_green = 1, start_color_blue = 1,
                          end_color_green = 1, end_color_blue = 1, start_spin = 90, end_spin = 90})
  shown(ps, function()
    runner.advance(1 / 60)
    runner.snapshot()
    -- A quarter turn clockwise: blue comes to the top-left, red to the top-right.
    check_eq(at(-2, 2), {0, 0, 255}, "top-left")
    check_eq(at(1, 2), {255, 0, 0}, "top-right")
    check_eq(at(-2, -1), {255, 255, 255}, "bottom-left")
    check_eq(at(1, -1), {0, 255, 0}, "bottom-right")
  end)
end)

test("particles born inside a physics fixture stay inside its shape", function()
  local world = box2d.World(0, 0, true, 10)
  local body = world:Body({x = 200, y = -100})
  local fixture = body:Polygon({-40, -40, 40, -40, 40, 40, -40, 40})
  local ps = kr.ParticleSystem{img = images.spark, fixture = fixture, max_particles = 2000,
                               emission_rate = 1e6, speed = 0, life = 100}
  shown(ps, function()
    runner.advance(0.01)
    runner.snapshot()
    local lit = 0
    for x = -36, 36, 8 do
      for y = -36, 36, 8 do
        if at(200 + x, -100 + y)[1] == 255 then lit = lit + 1 end
      end
    end
    check(lit >= 90, "most of the square is covered: " .. lit .. " of 100")
    for _, p in ipairs({{200, -100 + 47}, {200, -100 - 47}, {200 + 47, -100}, {200 - 47, -100}}) do
      check_eq(at(p[1], p[2]), {0, 0, 0}, "outside the square at " .. p[1] .. "," .. p[2])
    end
    fixture:Destroy()
    runner.advance(0.01)
    check_eq(ps.finished, false, "the particles live on")
  end)
end)

test("fields, positional arguments and errors as scripts see them", function()
  local ps = kr.ParticleSystem(images.spark, 8, 2.5)
  check_eq(ps.max_particles, 8)
  check_eq(ps.duration, 2.5)
  check_eq(ps.emission_rate, 8, "max_particles / life")
  check_eq(ps.type, "kr.ParticleSystem")
  ps.gravity_y = -3
  check_eq(ps.gravity_y, -3)
  check_error(function() kr.ParticleSystem{img = images.spark} end,
              "max_particles must be set to a positive value")
  check_error(function() kr.ParticleSystem{max_particles = 3} end, "img must be specified")
  check_error(function() kr.ParticleSystem{img = images.spark, max_particles = 20000} end,
              "max_particles must not exceed 16384")
  check_error(function() ps.Advance(images.spark, 1) end,
              "Expecting a value of type kr.ParticleSystem at position 1")
  check_error(function() ps.finished = true end, "Attempt to set readonly field 'finished'")
end)

test("particles draw from the generator that math.random uses", function()
  local ps = kr.ParticleSystem{img = images.spark, max_particles = 1, emission_rate = 1e6}
  math.randomseed(1234)
  local seen = {}
  for i = 1, 21 do seen[i] = math.random() end
  math.randomseed(1234)
  ps:Advance(1e-5)
  check_eq(math.random(), seen[21], "one particle takes twenty draws")
end)
