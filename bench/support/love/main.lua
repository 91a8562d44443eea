-- The loops of bench/support/workloads.lua in LÖVE 11.4, for
-- tools/bench-lua-builds.py: `love bench/support/love <workloads.lua>`
-- prints one line per loop, "<name> <nanoseconds per operation>", and exits.
local kOps = 1000
local kMinSeconds = 0.5

-- Mean time of one operation, over calls of loop(subject, n) repeated until
-- kMinSeconds pass.
local function time_per_op(loop, subject, n)
  for _ = 1, 10 do loop(subject, n) end
  local start, repeats = love.timer.getTime(), 0
  repeat
    loop(subject, n)
    repeats = repeats + 1
  until love.timer.getTime() - start >= kMinSeconds
  return (love.timer.getTime() - start) / (repeats * n) * 1e9
end

function love.load(args)
  local workloads = dofile(args[1])
  local world = love.physics.newWorld(0, 0)
  local body = love.physics.newBody(world, 1, 2, "dynamic")
  local plain = {x = 1}
  local cases = {
    {"empty_loop", plain}, {"table_read", plain}, {"table_write", plain}, {"table_read_write", plain},
    {"getter_read", body}, {"getter_setter_read_write", body},
  }
  for _, case in ipairs(cases) do
    print(case[1], time_per_op(workloads[case[1]], case[2], kOps))
  end
  -- One step of 10,000 particles is one operation.
  print("move_particles", time_per_op(workloads.move_particles, workloads.make_particles(10000), 1))
  io.stdout:flush()
  os.exit(0)
end
