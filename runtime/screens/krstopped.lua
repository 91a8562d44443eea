-- The screen of a game stopped at a script error while the development link
-- waits for a fix: the report in the default font, as large as the window
-- allows, laid out again whenever the window changes size.
local report = ...
local text = "The game stopped at a script error. Push a fix, or restart it.\n\n"
  .. report:gsub("\t", "  "):gsub("\n$", "")

local kCellWidth, kCellHeight = 6, 10  -- the default font's cell in pixels
local kMargin = 8
local kLargestScale = 3

-- The lines of text, none longer than columns characters: a long line breaks
-- at its last space that fits, or where no space does, at the column.
local function wrap(columns)
  local lines = {}
  for line in (text .. "\n"):gmatch("(.-)\n") do
    repeat
      local cut = #line > columns and line:sub(1, columns + 1):match("^.*() ") or nil
      if #line <= columns then
        lines[#lines + 1], line = line, ""
      elseif cut and cut > 1 then
        lines[#lines + 1], line = line:sub(1, cut - 1), line:sub(cut + 1)
      else
        lines[#lines + 1], line = line:sub(1, columns), line:sub(columns + 1)
      end
    until line == ""
  end
  return lines
end

-- The largest whole scale at which the wrapped report fits; at the smallest
-- the lines that do not fit run off the bottom.
local function layout(width, height)
  local lines
  for scale = kLargestScale, 1, -1 do
    local columns = math.max(1, math.floor((width - 2 * kMargin) / (kCellWidth * scale)))
    lines = wrap(columns)
    if #lines * kCellHeight * scale <= height - 2 * kMargin or scale == 1 then
      return table.concat(lines, "\n"), scale
    end
  end
end

-- One world unit is one pixel, y up from the window's bottom edge.
local function fit_world(width, height)
  kr.SetLetterBox(false)
  kr.SetDesignScreenSize(width, height)
  kr.SetViewPort(0, 0, width, height)
end

fit_world(kr.GetWindowSize())
-- The pointer shows over the report whatever the stopped game chose; its
-- next run chooses again.
kr.SetShowMouseCursor(true)
-- Its glyphs are sized in world units when it is made: after the fit.
local font = kr.DefaultFont()

local function show(width, height)
  fit_world(width, height)
  local wrapped, scale = layout(width, height)
  local backdrop = kr.Tint(kr.Rect(0, 0, width, height), 0.35, 0.05, 0.05, 1)
  local report_node = kr.Translate(kr.Scale(kr.Text(wrapped, font, "left", "top"), scale), kMargin, height - kMargin)
  local layer = kr.Layer()
  layer:Insert(backdrop)
  layer:Insert(report_node)
  kr.root.child = layer
end

show(kr.GetWindowSize())

function kr.HandleEvent(event)
  if event.event == "resize" then show(event.width, event.height) end
end
