-- Crystal Garden, a rendering showcase: five crystals stand in a misty
-- garden; turn the garden with the arrow keys and light the crystal in front
-- with Space. Light all five and the garden glows. R starts again, Esc or Q
-- quits.
--
-- Shows: an OBJ model (crystal.obj) shaded by a light and a material per
-- crystal, fog that dims the far side, perspective with depth test and back
-- faces culled, and a render target: the title is drawn into a texture whose
-- mesh is bent into a waving banner every step. The art comes from
-- tools/make-showcase-assets.py.

local images = kr.LoadImages({{font = "font", glyphs = import("glyphs")}}, "nearest", "nearest")
images.font.space = 0.8
local models = kr.LoadModels({"crystal"})

local COUNT = 5
local STEP = 360 / COUNT
local RADIUS = 0.85

local DARK = {diffuse_red = 0.25, diffuse_green = 0.3, diffuse_blue = 0.45, ambient_red = 0.1,
              ambient_green = 0.1, ambient_blue = 0.2, emission_red = 0, emission_green = 0, emission_blue = 0}
local LIT = {diffuse_red = 1, diffuse_green = 0.85, diffuse_blue = 0.4, ambient_red = 0.4,
             ambient_green = 0.3, ambient_blue = 0.1, emission_red = 0.55, emission_green = 0.4, emission_blue = 0.1}

local function paint(material, colours)
  for field, value in pairs(colours) do material[field] = value end
end

-- --- text ---

local function text(str, size, r, g, b)
  return kr.Tint(kr.Scale(kr.Text(str, images.font, "center"), size), r, g, b, 1)
end

-- A text node at a fixed place whose words can change.
local function label(x, y)
  local node = kr.Translate(nil, x, y)
  return node, function(str, size, r, g, b) node.child = str and text(str, size, r, g, b) or nil end
end

-- --- the garden: lit crystals on a floor, in fog and perspective ---

local ring = kr.Layer()
ring:Insert(kr.Material(kr.Rect(-2.6, -1.4, 2.6, 2.6), {diffuse_red = 0.12, diffuse_green = 0.22,
                                                         diffuse_blue = 0.3}))
local crystals = {}
for i = 1, COUNT do
  local angle = (i - 1) * STEP - 90  -- crystal 1 starts in front
  local material = kr.Material(kr.Scale(models.crystal, 0.55), DARK)
  local stand = kr.Translate(material, RADIUS * cos(angle), RADIUS * sin(angle), 0)
  ring:Insert(stand)
  crystals[i] = {material = material, stand = stand, lit = false}
end

local spin = kr.Rotate(ring, 0)
local garden = kr.Translate(kr.Pitch(spin, -62), 0, -0.2)
local light = kr.Light(kr.CullFace(garden, "back"), {fixed = true, x = -0.4, y = 0.7, z = 1,
                                                     ambient_red = 0.3, ambient_green = 0.3, ambient_blue = 0.35})
local scene3d = kr.Perspective(kr.Fog(kr.DepthTest(kr.Lighting(light, true), true), 2.3, 4.4, 0.02, 0.03, 0.1),
                               1, 3, 10)

-- --- the banner: the title drawn into a render target, shown on a waving mesh ---

local BANNER_W, BANNER_H = 1.8, 0.16
local TITLE_BLUE = {0.5, 0.8, 1}
local title_tint = kr.Tint(kr.Scale(kr.Text("CRYSTAL GARDEN", images.font, "center"), 5))  -- coloured by start()
local banner = kr.RenderTarget{child = title_tint, pwidth = 576, pheight = 52,
                               vp_x1 = -BANNER_W / 2, vp_y1 = -BANNER_H / 2, vp_x2 = BANNER_W / 2, vp_y2 = BANNER_H / 2,
                               wld_x1 = -BANNER_W / 2, wld_y1 = -BANNER_H / 2, wld_x2 = BANNER_W / 2, wld_y2 = BANNER_H / 2}
banner:Activate()
local ROWS, COLUMNS = 1, 24
local flag = banner:Mesh():Grid(ROWS, COLUMNS)

local function wave(t)
  local xys = {}
  for j = 0, ROWS do
    for k = 0, COLUMNS do
      local x = -BANNER_W / 2 + BANNER_W * k / COLUMNS
      local y = -BANNER_H / 2 + BANNER_H * j / ROWS
      xys[#xys + 1] = x
      xys[#xys + 1] = y + 0.03 * sin(360 * k / COLUMNS * 1.5 - 240 * t)
    end
  end
  flag:SetXYs(xys)
end

-- --- the state of play ---

local score_node, show_score = label(0, -0.82)
local hint_node, show_hint = label(0, -0.93)
local message_node, show_message = label(0, 0.62)
local hud = kr.Layer(score_node, hint_node, message_node)

-- A layer draws its first child in front.
kr.root.child = kr.Layer(hud, kr.Translate(flag, 0, 0.84), scene3d)

local turn, lit_count, finished, clock = 0, 0, false, 0

local function front_index()
  return (-turn) % COUNT + 1
end

local function show_state()
  show_score("LIT " .. lit_count .. " OF " .. COUNT, 3, 1, 0.9, 0.5)
  if finished then
    show_message("THE GARDEN GLOWS!", 4, 1, 0.85, 0.3)
    show_hint("R: AGAIN   ESC: QUIT", 2.5, 0.7, 0.8, 1)
  else
    show_message(nil)
    show_hint("LEFT RIGHT: TURN   SPACE: LIGHT", 2.5, 0.7, 0.8, 1)
  end
end

-- The crystal in front stands a little taller.
local function raise_front()
  for i, crystal in ipairs(crystals) do
    crystal.stand:Tween{z = i == front_index() and 0.12 or 0, time = 0.25, easing = "out"}
  end
end

local function start()
  for _, crystal in ipairs(crystals) do
    crystal.lit = false
    paint(crystal.material, DARK)
  end
  lit_count, finished = 0, false
  title_tint.red, title_tint.green, title_tint.blue = unpack(TITLE_BLUE)
  raise_front()
  show_state()
end

local function turn_by(delta)
  turn = turn + delta
  spin:Tween{angle = turn * STEP, time = 0.3, easing = "out"}
  raise_front()
end

local function light_front()
  local crystal = crystals[front_index()]
  if crystal.lit then return end
  crystal.lit = true
  paint(crystal.material, LIT)
  lit_count = lit_count + 1
  finished = lit_count == COUNT
  show_state()
  log("lit crystal " .. front_index() .. ", " .. lit_count .. " of " .. COUNT)
  if finished then log("the garden glows") end
end

kr.AddKeyDownHandler(kr.root, function(event)
  local key = event.key
  if key == "esc" or key == "Q" then
    kr.Quit()
  elseif key == "R" then
    start()
  elseif finished then
    return
  elseif key == "left" then
    turn_by(-1)
  elseif key == "right" then
    turn_by(1)
  elseif key == "space" then
    light_front()
  end
end)

local stock_advance = kr.Advance
function kr.Advance(dt)
  clock = clock + dt
  wave(clock)
  -- Once every crystal is lit the title pulses in gold.
  if finished then title_tint.red, title_tint.green, title_tint.blue = 1, 0.75 + 0.25 * sin(clock * 200), 0.3 end
  stock_advance(dt)
end

start()
wave(0)
log("showcase ready")
