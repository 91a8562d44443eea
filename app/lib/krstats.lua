-- The profiler overlay: figures in the default font and a graph of the
-- last three seconds of frame and step times, over the game's frame in the
-- window's top-left corner. Called once a frame with kr.GetStats()'s table,
-- the corner's world position and the world size of one window pixel; it
-- draws nothing into the game's scene.
local font = kr.DefaultFont()
local label = kr.Text("0", font, "left", "top")
local line_height = label.height         -- one line, in world units at scale 1
local scale = kr.Scale(kr.Tint(label, 1, 1, 0.7, 1), 1)
local placed = kr.Translate(scale, 0, 0)

local REFRESH = 15                        -- frames between new figures
local GRAPH_MS = 50                       -- the graph's height in milliseconds
local frames = 0

local function figures(stats)
  local objects, total = {}, 0
  for class, count in pairs(stats.objects) do
    objects[#objects + 1] = {class, count}
    total = total + count
  end
  table.sort(objects, function(a, b) return a[2] > b[2] or (a[2] == b[2] and a[1] < b[1]) end)
  local lines = {
    string.format("%d fps  frame %.1f ms  steps %.2f ms (%d)", stats.fps, stats.frame_ms, stats.step_ms,
                  stats.steps),
    string.format("draw calls %d  quads %d  texture switches %d", stats.draw_calls, stats.quads,
                  stats.texture_switches),
    string.format("nodes %d  lua %.0f KiB  objects %d", stats.nodes, stats.lua_kib, total),
  }
  for i = 1, math.min(4, #objects) do
    lines[#lines + 1] = string.format("  %s %d", objects[i][1], objects[i][2])
  end
  return table.concat(lines, "\n")
end

return function(stats, left, top, pixel)
  local px = math.abs(pixel)
  local down = pixel > 0 and -1 or 1    -- world y of the next row down
  if frames % REFRESH == 0 then label:SetText(figures(stats)) end
  frames = frames + 1
  -- Lines of 12 window pixels; the default font's cell is 12 design pixels high.
  local s = 12 * px / line_height
  scale.scale = s
  placed.x, placed.y = left + 6 * px, top + down * 4 * px
  local text_bottom = top + down * (8 * px + label.height * s)
  local graph_bottom = text_bottom + down * (GRAPH_MS * 2 + 6) * px
  kr.PushTint(0, 0, 0, 0.6)
  kr.DrawRect(left, graph_bottom + down * 4 * px, left + 420 * px, top)
  kr.PopTint()
  -- Two pixels a millisecond; the line marks 16.7 ms, a 60 Hz frame.
  local function bars(times, r, g, b)
    kr.PushTint(r, g, b, 1)
    for i, ms in ipairs(times) do
      local x = left + (6 + (i - 1) * 2) * px
      local h = math.min(ms, GRAPH_MS) * 2 * px
      kr.DrawRect(x, graph_bottom, x + 2 * px, graph_bottom - down * h)
    end
    kr.PopTint()
  end
  bars(stats.frame_times, 0.3, 0.8, 0.4)
  bars(stats.step_times, 0.9, 0.5, 0.2)
  kr.PushTint(1, 1, 1, 0.5)
  local y60 = graph_bottom - down * (1000 / 60) * 2 * px
  kr.DrawRect(left + 6 * px, y60, left + 366 * px, y60 - down * px)
  kr.PopTint()
  kr.DrawSceneNode(placed)
end
