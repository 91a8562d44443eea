-- kr.Text laid out with the test font: glyphs "A" (4 wide), "b" (4) and
-- "m" (7, the em), all 10 high, one world unit per font pixel.

local font = images.testfont

local function box(node)
  return {node.width, node.height, node.left, node.bottom, node.right, node.top}
end

test("an empty string is one em high and has no width", function()
  check_eq(box(kr.Text("", font, "left", "top")), {0, 10, 0, -10, 0, 0})
end)

test("each alignment gives its box", function()
  -- "Am": 4 + 0.35 gap + 7, then minus the last gap: 11.35 wide.
  local w = 4 + 7 * 0.05 + 7
  local cases = {
    {"left", "top", {w, 10, 0, -10, w, 0}},
    {"right", "bottom", {w, 10, -w, 0, 0, 10}},
    {"center", "center", {w, 10, -w / 2, -5, w / 2, 5}},
    {nil, nil, {w, 10, 0, -5, w, 5}},
  }
  for _, c in ipairs(cases) do
    local b = box(kr.Text("Am", font, c[1], c[2]))
    for i = 1, 6 do check_near(b[i], c[3][i], 1e-5, tostring(c[1]) .. "/" .. tostring(c[2]) .. " " .. i) end
  end
end)

test("two lines of em height 10 are 22 high", function()
  local t = kr.Text("m\nm", font, "left", "top")
  check_near(t.height, 22, 1e-5)
  check_near(t.bottom, -22, 1e-5)
end)

test("missing glyphs advance like a space, case falls back", function()
  -- " " is missing: 0.3 em. "a" falls back to "A", "M" to "m", "B" to "b".
  check_near(kr.Text(" ", font).width, 0, 1e-5, "a lone space leaves no width")
  check_near(kr.Text("m m", font).width, 7 + 0.35 + 2.1 + 7, 1e-5, "space between")
  check_near(kr.Text("aMB", font).width, 4 + 0.35 + 7 + 0.35 + 4, 1e-5, "fallbacks")
end)

test("kerning and fixed width", function()
  local kerned = {A = font.A, m = font.m, kern = {Am = -0.1}}
  check_near(kr.Text("Am", kerned).width, 4 - 0.7 + 7, 1e-5, "kern pair replaces the gap")
  local fixed = {A = font.A, m = font.m, fixed = true}
  check_near(kr.Text("AA", fixed).width, 7 + 0.35 + 7, 1e-5, "every glyph one em wide")
end)

test("scaling escapes grow the following glyphs", function()
  -- "\+" makes the advances 1.1 times longer; the gap taken off the end is not scaled.
  local plain = kr.Text("mm", font).width
  local scaled = kr.Text("\\+mm", font).width
  check_near(scaled, 2 * 1.1 * (7 + 0.35) - 0.35, 1e-4, "scaled width")
  check_near(plain, 7 + 0.35 + 7, 1e-5)
  check_near(kr.Text("\\+\\-mm", font).width, plain, 1e-5, "plus then minus")
  check_near(kr.Text("\\xm", font).width, 7, 1e-5, "other escapes are swallowed")
end)

test("a text draws its glyphs left to right from the node", function()
  -- Without gaps every glyph edge falls on a pixel edge: A on x 0..4, m on
  -- 4..11 with its empty column first.
  local tight = {A = font.A, m = font.m, hmove = 0}
  local text = kr.Text("Am", tight, "left", "top")
  function kr.Render() kr.DrawSceneNode(text) end
  runner.snapshot()
  local function white(x, y)
    local r, g, b = runner.pixel(480 + x, 320 + y)
    return r == 255 and g == 255 and b == 255
  end
  check(white(0, 5) and white(3, 5), "A covers x 0..3")
  check(not white(4, 5), "the empty column of m")
  check(white(5, 5) and white(10, 5), "m's ink")
  check(not white(11, 5), "nothing after m")
  check(white(0, 0) and white(0, 9), "the first line runs from y 0 down to -10")
  check(not white(0, -1) and not white(0, 10), "nothing above or below it")
end)

test("a second argument that is not a font is an error at the caller's line", function()
  local cases = {
    {images, "got a table with no one-character glyph keys"},
    {nil, "got nil"},
    {"testfont", "got string"},
    {images.red8, "got a kr.Image"},
  }
  for _, c in ipairs(cases) do
    local ok, err = pcall(function() local text = kr.Text("HI", c[1]) end)
    check(not ok, c[2])
    local position, message = err:match("^([^:]*test_text.lua:%d+): (.*)$")
    check(position, "reported at the caller's line: " .. err)
    check_eq(message, "kr.Text: argument 2 must be a font (the glyph table of a {font = ..., glyphs = ...} entry "
             .. "of kr.LoadImages), " .. c[2])
  end
end)
