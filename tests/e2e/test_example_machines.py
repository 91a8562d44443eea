"""The machines example, examples/machines: started, driven with real key
presses, a crate dragged with the real mouse, and read back from the window."""
import os
import re
import subprocess
import time
import unittest

from karvel_e2e import Game, HomeTestCase

MACHINES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "machines")
BACKGROUND = (20, 23, 31)
CRATE = (236, 217, 172)  # under the half-white fill of the debug outlines


def window_pixel(x, y):
    """The window pixel of a world point: one unit per pixel, origin at the centre."""
    return (int(round(x)) + 480, 320 - int(round(y)))


def near(a, b, tolerance=6):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


class MachinesTest(HomeTestCase):
    def test_drive_drag_and_quit(self):
        with Game(MACHINES, home=self.home) as game:
            game.wait_window()
            game.wait_line(r"^main\.lua:\d+: ready$")
            if os.environ.get("KARVEL_SAVE_SHOTS"):
                time.sleep(1.5)
                subprocess.run(["import", "-window", game.window, os.environ["KARVEL_SAVE_SHOTS"]], check=True)

            # The first crate rests on the road at (-250, -230).
            crate = window_pixel(-250, -230)
            shot = game.wait_shot(lambda shot: near(shot.pixel(*crate), CRATE))
            self.assertTrue(near(shot.pixel(*crate), CRATE), "a crate there: %s" % (shot.pixel(*crate),))
            game.move(*crate)
            game.mouse_down()
            game.wait_line(r": grabbed a crate$")
            for step in range(1, 11):
                game.move(crate[0], crate[1] - step * 20)
                time.sleep(0.05)
            # Beside the held point, where the mouse joint's outline is drawn.
            lifted = window_pixel(-240, -40)
            shot = game.wait_shot(lambda shot: near(shot.pixel(*lifted), CRATE))
            self.assertTrue(near(shot.pixel(*lifted), CRATE), "the crate hangs under the pointer")
            self.assertFalse(near(shot.pixel(*crate), CRATE), "and left its place")
            game.mouse_up()
            game.wait_line(r": dropped the crate$")

            game.hold("Right", 1.2)
            x = int(re.search(r"car at (-?\d+)", game.wait_line(r": car at -?\d+$")).group(1))
            self.assertGreater(x, -300, "the motor drove the car to the right")

            game.key("Escape")
            game.wait_line(r": bye$")
            self.assertEqual(game.wait_exit(), 0)
            for line in game.lines():
                self.assertRegex(line, r"^main\.lua:\d+: ", "a line the game did not log")
                self.assertNotRegex(line, r"rror|WARNING|Warning|ABORT")


if __name__ == "__main__":
    unittest.main()
