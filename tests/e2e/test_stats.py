"""The profiler: --stats shows the overlay over the frame's top-left corner, the F3 key (real X
input) hides and shows it, and kr.GetStats() gives the game the same figures, which the
overlay's own drawing does not change."""
import re
import unittest

from karvel_e2e import Game, GameTestCase, pixel_world_config

WHITE = (255, 255, 255)

# A white world with 40 small tinted squares; every 30 steps the game logs
# what kr.GetStats says.
MAIN = """
local layer = kr.Layer()
kr.root.child = layer
layer:Insert(kr.Tint(kr.Rect(-480, -320, 480, 320), 1, 1, 1, 1))
for i = 1, 40 do
  layer:Insert(kr.Tint(kr.Rect(-400 + i * 18, 0, -390 + i * 18, 10), 0, 0, 1, 1))
end
kr.AddKeyDownHandler(kr.root, function(event) log("key " .. tostring(event.key)) end)
local steps = 0
local stock_advance = kr.Advance
function kr.Advance(dt)
  stock_advance(dt)
  steps = steps + 1
  if steps % 30 == 0 then
    local s = kr.GetStats()
    log(string.format("stats draw_calls %d quads %d nodes %d tints %d history %d fps %d frame_ms %.1f",
                      s.draw_calls, s.quads, s.nodes, s.objects["kr.Tint"] or 0, #s.frame_times, s.fps,
                      s.frame_ms))
  end
end
"""


def stats_lines(game, count):
    game.wait_line(r": stats ", count=count)
    return [dict(zip(l.split()[2::2], map(float, l.split()[3::2]))) for l in game.lines() if ": stats " in l]


class StatsTest(GameTestCase):
    def test_the_overlay_shows_with_stats_and_f3_toggles_it(self):
        game_dir = self.game("stats", {"config.lua": pixel_world_config("e2estats"), "main.lua": MAIN})
        corner = (200, 60)  # under the overlay's figures, away from the squares
        with Game(game_dir, "--stats") as game:
            game.wait_window()
            self.shot_when(game, lambda s: max(s.pixel(*corner)) < 200, "the overlay's dark background")
            on = stats_lines(game, 2)[-1]
            game.key("F3")
            self.shot_when(game, lambda s: s.pixel(*corner) == WHITE, "the frame without the overlay")
            count = len([l for l in game.lines() if ": stats " in l])
            off = stats_lines(game, count + 2)[-1]
            game.key("F3")
            self.shot_when(game, lambda s: max(s.pixel(*corner)) < 200, "the overlay back")
            self.assertFalse([l for l in game.lines() if ": key " in l], "the game does not see F3")
        self.assertEqual(on["draw_calls"], off["draw_calls"], "the overlay's drawing is not counted")
        self.assertEqual(on["quads"], off["quads"])
        self.assertEqual(on["quads"], 41, "every square and the background went through the batch")
        self.assertEqual(on["draw_calls"], 1, "as one draw call")
        self.assertEqual(on["nodes"], 1 + 1 + 41 * 2, "kr.root, the layer and 41 tints with their rects")
        self.assertGreater(on["fps"], 0)
        self.assertGreater(on["frame_ms"], 0)

    def test_the_history_fills_to_three_seconds(self):
        game_dir = self.game("stats", {"config.lua": pixel_world_config("e2estats"), "main.lua": MAIN})
        with Game(game_dir) as game:
            game.wait_window()
            lines = stats_lines(game, 8)
            histories = [l["history"] for l in lines]
            self.assertEqual(histories, sorted(histories), "the history grows")
            self.assertLessEqual(histories[-1], 180)
            self.assertGreater(histories[-1], histories[0])
            self.assertEqual(lines[-1]["tints"], 41, "the live kr.Tint objects")


if __name__ == "__main__":
    unittest.main()
