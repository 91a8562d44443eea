-- What the culling tests share: a frame drawn culled is checked at the
-- pixels asked for and must equal, byte for byte, the frame drawn whole.

local M = {}

M.CX, M.CY = 480, 320  -- window pixel of world (0, 0), from the top left

function M.pixel(x, y)
  local r, g, b = runner.pixel(M.CX + x, M.CY - y)
  return {r, g, b}
end

-- Draws the frame culled, checks the pixels asked for (world position and
-- colour), then draws it whole and requires the very same pixels.
function M.check_frame(what, expected)
  runner.set_culling(true)
  runner.snapshot()
  for _, e in ipairs(expected or {}) do
    check_eq(M.pixel(e[1], e[2]), e[3], what .. " at " .. e[1] .. ", " .. e[2])
  end
  local culled = runner.snapshot_pixels()
  runner.set_culling(false)
  runner.snapshot()
  local whole = runner.snapshot_pixels()
  runner.set_culling(true)
  check(culled == whole, what .. ": the culled frame differs from the whole one")
end

function M.show(node)
  kr.root.child = node
end

function M.finish()
  kr.root.child = nil
  runner.set_culling(true)
end

M.RED, M.GREEN, M.BLUE, M.BLACK, M.WHITE = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}, {255, 255, 255}

function M.box(color, x1, y1, x2, y2)
  return kr.Tint(kr.Rect(x1, y1, x2, y2), color[1] / 255, color[2] / 255, color[3] / 255, 1)
end

-- A big layer (a grid behind it) of dim background squares.
function M.background(count)
  local layer = kr.Layer()
  for i = 1, count do
    layer:Insert(M.box({40, 40, 40}, -470 + (i % 40) * 23, -300 + math.floor(i / 40) * 23,
                       -460 + (i % 40) * 23, -290 + math.floor(i / 40) * 23))
  end
  return layer
end

return M
