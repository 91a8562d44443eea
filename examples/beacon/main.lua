-- Beacon: steer the beacon with the arrow keys; hold space to charge its
-- beam and let go to fire it. Everything is drawn with shapes; a shader
-- makes the beacon pulse and flash, and the whole picture goes through a
-- scanline pass. The hum follows the beacon from left to right, the charge
-- sound stops when space is let go, and up and down set the volume.

local sounds = kr.LoadSamples({"hum", "charge", "zap"})
math.randomseed(3)

-- --- the scene: stars, rings, the beacon and its beam ---

local scene = kr.Layer()
scene:Insert(kr.Tint(kr.Rect(-480, -320, 480, 320), 0.05, 0.07, 0.16, 1))
local stars = {}
for i = 1, 300 do
  stars[#stars + 1] = math.random() * 960 - 480
  stars[#stars + 1] = math.random() * 640 - 320
end
scene:Insert(kr.Tint(kr.Shape("points", stars, 2), 0.7, 0.8, 1, 0.8))
for r = 100, 300, 100 do
  scene:Insert(kr.Tint(kr.Shape("circle_outline", 0, 0, r, 1.5), 0.3, 0.5, 0.9, 0.5))
end

local beams = kr.Layer()  -- rebuilt at every shot
scene:Insert(beams)

-- The beacon: a concave star, drawn through a shader that pulses it and
-- flashes it white when it fires.
local points = {}
for k = 0, 9 do
  local r, a = k % 2 == 0 and 36 or 14, math.rad(90 + 36 * k)
  points[#points + 1], points[#points + 2] = r * math.cos(a), r * math.sin(a)
end
local pulse = kr.Shader[[
uniform float time;
uniform float flash;
void main() {
  vec4 c = kr_pixel();
  vec3 lit = c.rgb * (0.8 + 0.2 * sin(time * 5.0));
  gl_FragColor = vec4(mix(lit, vec3(1.0), flash), c.a);
}
]]
local star = kr.Tint(kr.Layer(kr.Shape("polygon", points), kr.Shape("polygon_outline", points, 3)), 1, 0.75, 0.2, 1)
local beacon = kr.Translate(star:Shader(pulse), 0, -200)
scene:Insert(beacon)
local meter = kr.Layer()  -- the charge, as an arc round the beacon
beacon.child = kr.Layer(beacon.child, meter)

-- --- the full-screen pass: scanlines over the whole picture ---

local screen = kr.RenderTarget(scene, 960, 640, -480, -320, 480, 320, -480, -320, 480, 320)
local scanlines = kr.Shader[[
uniform vec2 corner;  // where the picture ends in the target's texture
void main() {
  vec4 c = kr_pixel();
  float row = floor(kr_texcoord.y / corner.y * 640.0);
  gl_FragColor = vec4(c.rgb * (mod(row, 3.0) < 1.0 ? 0.7 : 1.0), c.a);
}
]]
scanlines:Set("corner", screen.tex_right / 8192, screen.tex_top / 8192)
kr.root.child = screen:Shader(scanlines)

-- --- sound ---

local hum = kr.Track{gain = 0.5, loop = true}
hum:Queue(sounds.hum)
kr.root.child = kr.Layer(kr.root.child, hum)
hum:Play()
local charging = nil  -- the charge sound while space is held
local volume = 1

-- --- play ---

local move, charge, flash, time = 0, 0, 0, 0

local function fire()
  beams:Clear()
  local x, y, path = beacon.x, beacon.y + 40, {}
  for i = 0, 12 do
    path[#path + 1] = x + (i % 2 == 0 and 0 or (math.random() * 30 - 15))
    path[#path + 1] = y + i * (320 - y) / 12
  end
  local bolt = kr.Tint(kr.Shape("polyline", path, 2 + 10 * charge, "bevel"), 0.6, 0.9, 1, 1)
  beams:Insert(bolt)
  bolt:Tween{alpha = 0, time = 0.4}
  sounds.zap:Play(1, 0.4 + 0.6 * charge, x / 480)
  flash = 1
  log(string.format("fired, charge %.2f", charge))
  charge = 0
end

kr.root:KeyDown(function(event)
  if event.key == "left" then move = -1 end
  if event.key == "right" then move = 1 end
  if event.key == "space" and not charging then charging = sounds.charge:Play(1, 0.6, beacon.x / 480) end
  if event.key == "up" or event.key == "down" then
    volume = math.max(0, math.min(1, volume + (event.key == "up" and 0.1 or -0.1)))
    kr.SetMasterVolume(volume)
    log(string.format("volume %.1f", kr.GetMasterVolume()))
  end
  if event.key == "esc" then kr.Quit() end
end)
kr.root:KeyUp(function(event)
  if event.key == "left" or event.key == "right" then move = 0 end
  if event.key == "space" and charging then
    charging:Stop()
    charging = nil
    fire()
  end
end)

function kr.Advance(dt)
  kr.ExecuteActions(dt)
  time = time + dt
  beacon.x = math.max(-440, math.min(440, beacon.x + move * 300 * dt))
  hum.pan = beacon.x / 480
  if charging then
    charge = math.min(1, charge + dt)
    charging.pan = beacon.x / 480
  end
  meter:Clear()
  if charge > 0 then meter:Insert(kr.Tint(kr.Shape("arc", 0, 0, 50, 90, 90 - 360 * charge, 4), 0.5, 1, 0.7, 1)) end
  flash = math.max(0, flash - 3 * dt)
  pulse:Set("time", time)
  pulse:Set("flash", flash)
end

log("beacon ready")
