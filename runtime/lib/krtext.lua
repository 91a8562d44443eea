-- krtext: lays a string out with a bitmap font from kr.LoadImages.
-- kr.Text(str, font [, halign [, valign]]) returns one node holding the
-- placed glyph images, with its box in the fields width, height, left,
-- bottom, right and top.

local DEFAULT_EM = {width = 0.1, height = 0.1}

local function em_glyph(font)
  return font["m"] or font["M"] or font["0"] or DEFAULT_EM
end

local function find_glyph(font, c)
  return font[c] or font[string.upper(c)] or font[string.lower(c)]
end

-- Places every glyph; returns the line layers, each with its width.
local function lay_out(str, font, em)
  local space = em.width * (font.space or 0.3)
  local hmove = em.width * (font.hmove or 0.05)
  local vmove = em.height * (font.vmove or 1.2)
  local kern = font.kern
  local fixed = font.fixed and em.width
  local x, y, dx, gap, scale = 0, -em.height / 2, 0, 0, 1
  local line = kr.Layer()
  local lines = {line}
  local i, n = 1, #str
  while i <= n do
    local c = string.sub(str, i, i)
    if c == "\n" then
      line.width = x - gap
      line = kr.Layer()
      lines[#lines + 1] = line
      y = y - vmove
      x = 0
    elseif c == "\\" then
      -- An escape changes the scale of what follows and draws nothing.
      i = i + 1
      local e = string.sub(str, i, i)
      if e == "+" then
        scale = scale + 0.1
      elseif e == "-" then
        scale = scale - 0.1
      end
    else
      local glyph = find_glyph(font, c)
      if glyph then
        local w = fixed or glyph.width
        local node = glyph
        if scale ~= 1 then node = kr.Scale(glyph, scale) end
        line:Insert(kr.Translate(node, x + w / 2, y))
        local pair = kern and kern[string.sub(str, i, i + 1)]
        gap = pair and pair * em.width or hmove
        dx = gap + w
      else
        dx = space
        gap = space
      end
      x = x + scale * dx
    end
    i = i + 1
  end
  line.width = x - gap
  return lines, vmove
end

-- A font maps one-character strings to glyphs; the table of all images that
-- kr.LoadImages returns is the usual mistake, and would draw nothing.
local function check_font(font)
  local got = type(font)
  if got == "table" then
    for key in pairs(font) do
      if type(key) == "string" and #key == 1 then return end
    end
    got = "a table with no one-character glyph keys"
  end
  error("kr.Text: argument 2 must be a font (the glyph table of a {font = ..., glyphs = ...} entry of "
        .. "kr.LoadImages), got " .. got, 3)
end

function kr.Text(str, font, halign, valign)
  check_font(font)
  halign = halign or "left"
  valign = valign or "center"
  local em = em_glyph(font)
  local lines, vmove = lay_out(str, font, em)

  local bb_width = 0
  for _, line in ipairs(lines) do
    if line.width > bb_width then bb_width = line.width end
  end
  local bb_height = #lines * vmove - (vmove - em.height)

  -- Each line moves by hshift of its width, the block up by vshift of its
  -- height; anything but left/right or top/bottom centres.
  local hshift = (halign == "left" and 0) or (halign == "right" and -1) or -0.5
  local vshift = (valign == "top" and 0) or (valign == "bottom" and 1) or 0.5
  local block = kr.Layer()
  for _, line in ipairs(lines) do
    if hshift == 0 then
      block:Insert(line)
    else
      block:Insert(kr.Translate(line, hshift * line.width, 0))
    end
  end
  local left = hshift * bb_width
  local right = left + bb_width
  local top = vshift * bb_height
  local bottom = top - bb_height
  local result = block
  if vshift ~= 0 then result = kr.Translate(block, 0, top) end
  result.width = bb_width
  result.height = bb_height
  result.left = left
  result.bottom = bottom
  result.right = right
  result.top = top
  return result
end
