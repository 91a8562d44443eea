"""A perspective scene with depth test, lighting, a material and fog in the
real window, a flat square drawn after it, and a light turned by a key."""
import os
import unittest

from karvel_e2e import Game, GameTestCase

GAME = os.path.join(os.path.dirname(os.path.abspath(__file__)), "test_3d_game")

# Window pixel (x, y) is world (-1.5 + x / 320, 1 - y / 320). The red square
# covers x 96..288 and y 224..416; the green one, a third smaller one unit
# further off, shows right of it over x 288..437 and y 299..341; the fogged
# white one, half size, lies over x 528..624; the flat blue square covers
# x 768..928 and y 480..608.
LIT_RED = (255, 10, 10)
LIT_GREEN = (10, 214, 10)
FOGGED = (54, 54, 54)  # a quarter of the lit 0.84 left at distance 4 of 1..5
BLUE = (0, 0, 255)
BLACK = (0, 0, 0)
AMBIENT = (10, 10, 10)  # the light along the faces: only the ambient 0.04


class ThreeDTest(GameTestCase):
    def assertPixels(self, image, expected):
        for x, y, color in expected:
            self.assertColor(image.pixel(x, y), color,
                             msg="pixel (%d, %d) is %r, expected %r" % (x, y, image.pixel(x, y), color))

    def test_scene_drawn_and_relit_by_a_key(self):
        with Game(GAME) as game:
            game.wait_window()
            game.wait_line("frames drawn")
            self.assertPixels(game.screenshot(), [
                (192, 320, LIT_RED), (280, 320, LIT_RED), (100, 230, LIT_RED),
                (310, 320, LIT_GREEN), (430, 320, LIT_GREEN), (310, 290, BLACK),
                (576, 320, FOGGED), (520, 320, BLACK),
                (800, 580, BLUE), (900, 500, BLUE), (800, 470, BLACK),
                (480, 100, BLACK),
            ])
            game.key("space")
            game.wait_line("turned frames drawn")
            image = game.screenshot()
            self.assertPixels(image, [
                (192, 320, AMBIENT), (310, 320, AMBIENT), (576, 320, (3, 3, 3)),
                (800, 580, BLUE), (480, 100, BLACK),
            ])
            game.close()
            self.assertEqual(game.wait_exit(), 0)
            for line in game.lines():
                self.assertNotIn("OpenGL error", line)


if __name__ == "__main__":
    unittest.main()
