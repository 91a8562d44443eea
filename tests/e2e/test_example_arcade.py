"""The arcade example, examples/arcade: started, played with real key presses
and read back from the window, twice, so the saved best score shows."""
import os
import re
import unittest

from karvel_e2e import Game, HomeTestCase

ARCADE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "arcade")

BACKGROUND = (13, 13, 31)
PADDLE = (230, 230, 255)
TITLE = (128, 204, 255)
PADDLE_ROW = 590     # window row through the paddle (world y -270)
TITLE_ROW = 330      # through the title text (world y -10)
BEST_BOX = (700, 10, 960, 40)   # the best score at the top right
SCORE_BOX = (60, 10, 300, 40)


def window_pixel(x, y):
    """The window pixel of a world point: one unit per pixel, origin at the centre."""
    return (int(round(x)) + 480, 320 - int(round(y)))


def near(a, b, tolerance=6):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def ink(shot, box):
    """How many pixels of the box are not background."""
    x1, y1, x2, y2 = box
    return sum(1 for x in range(x1, x2) for y in range(y1, y2) if not near(shot.pixel(x, y), BACKGROUND))


def colourful(shot, box):
    """Pixels of the box that are strongly coloured (sparks, not the grey ball)."""
    x1, y1, x2, y2 = box
    count = 0
    for x in range(max(0, x1), min(shot.width, x2)):
        for y in range(max(0, y1), min(shot.height, y2)):
            p = shot.pixel(x, y)
            if max(p) - min(p) > 40 and not near(p, BACKGROUND, 20):
                count += 1
    return count


def smoothed(shot, box):
    """Pixels of the box between the background and white: the soft edges of vector glyphs,
    which the pixel font never has."""
    x1, y1, x2, y2 = box
    return sum(1 for x in range(x1, x2) for y in range(y1, y2)
               if not near(shot.pixel(x, y), BACKGROUND, 12) and not near(shot.pixel(x, y), (255, 255, 255), 12))


def title_pixels(shot, colour):
    return sum(1 for x in range(960) if near(shot.pixel(x, TITLE_ROW), colour))


def paddle_span(shot):
    """The first and last column of the paddle's colour along its row."""
    xs = [x for x in range(shot.width) if near(shot.pixel(x, PADDLE_ROW), PADDLE)]
    return (xs[0], xs[-1]) if xs else None


class ArcadeTest(HomeTestCase):
    def assertNoErrors(self, game):
        for line in game.lines():
            self.assertRegex(line, r"^main\.lua:\d+: ", "a line the game did not log")
            self.assertNotRegex(line, r"rror|WARNING|Warning|ABORT|Unable")

    def test_play_breaks_bricks_moves_the_paddle_and_keeps_the_best_score(self):
        with Game(ARCADE, home=self.home) as game:
            game.wait_window()
            game.wait_line(r"^main\.lua:\d+: title, best 0$")
            title = game.wait_shot(lambda shot: title_pixels(shot, TITLE) > 100)
            self.assertGreater(title_pixels(title, TITLE), 100, "the title is drawn")
            self.assertEqual(paddle_span(title), (420, 539), "the paddle waits in the middle")
            self.assertGreater(smoothed(title, SCORE_BOX), 20, "the score line is drawn in the vector font")

            game.key("space")
            game.wait_line(r": new game$")
            game.hold("Left", 0.3)
            moved = paddle_span(game.wait_shot(lambda shot: (paddle_span(shot) or (480,))[0] < 380))
            self.assertLess(moved[0], 380, "the paddle went left")
            self.assertEqual(moved[1] - moved[0], 119, "the whole paddle moved")

            game.key("space")
            game.wait_line(r": serve$")
            line = game.wait_line(r": brick at -?\d+ -?\d+ broken, score \d+$")
            x, y = map(int, re.search(r"brick at (-?\d+) (-?\d+)", line).groups())
            brick = window_pixel(x, y)
            self.assertColor(title.pixel(*brick), (77, 153, 255), msg="a blue brick was there")
            # Its sparks fly out below the row of bricks; they live half a
            # second, so they are looked for before anything slower.
            below = (brick[0] - 90, brick[1] + 16, brick[0] + 90, brick[1] + 110)
            shot = game.wait_shot(lambda shot: colourful(shot, below) > 3, timeout=2)
            self.assertGreater(colourful(shot, below), 3, "sparks below the broken brick")
            self.assertPixelsShown(game, {brick: BACKGROUND})
            score_ink = ink(title, SCORE_BOX)
            shot = game.wait_shot(lambda shot: ink(shot, SCORE_BOX) > score_ink)
            self.assertGreater(ink(shot, SCORE_BOX), score_ink, "the score grew")

            game.key("Escape")
            game.wait_line(r": bye$")
            self.assertEqual(game.wait_exit(), 0)
            self.assertNoErrors(game)
            best = max(int(s) for s in re.findall(r"score (\d+)$", "\n".join(game.lines()), re.M))

        with Game(ARCADE, home=self.home) as game:
            game.wait_window()
            game.wait_line(r"^main\.lua:\d+: title, best %d$" % best)
            best_ink = ink(title, BEST_BOX)
            shot = game.wait_shot(lambda shot: ink(shot, BEST_BOX) > best_ink)
            self.assertGreater(ink(shot, BEST_BOX), best_ink, "the best score shows")
            game.close()
            self.assertEqual(game.wait_exit(), 0)
            self.assertNoErrors(game)

    def test_losing_every_ball_ends_the_game(self):
        with Game(ARCADE, home=self.home) as game:
            game.wait_window()
            game.wait_line(r": title, best 0$")
            game.key("space")
            game.wait_line(r": new game$")
            # The paddle waits at the left wall while the ball is served from
            # there up and to the right, and it is not moved again.
            game.hold("Left", 1.0)
            for lost in (2, 1, 0):
                game.key("space")
                game.wait_line(r": serve$", count=3 - lost)
                game.wait_line(r": ball lost, %d left$" % lost, timeout=60)
            line = game.wait_line(r": game over with score \d+, best \d+$")
            shot = game.wait_shot(lambda shot: title_pixels(shot, (255, 102, 102)) > 100)
            self.assertGreater(title_pixels(shot, (255, 102, 102)), 100, "GAME OVER is drawn")
            game.key("Escape")
            self.assertEqual(game.wait_exit(), 0)
            self.assertNoErrors(game)


if __name__ == "__main__":
    unittest.main()
