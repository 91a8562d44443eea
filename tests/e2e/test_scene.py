"""A scene of wrappers, a layer and rectangles in the real window: what it
draws, and which handlers real X input reaches, in their own coordinates."""
import os
import unittest

from karvel_e2e import Game, GameTestCase

GAME = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scene_game")

# The scene is scaled by 2 and moved by (0.5, -0.25); at 320 pixels per
# world unit red fills window pixels x 640..800, y 240..400 and green
# x 480..640, y 400..560.
RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLACK = (0, 0, 0)


class SceneTest(GameTestCase):
    def test_drawn_where_the_transforms_put_it(self):
        with Game(GAME) as game:
            game.wait_window()
            game.wait_line("frames drawn")
            image = game.screenshot()
            for x, y, color in [(720, 320, RED), (645, 245, RED), (795, 395, RED), (560, 480, GREEN),
                                (485, 555, GREEN), (635, 405, GREEN), (560, 320, BLACK), (720, 480, BLACK),
                                (100, 100, BLACK), (805, 320, BLACK)]:
                self.assertColor(image.pixel(x, y), color, msg="pixel (%d, %d) is %r, expected %r"
                                 % (x, y, image.pixel(x, y), color))
            game.close()
            self.assertEqual(game.wait_exit(), 0)

    def assertLogged(self, game, what, x, y, count=1):
        """Waits for the count-th handler line of what and checks its local position."""
        line = game.wait_line(r": %s -?[\d.]+ -?[\d.]+$" % what, count=count)
        got = [float(v) for v in line.split()[-2:]]
        self.assertAlmostEqual(got[0], x, delta=0.004, msg=line)
        self.assertAlmostEqual(got[1], y, delta=0.004, msg=line)

    def test_clicks_moves_and_keys_reach_the_right_node(self):
        with Game(GAME) as game:
            game.wait_window()
            game.wait_line("scene ready")
            # Window pixel (x, y) is world (-1.5 + x / 320, 1 - y / 320); the
            # layer's space is that minus (0.5, -0.25), halved.
            game.click(560, 480)
            self.assertLogged(game, "down green mouse_down 1", -0.125, -0.125)
            self.assertLogged(game, "up green mouse_up 1", -0.125, -0.125)
            # The pointer enters red on its way to the right button's click
            # (X button 3, the engine's button 2).
            game.click(720, 320, button=3)
            self.assertLogged(game, "enter red nil 0", 0.125, 0.125)
            self.assertLogged(game, "down red mouse_down 2", 0.125, 0.125)
            # Outside the scene only the background answers, in world units;
            # on the way there the pointer leaves red.
            game.click(160, 160)
            self.assertLogged(game, "exit red nil 0", -0.75, 0.375)
            self.assertLogged(game, "down background mouse_down 1", -1, 0.5)
            # Moving onto red enters it once; moving off exits.
            game.move(300, 320)
            game.move(688, 288)
            self.assertLogged(game, "enter red nil 0", 0.075, 0.175, count=2)
            game.move(700, 300)
            game.move(900, 300)
            self.assertLogged(game, "exit red nil 0", 0.40625, 0.15625, count=2)
            game.key("space")
            game.wait_line(r": key space$")
            lines = game.lines()
            self.assertEqual(len([l for l in lines if ": enter red" in l]), 2, lines)
            self.assertEqual(len([l for l in lines if ": exit red" in l]), 2, lines)
            self.assertEqual(len([l for l in lines if ": down " in l]), 3, lines)
            game.close()
            self.assertEqual(game.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
