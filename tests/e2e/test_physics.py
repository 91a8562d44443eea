"""Physics in the real binary: bodies fall and rest under gravity, are
drawn with their debug outlines, take clicks in their own coordinates,
and the same game comes to the same exact state every run."""
import os
import re
import unittest

from karvel_e2e import Game, GameTestCase

GAME = os.path.join(os.path.dirname(os.path.abspath(__file__)), "physics_game")

GREEN = (0, 255, 0)
PALE_GREEN = (128, 255, 128)  # the box's half-white outline over its green child
GREY = (128, 128, 128)        # the ground's half-white outline
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def pixel_of(x, y):
    """The window pixel of world point (x, y)."""
    return int(round(480 + x)), int(round(320 - y))


class PhysicsTest(GameTestCase):
    def settle(self, game):
        line = game.wait_line(r": settled box ")
        values = [float(v) for v in line.split("settled ")[1].split() if re.match(r"-?[\d.]+$", v)]
        state = game.wait_line(r": state ").split(": state ")[1]
        return values, state

    def test_bodies_fall_rest_and_are_drawn_where_they_rest(self):
        with Game(GAME) as game:
            game.wait_window()
            (box_x, box_y, box_angle, ball_x, ball_y), _ = self.settle(game)
            # The box lies flat on the slab's top face (y -170), the ball on
            # the shelf that was given left to right.
            self.assertAlmostEqual(box_y, -145, delta=2.5)
            self.assertAlmostEqual(abs(box_angle) % 90, 0, delta=1)
            self.assertAlmostEqual(ball_x, 300, delta=1)
            self.assertAlmostEqual(ball_y, 120, delta=2.5)
            image = game.screenshot()
            checks = [
                (box_x, box_y, PALE_GREEN), (box_x + 20, box_y + 20, PALE_GREEN),
                (box_x, box_y + 40, BLACK),
                (0, -200, GREY), (300, -220, GREY), (0, -250, BLACK),
                (ball_x, ball_y, GREY), (ball_x, ball_y + 30, BLACK),
                (250, 80, BLACK), (-100, 150, BLACK),
            ]
            for x, y, color in checks:
                px, py = pixel_of(x, y)
                self.assertColor(image.pixel(px, py), color, msg="world (%g, %g) pixel (%d, %d) is %r, expected %r"
                                 % (x, y, px, py, image.pixel(px, py), color))
            # The shelf is a white line at y 100 from x 200 to 400.
            for x in (210, 300, 390):
                px, py = pixel_of(x, 100)
                column = [image.pixel(px, py + d) for d in (-1, 0, 1)]
                self.assertIn(WHITE, column, msg="shelf at x %d: %r" % (x, column))
            px, py = pixel_of(150, 100)
            self.assertColor(image.pixel(px, py), BLACK)
            game.close()
            self.assertEqual(game.wait_exit(), 0)

    def test_a_click_lands_in_the_box_own_coordinates(self):
        with Game(GAME) as game:
            game.wait_window()
            (box_x, box_y, box_angle, _, _), _ = self.settle(game)
            self.assertAlmostEqual(box_angle, 0, delta=1)
            px, py = pixel_of(box_x + 10, box_y + 12)
            game.click(px, py)
            line = game.wait_line(r": clicked ")
            x, y = [float(v) for v in line.split()[-2:]]
            self.assertAlmostEqual(x, 10, delta=1.5, msg=line)
            self.assertAlmostEqual(y, 12, delta=1.5, msg=line)
            game.click(*pixel_of(box_x + 60, box_y))
            game.close()
            self.assertEqual(game.wait_exit(), 0)
            self.assertEqual(len([l for l in game.lines() if ": clicked " in l]), 1, game.lines())

    def test_every_run_comes_to_the_same_exact_state(self):
        states = []
        for _ in range(2):
            with Game(GAME) as game:
                game.wait_window()
                _, state = self.settle(game)
                states.append(state)
                game.close()
                self.assertEqual(game.wait_exit(), 0)
        self.assertEqual(states[0], states[1])


if __name__ == "__main__":
    unittest.main()
