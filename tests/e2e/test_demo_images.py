"""The bundled demo game shows its pictures and a line of bitmap-font text."""
import os
import unittest

from karvel_e2e import Game, GameTestCase

DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")

BACKGROUND = (26, 26, 77)
SHIP = (255, 150, 40)
BALL = (60, 200, 255)
WHITE = (255, 255, 255)

# A 960 x 640 window shows the world -1.5..1.5 by -1..1: 320 pixels per unit,
# one pixel per design pixel. The ship's picture (48 x 48) is centred on
# world (0, -0.2), window (480, 384); its file row 30 is window row 390. The
# ball (32 x 32) is centred on world (-1, -0.2). The title's top-left corner
# is world (-1.45, 0.95), window (16, 16); its first glyph, "K", starts
# with the empty column left of its ink, then is ink in two columns over all
# 14 rows.
EXPECTED = {
    (480, 390): SHIP,
    (160, 384): BALL,
    (480, 340): BACKGROUND,  # above the ship's tip, inside its transparent margin
    (16, 20): BACKGROUND,
    (17, 16): WHITE,
    (18, 29): WHITE,
    (17, 30): BACKGROUND,
}


class DemoImagesTest(GameTestCase):
    def test_pictures_and_text_are_where_they_belong(self):
        with Game(DEMO) as game:
            game.wait_window()
            game.wait_line(r"main\.lua:\d+: demo ready$")
            self.assertPixelsShown(game, EXPECTED)
            game.key("q")
            game.wait_line(r": bye$")
            self.assertEqual(game.wait_exit(), 0)
            problems = [l for l in game.lines() if "rror" in l or "WARNING" in l or "png" in l]
            self.assertEqual(problems, [])


if __name__ == "__main__":
    unittest.main()
