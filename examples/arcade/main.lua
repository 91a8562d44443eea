-- Karvel Breaker, an arcade example: keep the ball in play with the paddle
-- and break every brick. Arrow keys move the paddle, Space serves, Esc or Q
-- quits. The best score is saved between runs.
--
-- Shows: Box2D bodies with contact events (world:Contacts) deciding what the
-- ball hit, particle bursts, one-shot sounds, bitmap-font text, a score
-- line in a vector font (DejaVu Sans, DejaVuSans.ttf; its licence is
-- DejaVuSans-LICENSE.txt) whose labels change in place, and the saved state.
-- Pictures and sounds come from tools/make-arcade-assets.py.

local images = kr.LoadImages({"ball", "spark", {font = "font", glyphs = import("glyphs")}}, "nearest", "nearest")
images.font.space = 0.8  -- the gap a space leaves, in glyph widths
local sounds = kr.LoadSamples({"bounce", "paddle", "brick", "lose", "start"})

kr.RestoreState()
kr.state.best = kr.state.best or 0

local function play(name, gain)
  if sounds[name] then sounds[name]:Play(1, gain or 1) end
end

-- --- sizes, in world units (pixels) ---

local HALF_W, HALF_H, WALL = 480, 320, 16
local PADDLE_Y, PADDLE_HALF_W, PADDLE_HALF_H, PADDLE_SPEED = -270, 60, 8, 620
local BALL_RADIUS, BALL_SPEED = 8, 520
local BRICK_COLS, BRICK_ROWS, BRICK_W, BRICK_H, BRICK_GAP = 10, 5, 80, 24, 6
local BRICK_TOP = 210
local ROW_COLOURS = {{1, 0.3, 0.3}, {1, 0.6, 0.2}, {1, 0.9, 0.3}, {0.4, 0.9, 0.4}, {0.3, 0.6, 1}}
local LIVES = 3

local scene = kr.Layer()
scene:Insert(kr.Tint(kr.Rect(-HALF_W, -HALF_H, HALF_W, HALF_H), 0.05, 0.05, 0.12, 1))

-- One physics unit is 100 world units: Box2D sees a ball 16 cm wide.
local world = box2d.World(0, 0, true, 100)

local function rect_node(hw, hh, r, g, b)
  return kr.Tint(kr.Rect(-hw, -hh, hw, hh), r, g, b, 1)
end

-- A body with one box fixture, drawn as a rectangle; returns both.
local function box_body(options, hw, hh, colour, attributes)
  local body = world:Body(options)
  local fixture = body:Polygon({-hw, -hh, hw, -hh, hw, hh, -hw, hh}, attributes or {friction = 0})
  body.child = rect_node(hw, hh, colour[1], colour[2], colour[3])
  scene:Insert(body)
  return body, fixture
end

local grey = {0.45, 0.45, 0.55}
local walls = {}
for _, w in ipairs({{-HALF_W + WALL / 2, 0, WALL / 2, HALF_H}, {HALF_W - WALL / 2, 0, WALL / 2, HALF_H},
                    {0, HALF_H - WALL / 2, HALF_W, WALL / 2}}) do
  local _, fixture = box_body({type = "static", x = w[1], y = w[2]}, w[3], w[4], grey)
  walls[fixture] = true
end

local paddle, paddle_fixture = box_body({type = "kinematic", y = PADDLE_Y}, PADDLE_HALF_W, PADDLE_HALF_H,
                                        {0.9, 0.9, 1})

local ball = world:Body({bullet = true, fixed_rotation = true})
local ball_fixture = ball:Circle(BALL_RADIUS, 0, 0, {restitution = 1, friction = 0, density = 1})
ball.child = images.ball
scene:Insert(ball)

-- --- text ---

local function text(str, size, r, g, b)
  return kr.Tint(kr.Scale(kr.Text(str, images.font, "center"), size, size, 1), r, g, b, 1)
end

-- A text node at a fixed place whose words can change.
local function label(x, y)
  local node = kr.Translate(nil, x, y)
  scene:Insert(node)
  return function(str, size, r, g, b) node.child = str and text(str, size, r or 1, g or 1, b or 1) or nil end
end

