"""The rendering showcase, examples/showcase: started, played to its end with
real key presses, and read back from the window."""
import os
import unittest

from karvel_e2e import Game, GameTestCase

SHOWCASE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "showcase")

FRONT_CRYSTAL = (455, 380, 505, 480)   # window box around the crystal in front
RIGHT_CRYSTAL = (730, 300, 810, 400)   # the crystal front-right of it
TITLE = (260, 20, 700, 80)             # the waving banner drawn from the render target
MESSAGE = (280, 100, 680, 140)         # where the end message appears


def count(shot, box, kind):
    x1, y1, x2, y2 = box
    return sum(1 for x in range(x1, x2, 2) for y in range(y1, y2, 2) if kind(shot.pixel(x, y)))


def gold(p):
    r, g, b = p
    return r > 150 and g > 100 and b < 0.6 * r


def blue(p):
    r, g, b = p
    return b > r + 30 and b > 60


def dark_crystal(p):
    """The unlit crystals' violet blue, told from the floor's grey blue."""
    r, g, b = p
    return b > 1.5 * g and b > 40


def title_rows(shot):
    """Per column of the banner, the first row with the title's ink: the wave moves them."""
    x1, y1, x2, y2 = TITLE
    rows = []
    for x in range(x1, x2, 8):
        ink = [y for y in range(y1, y2) if max(shot.pixel(x, y)) > 120]
        rows.append(ink[0] if ink else None)
    return rows


class ShowcaseTest(GameTestCase):
    def test_play_to_the_end(self):
        with Game(SHOWCASE) as game:
            game.wait_window()
            game.wait_line(": showcase ready$")
            first = self.shot_when(game, lambda s: count(s, FRONT_CRYSTAL, dark_crystal) > 50
                                   and count(s, TITLE, blue) > 50, "a dark crystal in front, the blue banner")
            self.assertEqual(count(first, FRONT_CRYSTAL, gold), 0)
            self.assertEqual(count(first, MESSAGE, gold), 0)

            # The banner waves: the title's top edge moves from frame to frame.
            self.shot_when(game, lambda s: title_rows(s) != title_rows(first), "the banner waving")

            game.key("space")
            game.wait_line(": lit crystal 1, 1 of 5$")
            self.shot_when(game, lambda s: count(s, FRONT_CRYSTAL, gold) > 50, "the front crystal lit")

            # Turning brings a dark crystal to the front; the lit one moves to the right.
            game.key("Right")
            self.shot_when(game, lambda s: count(s, FRONT_CRYSTAL, dark_crystal) > 50 and count(s, FRONT_CRYSTAL, gold) == 0
                           and count(s, RIGHT_CRYSTAL, gold) > 30, "the garden turned")

            for lit in range(2, 6):
                game.key("space")
                game.wait_line(": lit crystal \\d, %d of 5$" % lit)
                game.key("Right")
            game.wait_line(": the garden glows$")
            end = self.shot_when(game, lambda s: count(s, MESSAGE, gold) > 50, "the end message")
            self.assertEqual(count(end, FRONT_CRYSTAL, dark_crystal), 0, "every crystal lit")
            self.shot_when(game, lambda s: count(s, TITLE, gold) > 50, "the title turned gold")

            game.key("r")
            self.shot_when(game, lambda s: count(s, FRONT_CRYSTAL, dark_crystal) > 50 and count(s, MESSAGE, gold) == 0,
                           "a fresh garden after R")

            game.key("Escape")
            self.assertEqual(game.wait_exit(), 0)
            bad = [l for l in game.lines()
                   if any(word in l for word in ("rror", "WARNING", "Warning", "ABORTING", "traceback"))]
            self.assertEqual(bad, [], "\n".join(game.lines()))


if __name__ == "__main__":
    unittest.main()
