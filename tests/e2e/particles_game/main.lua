-- A red stream of particles flowing right along y = 100 at 100 units a
-- second from x = -400, and a green cloud emitted at once around (0, -100).
-- P pauses the stream, R resumes it, Q quits.

-- Nearest filtering keeps the 8 x 8 squares crisp to their edges.
local spark = kr.LoadImages({"spark"}, "nearest", "nearest").spark

local stream = kr.ParticleSystem{
  img = spark, max_particles = 2000, emission_rate = 120, life = 100, speed = 100,
  source_position_x = -400, source_position_y = 100,
  start_color_green = 0, start_color_blue = 0, end_color_green = 0, end_color_blue = 0,
}
local cloud = kr.ParticleSystem{
  img = spark, max_particles = 400, emission_rate = 1e5, duration = 0.001, life = 1000, speed = 0,
  source_position_y = -100, source_position_variance_x = 60, source_position_variance_y = 60,
  start_color_red = 0, start_color_blue = 0, end_color_red = 0, end_color_blue = 0,
}
kr.root.child = kr.Layer(stream, cloud)

kr.AddKeyDownHandler(kr.root, function(e)
  if e.key == "P" then
    stream:Pause()
    log("paused")
  elseif e.key == "R" then
    stream:Resume()
    log("resumed")
  elseif e.key == "Q" then
    log("bye")
    kr.Quit()
  end
end)

log("particles ready")