-- The score line: three labels in a vector font, made once; SetText lays
-- one out again only when its text changes.
local hud_font = kr.LoadFont("DejaVuSans.ttf", 22)
local function hud_label(x, r, g, b)
  local hud_text = kr.Text("", hud_font, "center")
  scene:Insert(kr.Translate(kr.Tint(hud_text, r, g, b, 1), x, 296))
  return hud_text
end
local score_label, lives_label, best_label = hud_label(-330, 1, 1, 1), hud_label(0, 1, 1, 1), hud_label(330, 1, 0.9, 0.4)
local show_title, show_message, show_hint = label(0, -10), label(0, -80), label(0, -140)

-- --- game state ---

local state = "title"  -- "title", "serve", "play", "over" or "won"
local score, lives = 0, LIVES
local bricks = {}      -- fixture -> {fixture, body, points, colour}, the bricks still standing
local wall = {}        -- every brick of the wall, in the order it was built
local brick_count = 0
local bursts = {}
local held = {left = false, right = false}

local function update_hud()
  score_label:SetText("Score " .. score)
  lives_label:SetText("Lives " .. lives)
  best_label:SetText("Best " .. kr.state.best)
end

local function build_bricks()
  -- In a fixed order: pairs() walks fixtures in an order that changes from
  -- run to run, and the order bodies leave the world can decide which of two
  -- bricks the ball hits at once breaks first, so a replay could part.
  for _, brick in ipairs(wall) do
    if bricks[brick.fixture] then
      scene:Remove(brick.body)
      brick.body:Destroy()
    end
  end
  bricks, wall, brick_count = {}, {}, 0
  local left = -(BRICK_COLS * (BRICK_W + BRICK_GAP) - BRICK_GAP) / 2 + BRICK_W / 2
  for row = 1, BRICK_ROWS do
    for col = 1, BRICK_COLS do
      local x = left + (col - 1) * (BRICK_W + BRICK_GAP)
      local y = BRICK_TOP - (row - 1) * (BRICK_H + BRICK_GAP)
      local colour = ROW_COLOURS[row]
      local body, fixture = box_body({type = "static", x = x, y = y}, BRICK_W / 2, BRICK_H / 2, colour)
      local brick = {fixture = fixture, body = body, points = (BRICK_ROWS + 1 - row) * 10, colour = colour}
      bricks[fixture] = brick
      wall[#wall + 1] = brick
      brick_count = brick_count + 1
    end
  end
end

local function burst(x, y, colour)
  local sparks = kr.ParticleSystem{
    img = images.spark, max_particles = 48, duration = 0.12, emission_rate = 400,
    life = 0.5, life_variance = 0.2, speed = 170, speed_variance = 90, angle_variance = 180,
    source_position_variance_x = BRICK_W / 2, source_position_variance_y = BRICK_H / 2,
    damping = 1.5, start_size = 1, end_size = 0.4,
    start_color_red = (1 + colour[1]) / 2, start_color_green = (1 + colour[2]) / 2,
    start_color_blue = (1 + colour[3]) / 2,
    end_color_red = colour[1], end_color_green = colour[2], end_color_blue = colour[3], end_color_alpha = 0,
  }
  local node = kr.Translate(sparks, x, y)
  scene:Insert(node)
  bursts[#bursts + 1] = {node = node, sparks = sparks}
end

local function set_best()
  if score > kr.state.best then kr.state.best = score end
end

local function serve()
  state = "serve"
  ball.vx, ball.vy = 0, 0
  show_title(nil)
  show_message(nil)
  show_hint("SPACE: SERVE", 2, 0.7, 0.7, 0.8)
end

local function new_game()
  score, lives = 0, LIVES
  build_bricks()
  update_hud()
  play("start")
  log("new game")
  serve()
end

local function finish(won)
  state = won and "won" or "over"
  set_best()
  kr.SaveState()
  update_hud()
  show_title(won and "YOU WIN!" or "GAME OVER", 8, won and 0.5 or 1, won and 1 or 0.4, 0.4)
  show_message("SCORE " .. score .. "   BEST " .. kr.state.best, 3)
  show_hint("SPACE: PLAY AGAIN", 2, 0.7, 0.7, 0.8)
  log((won and "won" or "game over") .. " with score " .. score .. ", best " .. kr.state.best)
end

local function launch()
  state = "play"
  show_hint(nil)
  -- Up and a little to the right, so the first hit is always the same.
  ball.vx, ball.vy = BALL_SPEED * 0.5, BALL_SPEED * 0.866
  log("serve")
end

local function title()
  show_title("KARVEL BREAKER", 8, 0.5, 0.8, 1)
  show_message("BREAK EVERY BRICK!", 3)
  show_hint("ARROWS: MOVE   SPACE: PLAY", 2, 0.7, 0.7, 0.8)
  update_hud()
end

-- --- what the ball hit ---

local function hit_paddle()
  -- Where it lands on the paddle steers it: the ends send it off at 60 degrees.
  local offset = math.max(-1, math.min(1, (ball.x - paddle.x) / PADDLE_HALF_W))
  local angle = math.rad(offset * 60)
  ball.vx, ball.vy = BALL_SPEED * math.sin(angle), BALL_SPEED * math.cos(angle)
  play("paddle")
end

local function hit_brick(fixture)
  local brick = bricks[fixture]
  bricks[fixture] = nil
  brick_count = brick_count - 1
  local x, y = brick.body.x, brick.body.y
  scene:Remove(brick.body)
  brick.body:Destroy()
  burst(x, y, brick.colour)
  score = score + brick.points
  set_best()
  update_hud()
  play("brick")
  log(string.format("brick at %d %d broken, score %d", x, y, score))
  if brick_count == 0 then finish(true) end
end

local function handle_contacts()
  for _, contact in ipairs(world:Contacts()) do
    if contact.phase == "begin" then
      local other = contact.a == ball_fixture and contact.b or contact.a
      if other == paddle_fixture then
        hit_paddle()
      elseif bricks[other] then
        hit_brick(other)
      elseif walls[other] then
        play("bounce", 0.6)
      end
    end
  end
end

-- --- each step ---

local function move_paddle()
  local direction = (held.right and 1 or 0) - (held.left and 1 or 0)
  local limit = HALF_W - WALL - PADDLE_HALF_W
  if (direction > 0 and paddle.x >= limit) or (direction < 0 and paddle.x <= -limit) then direction = 0 end
  paddle.vx = direction * PADDLE_SPEED
end

-- Box2D keeps the ball's speed only roughly; the game keeps it exact, and
-- never lets it run flat, where it would bounce between the walls for ever.
local function keep_ball_speed()
  local vx, vy = ball.vx, ball.vy
  if math.abs(vy) < BALL_SPEED * 0.25 then vy = (vy < 0 and -1 or 1) * BALL_SPEED * 0.25 end
  local speed = math.sqrt(vx * vx + vy * vy)
  ball.vx, ball.vy = vx / speed * BALL_SPEED, vy / speed * BALL_SPEED
end

local function step(dt)
  move_paddle()
  if state ~= "play" then
    ball.x, ball.y = paddle.x, PADDLE_Y + PADDLE_HALF_H + BALL_RADIUS + 1
  end
  world:Step(dt)
  local limit = HALF_W - WALL - PADDLE_HALF_W
  if math.abs(paddle.x) > limit then paddle.x = math.max(-limit, math.min(limit, paddle.x)) end
  if state == "play" then
    handle_contacts()
    if state == "play" then keep_ball_speed() end
    if ball.y < -HALF_H - 40 then
      lives = lives - 1
      play("lose")
      log("ball lost, " .. lives .. " left")
      update_hud()
      if lives == 0 then finish(false) else serve() end
    end
  else
    world:Contacts()
  end
  for i = #bursts, 1, -1 do
    if bursts[i].sparks.finished then
      scene:Remove(bursts[i].node)
      table.remove(bursts, i)
    end
  end
end

scene:Action(step)

scene:KeyDown(function(event)
  local key = event.key
  if key == "left" or key == "right" then
    held[key] = true
  elseif key == "space" then
    if state == "title" or state == "over" or state == "won" then
      new_game()
    elseif state == "serve" then
      launch()
    end
  elseif key == "esc" or key == "Q" then
    set_best()
    log("bye")
    kr.Quit()
  end
end)

scene:KeyUp(function(event)
  if event.key == "left" or event.key == "right" then held[event.key] = false end
end)

build_bricks()
title()
kr.root.child = scene
log("title, best " .. kr.state.best)
