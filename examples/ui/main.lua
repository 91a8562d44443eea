-- Karvel Memory, a UI example: turn the cards two at a time and find every
-- pair in as few moves as you can. Click the buttons or the cards; Esc
-- quits. The best result is saved between runs.
--
-- Shows: push buttons (kr.Button) with press and hover feedback, screens
-- that slide in with tweens, cards turned by chained tweens, bitmap-font
-- text, timers that turn a wrong pair back, animators (kr.Animator with
-- kr.Wait) that play the title and result intros, and the saved state.
-- The pictures and sounds come from tools/make-ui-assets.py.

local SYMBOLS = {"circle", "square", "triangle", "diamond", "star", "cross"}
local names = {"card", "pattern", "button"}
for _, symbol in ipairs(SYMBOLS) do names[#names + 1] = symbol end
local images = kr.LoadImages(names)
-- The font is magnified pixel art: crisp, not smoothed.
local font = kr.LoadImages({{font = "font", glyphs = import("glyphs")}}, "nearest", "nearest").font
font.space = 0.8  -- the gap a space leaves, in glyph widths
local sounds = kr.LoadSamples({"click", "turn", "pair", "miss", "win"})

-- A sound that failed to load is missing: the game plays on without it.
local function play(name)
  if sounds[name] then sounds[name]:Play() end
end

kr.RestoreState()

-- --- look and sizes, in world units (pixels) ---

local BACKGROUND = {0.08, 0.09, 0.16}
local TITLE_COLOUR = {0.55, 0.8, 1}
local GOLD = {1, 0.85, 0.3}
local SOFT = {0.75, 0.75, 0.85}
local CARD_FACE = {0.96, 0.94, 0.88}
local CARD_BACK, BACK_PATTERN = {0.25, 0.35, 0.75}, {0.45, 0.6, 1}
local MATCHED_FACE = {0.75, 0.95, 0.75}
local SYMBOL_COLOURS = {
  circle = {0.9, 0.25, 0.25}, square = {0.2, 0.45, 0.9}, triangle = {0.2, 0.7, 0.3},
  diamond = {1, 0.55, 0.1}, star = {0.9, 0.75, 0.05}, cross = {0.6, 0.3, 0.85},
}
local GREEN, BLUE, GREY = {0.2, 0.65, 0.4}, {0.25, 0.45, 0.85}, {0.45, 0.45, 0.55}

local COLUMNS, ROWS = 4, 3
local CARD_W, CARD_H, CARD_GAP, GRID_Y = 100, 130, 20, -20
local CARD_BOX = {left = -CARD_W / 2, bottom = -CARD_H / 2, right = CARD_W / 2, top = CARD_H / 2}
local FLIP_TIME = 0.12      -- each half of a turn, seconds
local WRONG_PAIR_TIME = 0.8 -- how long a wrong pair stays face up
local SLIDE = 960           -- a new screen slides in from this far right

local function tint(node, colour, alpha)
  return kr.Tint(node, colour[1], colour[2], colour[3], alpha or 1)
end

-- --- text ---

local function text(str, size, colour)
  return tint(kr.Scale(kr.Text(str, font, "center"), size), colour)
end

-- A text node at a fixed place whose words can change.
local function label(layer, x, y, size, colour)
  local node = kr.Translate(nil, x, y)
  layer:Insert(node)
  return function(str) node.child = text(str, size, colour) end
end

local function clock(seconds)
  return string.format("%d:%02d", math.floor(seconds / 60), math.floor(seconds) % 60)
end

-- --- buttons ---

-- A button with a label, centred at (x, y) in layer: it shrinks while held,
-- brightens while the pointer is over it and calls on_click on release.
local function button(layer, str, x, y, colour, on_click, size)
  size = size or 1
  local face = tint(images.button, colour)
  local press = kr.Scale(kr.Layer(text(str, 3, {1, 1, 1}), face), size)
  local w, h = images.button.width * size / 2, images.button.height * size / 2
  local box = {left = -w, bottom = -h, right = w, top = h}
  local pushed = kr.Button(press, box, function()
    kr.Tween(press, {scale = 0.92 * size, time = 0.06})
  end, function()
    kr.Tween(press, {scale = size, time = 0.2, easing = "backout"})
    log("button " .. str)
    play("click")
    on_click()
  end)
  local function glow(factor)
    return function()
      kr.Tween(face, {red = colour[1] * factor, green = colour[2] * factor, blue = colour[3] * factor, time = 0.1})
      return false
    end
  end
  pushed:PointerEnter(glow(1.3), -w, -h, w, h)
  pushed:PointerExit(glow(1), -w, -h, w, h)
  layer:Insert(kr.Translate(pushed, x, y))
end

-- --- screens ---

local stage = kr.Layer()
stage:Insert(tint(kr.Rect(-480, -320, 480, 320), BACKGROUND))
local screen = kr.Translate(nil, 0, 0)
stage:Insert(screen)

local function show(layer)
  screen.child = layer
  screen.x = SLIDE
  kr.Tween(screen, {x = 0, time = 0.35, easing = "out"})
end

local rng = kr.Random(os.time())
local show_title, new_game

local function best_text()
  local best = kr.state.best
  if not best then return "NO BEST YET" end
  return "BEST " .. best.moves .. " MOVES IN " .. clock(best.seconds)
end

-- Fewer moves is better; between equal moves, less time.
local function is_better(moves, seconds)
  local best = kr.state.best
  return not best or moves < best.moves or (moves == best.moves and seconds < best.seconds)
end

-- --- cards ---

local function card_face(symbol)
  local base = tint(images.card, CARD_FACE)
  return kr.Layer(tint(images[symbol], SYMBOL_COLOURS[symbol]), base), base
end

local function card_back()
  return kr.Layer(tint(images.pattern, BACK_PATTERN), tint(images.card, CARD_BACK))
end

-- Turns a card over: the first half of the turn narrows it to nothing, the
-- second widens it again showing the other side.
local function turn(card, face_up)
  card.face_up = face_up
  play("turn")
  kr.Tween(card.flip, {scale_x = 0, time = FLIP_TIME, easing = "in", action = function()
    card.flip.child = face_up and card.face or card.back
    kr.Tween(card.flip, {scale_x = 1, time = FLIP_TIME, easing = "out"})
  end})
end

local function celebrate(card)
  kr.Tween(card.base, {red = MATCHED_FACE[1], green = MATCHED_FACE[2], blue = MATCHED_FACE[3], time = 0.3})
  kr.Tween(card.flip, {scale = 1.15, time = 0.12, easing = "out", action = function()
    kr.Tween(card.flip, {scale = 1, time = 0.4, easing = "bounce"})
  end})
end

local function shuffled_symbols()
  local deck = {}
  for _, symbol in ipairs(SYMBOLS) do
    deck[#deck + 1] = symbol
    deck[#deck + 1] = symbol
  end
  for i = #deck, 2, -1 do
    local j = rng:Int(i) + 1
    deck[i], deck[j] = deck[j], deck[i]
  end
  return deck
end

-- --- the result panel ---

local function result_panel(layer, moves, seconds, new_best)
  local overlay = kr.Layer()
  -- The dimmed game behind the panel takes no clicks.
  overlay:Insert(kr.Tint(kr.Rect(-480, -320, 480, 320), 0, 0, 0, 0.55):PointerDown(function() return true end))
  local panel = kr.Layer()
  local drop = kr.Translate(panel, 0, 640)
  overlay:Insert(drop)
  panel:Insert(tint(kr.Rect(-264, -224, 264, 224), TITLE_COLOUR))
  panel:Insert(tint(kr.Rect(-260, -220, 260, 220), {0.12, 0.14, 0.26}))
  panel:Insert(kr.Translate(text("YOU WIN!", 7, GOLD), 0, 150))
  panel:Insert(kr.Translate(text(moves .. " MOVES IN " .. clock(seconds), 3, {1, 1, 1}), 0, 80))
  local verdict = kr.Scale(text(new_best and "NEW BEST!" or best_text(), 3, new_best and GOLD or SOFT), 0)
  panel:Insert(kr.Translate(verdict, 0, 30))
  button(panel, "PLAY AGAIN", 0, -70, GREEN, function() new_game() end)
  button(panel, "MENU", 0, -160, BLUE, function() show_title() end)
  layer:Insert(overlay)
  return kr.Animator(function(tweens)
    kr.AddTweens(tweens, drop, {y = 0, time = 0.5, easing = "backout"})
    kr.Wait(0.5)
    kr.AddTweens(tweens, verdict, {scale = 1, time = 0.6, easing = "elastic"})
    kr.Wait(0.6)
    log("result shown")
  end)
end

-- --- a game ---

new_game = function()
  local layer = kr.Layer()
  local timers = {}
  local cards, first, waiting = {}, nil, false
  local moves, pairs_found, seconds, playing = 0, 0, 0, true
  local result = nil

  local show_moves = label(layer, -330, 290, 3, {1, 1, 1})
  local show_pairs = label(layer, 0, 290, 3, TITLE_COLOUR)
  local show_time = label(layer, 330, 290, 3, {1, 1, 1})
  local function update_hud()
    show_moves("MOVES " .. moves)
    show_pairs("PAIRS " .. pairs_found .. " OF " .. #SYMBOLS)
    show_time("TIME " .. clock(seconds))
  end
  button(layer, "MENU", 0, -290, GREY, function() show_title() end, 0.55)

  local function win()
    playing = false
    local new_best = is_better(moves, seconds)
    if new_best then kr.state.best = {moves = moves, seconds = math.floor(seconds)} end
    kr.SaveState()
    play("win")
    log("won in " .. moves .. " moves, " .. best_text())
    result = result_panel(layer, moves, math.floor(seconds), new_best)
  end

  local function pick(card)
    if not playing or waiting or card.face_up then return end
    turn(card, true)
    log("card " .. card.index .. " is a " .. card.symbol)
    if not first then
      first = card
      return
    end
    local a, b = first, card
    first = nil
    moves = moves + 1
    if a.symbol == b.symbol then
      pairs_found = pairs_found + 1
      log("pair of " .. a.symbol .. ", " .. pairs_found .. " of " .. #SYMBOLS)
      kr.Timer(2 * FLIP_TIME, function()
        play("pair")
        celebrate(a)
        celebrate(b)
      end, timers)
      if pairs_found == #SYMBOLS then kr.Timer(0.9, win, timers) end
    else
      waiting = true
      log("no pair")
      kr.Timer(2 * FLIP_TIME, function() play("miss") end, timers)
      kr.Timer(WRONG_PAIR_TIME, function()
        turn(a, false)
        turn(b, false)
        waiting = false
        log("turned back")
      end, timers)
    end
    update_hud()
  end

  local deck = shuffled_symbols()
  local left = -(COLUMNS - 1) * (CARD_W + CARD_GAP) / 2
  local top = GRID_Y + (ROWS - 1) * (CARD_H + CARD_GAP) / 2
  for i, symbol in ipairs(deck) do
    local column, row = (i - 1) % COLUMNS, math.floor((i - 1) / COLUMNS)
    local face, base = card_face(symbol)
    local card = {index = i, symbol = symbol, face = face, base = base, back = card_back(), face_up = false}
    card.flip = kr.Scale(card.back, 1, 1)
    layer:Insert(kr.Translate(kr.Button(card.flip, CARD_BOX, nil, function() pick(card) end),
                              left + column * (CARD_W + CARD_GAP), top - row * (CARD_H + CARD_GAP)))
    cards[i] = card
  end

  layer:Action(function(dt)
    kr.AdvanceTimers(dt, timers)
    if playing then
      local before = math.floor(seconds)
      seconds = seconds + dt
      if math.floor(seconds) ~= before then show_time("TIME " .. clock(seconds)) end
    end
    if result then result:Advance(dt) end
  end)
  update_hud()
  show(layer)
  log("deal " .. table.concat(deck, " "))
end

-- --- the title ---

show_title = function()
  local layer = kr.Layer()
  local heading = kr.Translate(text("KARVEL MEMORY", 8, TITLE_COLOUR), 0, 420)
  layer:Insert(heading)
  local subtitle = text("FIND EVERY PAIR!", 3, SOFT)
  subtitle.alpha = 0
  layer:Insert(kr.Translate(subtitle, 0, 130))
  local row = {}
  for i, symbol in ipairs(SYMBOLS) do
    local card = kr.Translate(kr.Scale((card_face(symbol)), 0.7), (i - 3.5) * 90, -420)
    layer:Insert(card)
    row[i] = card
  end
  button(layer, "PLAY", 0, -110, GREEN, function() new_game() end)
  button(layer, "QUIT", 0, -195, GREY, function() kr.Quit() end)
  layer:Insert(kr.Translate(text(best_text(), 2, GOLD), 0, -280))

  local intro = kr.Animator(function(tweens)
    kr.AddTweens(tweens, heading, {y = 210, time = 0.8, easing = "bounce"})
    kr.Wait(0.6)
    kr.AddTweens(tweens, subtitle, {alpha = 1, time = 0.5})
  end, function(tweens)
    kr.Wait(0.3)
    for _, card in ipairs(row) do
      kr.AddTweens(tweens, card, {y = 30, time = 0.5, easing = "backout"})
      kr.Wait(0.1)
    end
  end)
  layer:Action(function(dt) intro:Advance(dt) end)
  show(layer)
  log("title, " .. best_text())
end

stage:KeyDown(function(event)
  if event.key == "esc" then
    log("bye")
    kr.Quit()
  end
end)

kr.root.child = stage
show_title()
