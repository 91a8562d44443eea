"""The bundled demo game: the stock library's root, hooks, tweens and buttons, its
sound and its physics corner."""
import os
import unittest

from karvel_e2e import Game, GameTestCase

DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")

RED_BOX = (229, 51, 51)
BACKGROUND = (26, 26, 77)
# Window pixels of the box's two stops and of the button, in a 960 x 640
# window showing the stock world of -1.5..1.5 by -1..1.
LEFT_STOP, RIGHT_STOP, BUTTON = (160, 224), (800, 224), (480, 528)
BALL = (60, 200, 255)
# Where the fourth ball, the first one B drops, comes to rest on the floor
# of the physics corner: world (1.35, -0.85).
FOURTH_BALL = (912, 592)


class DemoTest(GameTestCase):
    def test_a_click_on_the_button_moves_the_box(self):
        with Game(DEMO) as game:
            game.wait_window()
            game.wait_line(r"main\.lua:\d+: demo ready$")
            self.assertPixelsShown(game, {LEFT_STOP: RED_BOX, RIGHT_STOP: BACKGROUND})

            game.click(*BUTTON)
            game.wait_line(r": box to the right$")
            game.wait_line(r": box at the right$")
            self.assertPixelsShown(game, {LEFT_STOP: BACKGROUND, RIGHT_STOP: RED_BOX})

            game.click(*BUTTON)
            game.wait_line(r": box at the left$")
            self.assertPixelsShown(game, {LEFT_STOP: RED_BOX, RIGHT_STOP: BACKGROUND})

            game.key("q")
            game.wait_line(r": bye$")
            self.assertEqual(game.wait_exit(), 0)

    def test_the_hint_comes_from_a_timer(self):
        with Game(DEMO) as game:
            game.wait_window()
            game.wait_line(r": click the green button to move the box$", timeout=20)
            game.close()
            self.assertEqual(game.wait_exit(), 0)

    def test_the_click_beeps_and_b_drops_a_ball(self):
        with Game(DEMO) as game:
            game.wait_window()
            game.wait_line(r"main\.lua:\d+: click sound loaded$")
            game.wait_line(r"main\.lua:\d+: demo ready$")
            game.wait_line(r"corner\.lua:\d+: ball 3 landed$")
            self.assertPixelsShown(game, {FOURTH_BALL: BACKGROUND})

            game.click(*BUTTON)
            game.wait_line(r": box at the right$")

            game.key("b")
            game.wait_line(r"corner\.lua:\d+: ball 4 landed$")
            self.assertPixelsShown(game, {FOURTH_BALL: BALL})

            game.key("q")
            game.wait_line(r": bye$")
            self.assertEqual(game.wait_exit(), 0)
            problems = [l for l in game.lines() if "rror" in l or "WARNING" in l or "Unable" in l]
            self.assertEqual(problems, [])


if __name__ == "__main__":
    unittest.main()
