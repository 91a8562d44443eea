"""The effects example, examples/beacon: started, steered and fired with real
key presses, and read back from the window."""
import os
import unittest

from karvel_e2e import Game, GameTestCase

BEACON = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "beacon")

BACKGROUND = (13, 18, 41)  # the sky's blue, before the scanlines


def gold(p):
    r, g, b = p
    return r > 120 and g > 70 and b < 0.5 * r


def bolt(p):
    r, g, b = p
    return b > 150 and g > 120


def count(shot, box, kind):
    x1, y1, x2, y2 = box
    return sum(1 for x in range(x1, x2) for y in range(y1, y2) if kind(shot.pixel(x, y)))


def beacon_box(x):
    """Around the beacon at world x: one unit per pixel, (0, 0) in the middle."""
    return (480 + x - 40, 480, 480 + x + 40, 560)


class BeaconTest(GameTestCase):
    def test_steer_charge_and_fire(self):
        with Game(BEACON) as game:
            game.wait_window(title="Beacon")
            game.wait_line(": beacon ready$")
            first = self.shot_when(game, lambda s: count(s, beacon_box(0), gold) > 300, "the beacon in the middle")

            # The scanline pass: every third row of the sky is darker.
            levels = {}
            for y in range(60, 120):
                p = first.pixel(20, y)
                if max(p) < 60:
                    levels.setdefault(y % 3, set()).add(sum(p))
            dark = [k for k, v in levels.items() if max(v) < sum(BACKGROUND) * 0.85]
            self.assertEqual(len(dark), 1, levels)

            game.hold("Right", 0.5)
            self.shot_when(game, lambda s: count(s, beacon_box(0), gold) < 50 and
                           any(count(s, beacon_box(x), gold) > 300 for x in range(60, 220, 20)), "the beacon moved right")

            game.hold("space", 0.6)
            charge = float(game.wait_line(r": fired, charge ").split()[-1])
            self.assertGreater(charge, 0.2)
            self.shot_when(game, lambda s: count(s, (300, 0, 800, 400), bolt) > 100, "the bolt")

            game.key("Down", "Down")
            game.wait_line(r": volume 0\.8$")
            game.key("Escape")
            self.assertEqual(game.wait_exit(), 0)
            bad = [l for l in game.lines()
                   if any(word in l for word in ("rror", "WARNING", "Warning", "ABORTING", "traceback"))]
            self.assertEqual(bad, [], "\n".join(game.lines()))


if __name__ == "__main__":
    unittest.main()
