-- Script loops timed on both Lua builds of karvel and in LÖVE, from this one
-- text, so every figure compares the same code. Each loop takes what it
-- works on and a count n, and returns a value so that no JIT drops the work.
local workloads = {}

function workloads.empty_loop(_, n)
  local s = 0
  for i = 1, n do s = i end
  return s
end

function workloads.table_read(t, n)
  local s = 0
  for _ = 1, n do s = s + t.x end
  return s
end

function workloads.table_write(t, n)
  for i = 1, n do t.x = i end
  return t.x
end

function workloads.table_read_write(t, n)
  for _ = 1, n do t.x = t.x + 1 end
  return t.x
end

-- Engine objects: fields read and written like table fields.
workloads.field_read = workloads.table_read
workloads.field_write = workloads.table_write
workloads.field_read_write = workloads.table_read_write

-- LÖVE's bodies: the same through getter and setter methods.
function workloads.getter_read(o, n)
  local s = 0
  for _ = 1, n do s = s + o:getX() end
  return s
end

function workloads.getter_setter_read_write(o, n)
  for _ = 1, n do o:setX(o:getX() + 1) end
  return o:getX()
end

function workloads.method_call(o, n)
  for _ = 1, n do o:Touch() end
  return o
end

function workloads.construct(class, n)
  local v
  for i = 1, n do v = class(i, 2, 3) end
  return v
end

-- A game's particle script: n particles under gravity, bouncing on the
-- floor and reborn when their life runs out.
function workloads.make_particles(n)
  local particles = {}
  for i = 1, n do
    particles[i] = {x = i % 100, y = 1 + i % 37, vx = i % 7 - 3, vy = i % 5 - 2, life = 1 + i % 3}
  end
  return particles
end

function workloads.move_particles(particles, steps)
  local dt = 1 / 60
  for _ = 1, steps do
    for i = 1, #particles do
      local p = particles[i]
      p.vy = p.vy - 9.8 * dt
      p.x = p.x + p.vx * dt
      p.y = p.y + p.vy * dt
      if p.y < 0 then
        p.y = -p.y
        p.vy = -p.vy * 0.8
      end
      p.life = p.life - dt
      if p.life <= 0 then p.life = p.life + 3 end
    end
  end
  return particles[1].x
end

return workloads
