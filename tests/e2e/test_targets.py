"""Render targets and vectors in the real binary: a target refreshed by the
frame loop's steps shows its scene, follows a key press, and sits beside a
vector of image quads drawn in one node; a bad target size ends the game
with its message."""
import unittest

from karvel_e2e import Game, GameTestCase, pixel_world_config, png


CONFIG = pixel_world_config("targetse2e")

# World units are window pixels; world (0, 0) is window pixel (480, 320).
# The target, 100 x 100 pixels shown at its size around world (-200, 0),
# holds a red left half and a green right half; "g" turns the left half
# yellow. Three blue quads of the 8 x 8 dot come from one vector.
MAIN = """
local dot = kr.LoadImages({"dot"}, "nearest", "nearest").dot
local left = kr.Tint(kr.Rect(-1, -1, 0, 1), 1, 0, 0, 1)
local target = kr.RenderTarget(kr.Layer(left, kr.Tint(kr.Rect(0, -1, 1, 1), 0, 1, 0, 1)), 100, 100)

local quads = kr.Vector(12, 4)
quads:FillWithImage(1, dot, kr.Vector({{100, -100}, {200, 0}, {300, 100}}), 1)
local vector = kr.Tint(kr.DrawVector(quads, "quads", 2, 0, 3, dot), 0, 0, 1, 1)

local scene = kr.Layer(kr.Translate(target, -200, 0), vector)
kr.root.child = scene

local frames, changed_at = 0, nil
scene:KeyDown(function(event)
  if event.key == "G" then
    left.green = 1
    changed_at = frames
    log("changed")
  end
end)
scene:Action(function()
  frames = frames + 1
  if frames == 10 then log("targets ready") end
  if changed_at and frames == changed_at + 10 then log("change shown") end
end)
"""

RED, GREEN, BLUE, YELLOW, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 0, 0)


class TargetsTest(GameTestCase):
    def test_target_and_vector_in_the_window(self):
        game_dir = self.game("targets", {"config.lua": CONFIG, "main.lua": MAIN, "dot.png": png(8, 8, (255,) * 4)})
        with Game(game_dir) as game:
            game.wait_window()
            game.wait_line(r": targets ready$")
            around = {
                (280 - 40, 320): RED, (280 - 10, 280): RED, (280 + 10, 360): GREEN, (280 + 40, 320): GREEN,
                (280 - 55, 320): BLACK, (280, 320 - 55): BLACK,
                (580, 420): BLUE, (683, 323): BLUE, (777, 217): BLUE,
                (630, 370): BLACK, (730, 270): BLACK,
            }
            self.assertPixelsShown(game, around)
            game.key("g")
            game.wait_line(r": change shown$")
            around.update({(280 - 40, 320): YELLOW, (280 - 10, 280): YELLOW})
            self.assertPixelsShown(game, around)
            game.close()
            self.assertEqual(game.wait_exit(), 0)
            self.assertEqual([l for l in game.lines() if "rror" in l or "WARNING" in l], [])

    def test_a_bad_size_stops_the_game_with_its_message(self):
        main = "kr.RenderTarget(kr.Rect(0, 0, 1, 1), 0, 64)\nlog('not reached')\n"
        game_dir = self.game("badsize", {"config.lua": CONFIG, "main.lua": main})
        with Game(game_dir) as game:
            self.assertEqual(game.wait_exit(), 1)
            lines = game.lines()
            self.assertTrue(any("Render target size must be positive (0x64)" in l for l in lines), lines)
            self.assertFalse(any("not reached" in l for l in lines), lines)
            self.assertEqual([l for l in lines if "OpenGL error" in l], [])


if __name__ == "__main__":
    unittest.main()
