-- krtext: kr.Text(str, font [, halign [, valign]]) lays a string out with a
-- bitmap font from kr.LoadImages or a vector font from kr.LoadFont and
-- returns a kr.Label, whose text can be changed later.

-- A font maps one-character strings to glyphs; the table of all images that
-- kr.LoadImages returns is the usual mistake, and would draw nothing.
local function check_font(font)
  local got = type(font)
  if got == "userdata" then
    local ok, class = pcall(function() return font.type end)
    if ok and class == "kr.Font" then return end
    got = ok and class and ("a " .. tostring(class)) or got
  elseif got == "table" then
    for key in pairs(font) do
      if type(key) == "string" and #key >= 1 and #key <= 4 and key:match("^[%z\1-\127\194-\244][\128-\191]*$") then
        return
      end
    end
    got = "a table with no one-character glyph keys"
  end
  error("kr.Text: argument 2 must be a font (the glyph table of a {font = ..., glyphs = ...} entry of "
        .. "kr.LoadImages), got " .. got, 2)
end

function kr.Text(str, font, halign, valign)
  check_font(font)
  return kr.Label(str, font, halign, valign)
end
