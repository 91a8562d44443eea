-- kr.LoadFont: glyphs drawn as FreeType draws them, kerning, metrics and
-- the options, read back from the window. One world unit is one pixel, and
-- window pixel (480, 320) is the world's origin.

local function show(node)
  function kr.Render() kr.DrawSceneNode(node) end
  runner.snapshot()
  kr.Render = nil
end

local function red(x, y)
  local r = runner.pixel(x, y)
  return r
end

-- The glyph's box as FreeType renders it must hold its coverage, pixel for
-- pixel, with nothing drawn in the ring around it.
local function check_glyph(font, size, character, code)
  local expected = runner.freetype_glyph(fonts.file, size, code)
  check(expected, "FreeType renders " .. character)
  check(expected.width > 2 and expected.rows > 2, "a visible glyph")
  local text = kr.Text(character, font, "left", "top")
  show(text)
  -- The first line's top is at y 0, its baseline one ascent lower.
  local x0 = 480 + expected.left
  local y0 = 320 + font.ascent - expected.top
  local worst = 0
  for row = -1, expected.rows do
    for column = -1, expected.width do
      local want = 0
      if row >= 0 and row < expected.rows and column >= 0 and column < expected.width then
        want = expected.coverage[row + 1][column + 1]
      end
      local got = red(x0 + column, y0 + row)
      worst = math.max(worst, math.abs(got - want))
    end
  end
  check(worst <= 2, character .. " at " .. size .. " px differs from FreeType by " .. worst)
end

test("glyphs draw FreeType's coverage at two sizes", function()
  for _, c in ipairs({{fonts.small, 24}, {fonts.large, 40}}) do
    check_glyph(c[1], c[2], "A", 65)
    check_glyph(c[1], c[2], "g", 103)
    check_glyph(c[1], c[2], "\195\169", 0xE9)  -- "é"
  end
end)

test("metrics come from the font and scale with its size", function()
  for _, font in ipairs({fonts.small, fonts.large}) do
    check(font.ascent > 0 and font.descent > 0, "ascent and descent")
    check(font.line_height >= font.ascent + font.descent - 1, "line height holds both")
    local one = kr.Text("A", font, "left", "top")
    check_near(one.height, font.ascent + font.descent, 1e-4, "one line is ascent plus descent high")
    local two = kr.Text("A\nA", font, "left", "top")
    check_near(two.height, font.line_height + font.ascent + font.descent, 1e-4, "a second line adds the line height")
  end
  check_eq(fonts.small.size, 24)
  check_eq(fonts.small.file, "DejaVuSans.ttf")
  check(fonts.large.ascent > fonts.small.ascent * 1.5, "the larger size is larger")
end)

-- The rightmost window column with ink on the rows of the first line.
local function right_ink(node)
  show(node)
  for x = 959, 480, -1 do
    for y = 290, 320 do
      if red(x, y) > 0 then return x end
    end
  end
end

test("kerning changes a pair's advance", function()
  local font = fonts.large
  local a, v = kr.Text("A", font), kr.Text("V", font)
  local av = kr.Text("AV", font)
  local kern = av.width - (a.width + v.width)
  check(kern <= -1, "the font kerns A and V closer, by " .. kern)
  local h = kr.Text("H", font)
  check_near(kr.Text("HH", font).width, 2 * h.width, 1e-4, "a pair without kerning")
  -- The V is drawn where the kerned advance puts it.
  local v_alone = right_ink(kr.Translate(v, a.width, 0))
  check_eq(right_ink(av), v_alone + kern, "the V moved by the kerning")
end)

test("a text of a vector font is one quad per visible glyph", function()
  local label = kr.Text("Hello, world", fonts.small)
  check_eq(label.glyph_count, 11, "the space only advances")
  check_eq(label.text, "Hello, world")
end)

test("sharp glyphs have no partial coverage", function()
  local sharp = kr.LoadFont("DejaVuSans.ttf", 24, {sharp = true})
  show(kr.Text("Ag", sharp, "left", "top"))
  local inked, partial = 0, 0
  for y = 320, 360 do
    for x = 480, 520 do
      local r = red(x, y)
      if r == 255 then inked = inked + 1 elseif r ~= 0 then partial = partial + 1 end
    end
  end
  check(inked > 40, "ink drawn")
  check_eq(partial, 0, "no pixel between ink and background")
end)

test("hinting modes are accepted and change nothing but the outlines", function()
  for _, mode in ipairs({"normal", "light", "none"}) do
    local font = kr.LoadFont("DejaVuSans.ttf", 24, {hinting = mode})
    check(font, mode)
    local text = kr.Text("Wave", font)
    check(text.width > 40 and text.width < 80, mode .. " width " .. text.width)
  end
end)

test("bad arguments are errors naming them", function()
  local cases = {
    {function() kr.LoadFont("DejaVuSans.ttf", 0) end, "kr.LoadFont: size must be from 1 to 1000 pixels, got 0"},
    {function() kr.LoadFont("DejaVuSans.ttf", 0 / 0) end, "kr.LoadFont: size must be from 1 to 1000 pixels, got"},
    {function() kr.LoadFont("DejaVuSans.ttf", 1e9) end, "kr.LoadFont: size must be from 1 to 1000 pixels, got"},
    {function() kr.LoadFont("DejaVuSans.ttf", 12, {hinting = "full"}) end,
     "kr.LoadFont: hinting must be \"normal\", \"light\" or \"none\", got full"},
    {function() kr.LoadFont("DejaVuSans.ttf") end, "Expecting at least 2 args, got 1."},
    {function() kr.Font() end, "kr.Font cannot be made directly: use kr.LoadFont(file, size [, options])"},
  }
  for _, c in ipairs(cases) do
    local ok, err = pcall(c[1])
    check(not ok, c[2])
    check(string.find(err, c[2], 1, true), "got " .. tostring(err))
  end
end)

test("a font file that is missing or not a font gives nil and one line", function()
  local cases = {
    {"nothing.ttf", "kr.LoadFont: cannot read nothing.ttf; no font is returned"},
    {"testfont.png", "kr.LoadFont: testfont.png is not a font FreeType can read"},
    {"truncated.ttf", "kr.LoadFont: truncated.ttf is not a font FreeType can read"},
  }
  for _, c in ipairs(cases) do
    runner.capture_log()
    check_eq(kr.LoadFont(c[1], 20), nil, c[1])
    local lines = runner.log()
    check_eq(#lines, 1, c[1])
    check(string.find(lines[1], c[2], 1, true), lines[1])
  end
end)

test("a misspelt option of kr.LoadFont is reported once at the calling line", function()
  runner.capture_log()
  for _ = 1, 2 do kr.LoadFont("DejaVuSans.ttf", 20, {hintng = "light", sharp = true}) end
  local warned = {}
  for _, line in ipairs(runner.log()) do
    if line:find("WARNING: unknown option 'hintng' to kr.LoadFont (did you mean 'hinting'?)", 1, true) then
      warned[#warned + 1] = line
    end
  end
  check_eq(#warned, 1)
  check(warned[1]:find("test_vector_fonts.lua:%d+: WARNING"), warned[1])
end)
