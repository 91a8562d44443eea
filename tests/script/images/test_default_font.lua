-- The engine's own font: every printable character in one cell, drawn pixel
-- for pixel at 1x and in whole 2 x 2 blocks at 2x, with nothing blurred.

-- Cells as the screen must show them: a blank row on top, a blank column
-- on the right.
local cells = {
  H = {"......", "#...#.", "#...#.", "#...#.", "#####.", "#...#.", "#...#.", "#...#.", "......",
       "......"},
  g = {"......", "......", "......", ".####.", "#...#.", "#...#.", "#...#.", ".####.", "....#.",
       ".###.."},
  [" "] = {"......", "......", "......", "......", "......", "......", "......", "......", "......",
           "......"},
}

-- Draws the node and keeps the frame.
local function show(node)
  function kr.Render() kr.DrawSceneNode(node) end
  runner.snapshot()
  kr.Render = nil
end

local function ink(px, py)
  local r, g, b = runner.pixel(px, py)
  if r == 255 and g == 255 and b == 255 then return "#" end
  if r == 0 and g == 0 and b == 0 then return "." end
  return "?"
end

-- The cell whose top-left pixel is (left, top), each font pixel a block of
-- scale x scale window pixels that must be all ink or all background.
local function read_cell(left, top, scale)
  local rows = {}
  for row = 0, 9 do
    local line = {}
    for column = 0, 5 do
      local x, y = left + column * scale, top + row * scale
      local seen = ink(x, y)
      for dy = 0, scale - 1 do
        for dx = 0, scale - 1 do
          check_eq(ink(x + dx, y + dy), seen, "one block at " .. x .. "," .. y)
        end
      end
      line[#line + 1] = seen
    end
    rows[#rows + 1] = table.concat(line)
  end
  return rows
end

test("kr.DefaultFont has every printable character in a cell of 6 x 10", function()
  local font = kr.DefaultFont()
  check(rawequal(font, kr.DefaultFont()), "the same table every call")
  for code = 32, 126 do
    local glyph = font[string.char(code)]
    check(glyph ~= nil, "glyph " .. code)
    check_eq({glyph.width, glyph.height}, {6, 10}, "the cell of " .. code)
  end
  check_eq({font["\239\191\189"].width, font["\239\191\189"].height}, {6, 10}, "U+FFFD, for invalid UTF-8")
  check_eq(font[string.char(127)], nil)
  check_eq(font["\t"], nil)
end)

test("default font text is drawn pixel for pixel at 1x and in whole blocks at 2x", function()
  for _, scale in ipairs({1, 2}) do
    local text = kr.Text("H g", kr.DefaultFont(), "left", "top")
    check_eq({text.width, text.height}, {18, 10}, "three cells")
    -- The text's top-left corner at window pixel (80, 120).
    show(kr.Translate(kr.Scale(text, scale), -400, 200))
    for i, c in ipairs({"H", " ", "g"}) do
      check_eq(read_cell(80 + (i - 1) * 6 * scale, 120, scale), cells[c], c .. " at " .. scale .. "x")
    end
    check_eq(ink(80 - 1, 125), ".", "nothing left of the text")
  end
end)

test("centred default font text stays on whole pixels", function()
  local text = kr.Text("Hg", kr.DefaultFont(), "center", "center")
  check_eq({text.left, text.right, text.bottom, text.top}, {-6, 6, -5, 5})
  show(text)
  check_eq(read_cell(480 - 6, 320 - 5, 1), cells.H)
  check_eq(read_cell(480, 320 - 5, 1), cells.g)
end)

test("a second line starts 12 pixels lower; tints colour the ink", function()
  local text = kr.Text("H\nH", kr.DefaultFont(), "left", "top")
  check_eq(text.height, 22)
  show(kr.Translate(kr.Tint(text, 1, 0, 0, 1), -400, 200))
  local r, g, b = runner.pixel(80, 121)
  check_eq({r, g, b}, {255, 0, 0}, "first line")
  r, g, b = runner.pixel(80, 133)
  check_eq({r, g, b}, {255, 0, 0}, "second line")
  r, g, b = runner.pixel(80, 131)
  check_eq({r, g, b}, {0, 0, 0}, "the gap between them")
end)

test("invalid UTF-8 draws the replacement character's cell", function()
  local cells_shown = {
    "......", "#####.", "#...#.", "###.#.", "##.##.", "#####.", "##.##.", "#####.", "......", "......",
  }
  local text = kr.Text("H\255", kr.DefaultFont(), "left", "top")
  check_eq({text.width, text.glyph_count}, {12, 2})
  show(kr.Translate(text, -400, 200))
  check_eq(read_cell(80 + 6, 120, 1), cells_shown)
end)
