-- UTF-8 in text: non-ASCII characters in vector and bitmap fonts, invalid
-- bytes, characters a font lacks, and glyph strips that disagree with their
-- glyph strings.

local bitmap = images.testfont  -- "Ä", "é" and "→": 4, 4 and 7 pixels wide

local function show(node)
  function kr.Render() kr.DrawSceneNode(node) end
  runner.snapshot()
  kr.Render = nil
end

-- Every pixel of a window rectangle, as one string of "#" and ".".
local function picture(x0, y0, x1, y1)
  local rows = {}
  for y = y0, y1 do
    local row = {}
    for x = x0, x1 do row[#row + 1] = runner.pixel(x, y) > 127 and "#" or "." end
    rows[#rows + 1] = table.concat(row)
  end
  return table.concat(rows, "\n")
end

test("a bitmap font names non-ASCII glyphs in its glyph string", function()
  check(bitmap["\195\132"] and bitmap["\195\169"] and bitmap["\226\134\146"], "Ä, é and →")
  check_eq(bitmap["\195"], nil, "no glyph under a lone byte")
  -- "m" names the em, which sets the line's height.
  local arrow = bitmap["\226\134\146"]
  local tight = {["\195\132"] = bitmap["\195\132"], ["\226\134\146"] = arrow, m = arrow, hmove = 0}
  local text = kr.Text("\195\132\226\134\146", tight, "left", "top")
  check_eq(text.glyph_count, 2)
  check_near(text.width, 4 + 7, 1e-5, "two glyphs, no gaps between their bytes")
  -- The same strip columns as the ASCII names of the images test: A then m.
  show(text)
  local drawn = picture(480, 320, 490, 329)
  local ascii = kr.Text("Am", {A = bitmap["\195\132"], m = arrow, hmove = 0}, "left", "top")
  show(ascii)
  check_eq(drawn, picture(480, 320, 490, 329), "UTF-8 names draw the glyphs ASCII names draw")
end)

test("non-ASCII text in a vector font is one glyph per character", function()
  local cases = {
    {"Gr\195\182\195\159e", 5},  -- "Größe"
    {"caf\195\169", 4},
    {"\226\134\146", 1},  -- "→"
    {"\240\159\152\128", 1},  -- an emoji the font lacks: its replacement glyph
  }
  for _, c in ipairs(cases) do
    check_eq(kr.Text(c[1], fonts.small).glyph_count, c[2], c[1])
  end
  local e = kr.Text("\195\169", fonts.small)
  check(e.width > 5, "é advances like a letter")
end)

test("control characters draw nothing in a vector font, and a tab is four spaces", function()
  runner.capture_log()
  local font = fonts.small
  local plain = kr.Text("a\nb", font)
  local crlf = kr.Text("a\r\nb", font)
  check_eq({crlf.glyph_count, crlf.width, crlf.height}, {plain.glyph_count, plain.width, plain.height}, "\\r")
  local space = kr.Text("a b", font).width - kr.Text("ab", font).width
  check(space > 2, "a space advances")
  check_near(kr.Text("a\tb", font).width, kr.Text("ab", font).width + 4 * space, 1, "a tab")
  check_eq(kr.Text("\1\127", font).glyph_count, 0)
  check_eq(runner.log(), {}, "nothing to report")
end)

test("invalid UTF-8 draws U+FFFD and never reads past the string", function()
  local replacement = kr.Text("\239\191\189", fonts.small).width
  check(replacement > 0, "the font has U+FFFD")
  local a, b = kr.Text("a", fonts.small).width, kr.Text("b", fonts.small).width
  local cases = {
    {"a\255b", 3, a + replacement + b},
    {"a\128b", 3, a + replacement + b},
    {"a\226\134", 2, a + replacement},  -- cut short by the end
    {"\192\175", 2, 2 * replacement},  -- an overlong "/"
  }
  for _, c in ipairs(cases) do
    local text = kr.Text(c[1], fonts.small)
    check_eq(text.glyph_count, c[2], string.format("%q", c[1]))
    check_near(text.width, c[3], 1.5, string.format("%q", c[1]))
  end
  -- A bitmap font without U+FFFD leaves a gap.
  runner.capture_log()
  check_eq(kr.Text("A\255A", bitmap).glyph_count, 0)
end)

test("a missing character is logged once per font and character", function()
  local cases = {
    -- font, text, the line expected, laid out twice
    {fonts.small, "\238\128\128",
     "kr.Text: font DejaVuSans.ttf has no glyph for U+E000 (\"\238\128\128\"); it draws the font's replacement glyph"},
    {bitmap, "Z", "kr.Text: the font has no glyph for U+005A (\"Z\"); it leaves a gap"},
  }
  for _, c in ipairs(cases) do
    runner.capture_log()
    local first = kr.Text(c[2], c[1])
    local again = kr.Text(c[2] .. c[2], c[1])
    check_eq(runner.log(), {c[3]}, c[3])
    check(again.width >= first.width, "still laid out")
  end
  -- Another font table with the same glyphs reports again; a space never does.
  runner.capture_log()
  kr.Text("Z Z", {m = bitmap["\226\134\146"]})
  check_eq(runner.log(), {"kr.Text: the font has no glyph for U+005A (\"Z\"); it leaves a gap"})
  runner.capture_log()
  check_eq(kr.Text("\238\128\128", fonts.small).glyph_count, 1, "the replacement glyph is drawn")
  check_eq(runner.log(), {})
end)

test("a glyph strip and string that disagree are reported once, and the font still loads", function()
  local cases = {
    {"AbmX", "its strip has 3 glyphs but its glyph string names 4 characters; from glyph 4 (\"X\") on they may be "
             .. "shifted"},
    {"Ab", "its strip has 3 glyphs but its glyph string names 2 characters; from glyph 3 (the glyph after the last "
           .. "character) on they may be shifted"},
  }
  for _, c in ipairs(cases) do
    runner.capture_log()
    local loaded = kr.LoadImages({{font = "testfont", glyphs = c[1]}}).testfont
    local lines = runner.log()
    check_eq(#lines, 1, c[1])
    check(string.find(lines[1], "^Warning: font .*testfont%.png: "), lines[1])
    check_eq(lines[1]:match("testfont%.png: (.*)$"), c[2])
    check(loaded.A and loaded.b, "the glyphs that match load as before")
  end
  runner.capture_log()
  kr.LoadImages({{font = "testfont", glyphs = "Abm"}})
  check_eq(runner.log(), {}, "no warning when the counts agree")
end)
