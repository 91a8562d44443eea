-- Labels that change: text and font set after creation, laid out once per
-- change, with nothing growing when the text changes often.

local function show(node)
  function kr.Render() kr.DrawSceneNode(node) end
  runner.snapshot()
  kr.Render = nil
end

local function picture(x0, y0, x1, y1)
  local rows = {}
  for y = y0, y1 do
    local row = {}
    for x = x0, x1 do row[#row + 1] = string.format("%02x", (runner.pixel(x, y))) end
    rows[#rows + 1] = table.concat(row)
  end
  return table.concat(rows, "\n")
end

test("a label's text set later draws as a new label of that text would", function()
  local label = kr.Text("SCORE 0", fonts.small, "left", "top")
  label:SetText("SCORE 1250")
  check_eq(label.text, "SCORE 1250")
  local fresh = kr.Text("SCORE 1250", fonts.small, "left", "top")
  check_eq({label.width, label.height, label.left, label.top, label.glyph_count},
           {fresh.width, fresh.height, fresh.left, fresh.top, fresh.glyph_count})
  show(label)
  local changed = picture(470, 310, 640, 350)
  show(fresh)
  check_eq(changed, picture(470, 310, 640, 350), "the same pixels")
end)

test("alignment holds through a change", function()
  local label = kr.Text("ab", fonts.small, "right", "bottom")
  label:SetText("a longer text")
  check_near(label.right, 0, 1e-5)
  check_near(label.bottom, 0, 1e-5)
  check(label.width > 100, "laid out again")
end)

test("a label's font can be changed, between vector and bitmap fonts", function()
  local label = kr.Text("Ab", fonts.small)
  local small = label.width
  label:SetFont(fonts.large)
  check(label.width > small * 1.5, "the larger font")
  label:SetFont(images.testfont)
  check_eq(label.glyph_count, 0, "the bitmap font has neither A nor b under those names")
  label:SetFont(kr.DefaultFont())
  check_eq({label.width, label.height, label.glyph_count}, {12, 10, 2})
  local ok, err = pcall(function() label:SetFont("big") end)
  check(not ok and err:find("SetFont: argument 2 must be a font", 1, true), err)
end)

test("a label changed 1,000 times grows neither glyph pages nor memory", function()
  local label = kr.Text("0", fonts.small)
  local function churn(from)
    for i = from, from + 999 do label:SetText("SCORE " .. (i * 7919) % 100000) end
  end
  churn(0)  -- every digit rasterised, the heap warm
  collectgarbage("collect")
  local pages, lua_kb, heap = runner.glyph_pages(), collectgarbage("count"), runner.heap_bytes()
  local glyphs = fonts.small.glyph_count
  churn(1000)
  collectgarbage("collect")
  check_eq(runner.glyph_pages(), pages, "glyph pages")
  check_eq(fonts.small.glyph_count, glyphs, "no glyph rasterised twice")
  check(collectgarbage("count") - lua_kb < 64, "Lua memory grew by " .. (collectgarbage("count") - lua_kb) .. " KB")
  check(runner.heap_bytes() - heap < 16384, "the C heap grew by " .. (runner.heap_bytes() - heap) .. " bytes")
end)

test("a label is laid out once per change, and not for the same text", function()
  -- Each layout reads the font's option fields, which this table counts.
  local reads = 0
  local glyphs = {m = images.testfont["\226\134\146"], A = images.testfont["\195\132"]}
  local font = setmetatable(glyphs, {__index = function() reads = reads + 1 end})
  local label = kr.Text("mA", font)
  local per_layout = reads
  check(per_layout > 0, "a layout reads the options")
  for _ = 1, 100 do label:SetText("mA") end
  check_eq(reads, per_layout, "the same text again")
  label:SetText("Am")
  check_eq(reads, 2 * per_layout, "a new text is laid out once")
end)

test("labels are read-only apart from their methods", function()
  local label = kr.Text("x", fonts.small)
  local ok = pcall(function() label.text = "y" end)
  check(not ok, "text is changed with SetText")
  check_eq(label.text, "x")
end)
