"""Particle systems in the real binary: a stream advanced by the frame loop,
paused and resumed by keys, and a cloud emitted once that stays put."""
import os
import time
import unittest

from karvel_e2e import Game, GameTestCase

GAME = os.path.join(os.path.dirname(os.path.abspath(__file__)), "particles_game")

RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLACK = (0, 0, 0)
STREAM_ROW = 220  # world y = 100


def pixel_of(x, y):
    """The window pixel of world point (x, y)."""
    return int(round(480 + x)), int(round(320 - y))


def stream_head(image):
    """The rightmost red pixel of the stream's row, or None."""
    for x in range(image.width - 1, -1, -1):
        if max(abs(a - e) for a, e in zip(image.pixel(x, STREAM_ROW), RED)) <= 3:
            return x
    return None


class ParticlesTest(GameTestCase):
    def wait_head_past(self, game, x, timeout=10):
        deadline = time.time() + timeout
        while True:
            head = stream_head(game.screenshot())
            if (head is not None and head > x) or time.time() > deadline:
                return head
            time.sleep(0.05)

    def test_stream_flows_pauses_and_resumes(self):
        with Game(GAME) as game:
            game.wait_window()
            game.wait_line(r"main\.lua:\d+: particles ready$")
            start_x, _ = pixel_of(-400, 100)
            first = self.wait_head_past(game, start_x + 10)
            self.assertIsNotNone(first)
            self.assertGreater(first, start_x + 10, "the stream leaves its source")
            image = game.screenshot()
            # Continuous from the source to the head, nothing behind the source.
            for x in range(start_x, stream_head(image) - 4, 3):
                self.assertColor(image.pixel(x, STREAM_ROW), RED, msg="stream at x %d" % x)
            self.assertColor(image.pixel(start_x - 6, STREAM_ROW), BLACK)
            self.assertColor(image.pixel(start_x + 20, STREAM_ROW - 8), BLACK)

            game.key("p")
            game.wait_line(r": paused$")
            time.sleep(0.2)
            paused = stream_head(game.screenshot())
            time.sleep(0.5)
            self.assertEqual(stream_head(game.screenshot()), paused, "a paused stream stays put")

            game.key("r")
            game.wait_line(r": resumed$")
            moved = self.wait_head_past(game, paused + 20)
            self.assertGreater(moved, paused + 20, "the stream flows again")

            game.key("q")
            game.wait_line(r": bye$")
            self.assertEqual(game.wait_exit(), 0)
            problems = [l for l in game.lines() if "rror" in l or "WARNING" in l]
            self.assertEqual(problems, [])

    def test_cloud_stays_inside_its_area(self):
        with Game(GAME) as game:
            game.wait_window()
            game.wait_line(r"main\.lua:\d+: particles ready$")
            time.sleep(0.3)
            image = game.screenshot()
            area = [pixel_of(x, -100 + y) for x in range(-56, 57, 8) for y in range(-56, 57, 8)]
            green = sum(image.pixel(*p) == GREEN for p in area)
            self.assertGreater(green, 140, "400 particles of 8 x 8 cover most of the 128 x 128 area")
            for x, y in [(0, -100 + 70), (0, -100 - 70), (70, -100), (-70, -100)]:
                self.assertColor(image.pixel(*pixel_of(x, y)), BLACK, msg="outside at (%d, %d)" % (x, y))
            time.sleep(0.3)
            later = game.screenshot()
            self.assertEqual([later.pixel(*p) for p in area], [image.pixel(*p) for p in area],
                             "particles without speed stay where they were born")
            game.close()
            self.assertEqual(game.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
