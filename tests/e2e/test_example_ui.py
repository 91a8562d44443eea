"""The UI example, examples/ui: Karvel Memory, started, played to its end with
real clicks and read back from the window, then started again so the saved
best result shows."""
import os
import re
import unittest

from karvel_e2e import Game, HomeTestCase

UI = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "ui")
TITLE = "Karvel Memory"

HEADING = (140, 204, 255)       # the title's colour
GOLD = (255, 217, 77)           # "YOU WIN!"
CARD_BACK = (64, 89, 191)
CARD_FACE = (245, 240, 224)
MATCHED_FACE = (191, 242, 191)
HEADING_ROW = 110               # window row through the title (world y 210)
WIN_ROW = 170                   # through "YOU WIN!" (world y 150)
PLAY = (480, 430)               # the title's PLAY button
PLAY_PLAIN = (370, 430)         # a point of that button off its label
GREEN, GREEN_GLOW = (51, 166, 102), (66, 215, 133)
PLAY_AGAIN = (480, 390)         # the result panel's PLAY AGAIN button
MENU = (480, 610)               # the small MENU button under the cards


def card_centre(index):
    """The window point at the middle of card index (0 to 11), four to a row."""
    column, row = index % 4, index // 4
    return 300 + 120 * column, 190 + 150 * row


def card_plain(index):
    """A point of the card off its symbol and off the pattern on its back."""
    x, y = card_centre(index)
    return x + 8, y + 48


def near(a, b, tolerance=8):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def row_pixels(shot, row, colour):
    return sum(1 for x in range(shot.width) if near(shot.pixel(x, row), colour))


class MemoryTest(HomeTestCase):
    def cards_show(self, game, colours, what):
        """Waits until each card index shows its colour {index: colour}."""
        return self.shot_when(game, lambda s: all(near(s.pixel(*card_plain(i)), c) for i, c in colours.items()),
                              what)

    def assertNoErrors(self, game):
        for line in game.lines():
            self.assertRegex(line, r'^(main\.lua|\[string "-- Animators: [^"]*"\]):\d+: ', "a line the game did not log")
            self.assertNotRegex(line, r"rror|WARNING|Warning|ABORT|Unable")

    def test_play_to_the_end_and_keep_the_best(self):
        with Game(UI, home=self.home) as game:
            game.wait_window(title=TITLE)
            game.wait_line(r"^main\.lua:\d+: title, NO BEST YET$")
            # The title drops in from above the window.
            self.shot_when(game, lambda s: row_pixels(s, HEADING_ROW, HEADING) > 100, "the title in place")

            # PLAY glows while the pointer is over it.
            game.move(5, 5)
            self.shot_when(game, lambda s: near(s.pixel(*PLAY_PLAIN), GREEN), "PLAY in its own green")
            game.move(*PLAY_PLAIN)
            self.shot_when(game, lambda s: near(s.pixel(*PLAY_PLAIN), GREEN_GLOW), "PLAY glowing")
            game.click(*PLAY)
            game.wait_line(r": button PLAY$")
            deck = game.wait_line(r": deal( \w+){12}$").split("deal ")[1].split()
            self.assertEqual(sorted(set(deck)), ["circle", "cross", "diamond", "square", "star", "triangle"])
            self.assertTrue(all(deck.count(s) == 2 for s in deck), "every symbol twice")
            self.cards_show(game, {i: CARD_BACK for i in range(12)}, "twelve cards face down")

            # A wrong pair turns face up, then back down on its own.
            other = next(i for i in range(1, 12) if deck[i] != deck[0])
            game.click(*card_centre(0))
            game.click(*card_centre(other))
            game.wait_line(r": no pair$")
            self.cards_show(game, {0: CARD_FACE, other: CARD_FACE}, "the wrong pair face up")
            game.wait_line(r": turned back$")
            self.cards_show(game, {0: CARD_BACK, other: CARD_BACK}, "the wrong pair face down again")

            found = 0
            for first in range(12):
                if deck[first] is None:
                    continue
                second = deck.index(deck[first], first + 1)
                symbol, deck[first], deck[second] = deck[first], None, None
                found += 1
                game.click(*card_centre(first))
                game.click(*card_centre(second))
                game.wait_line(r": pair of %s, %d of 6$" % (symbol, found))
                self.cards_show(game, {first: MATCHED_FACE, second: MATCHED_FACE}, "a found pair stays up")

            game.wait_line(r": won in 7 moves, BEST 7 MOVES IN \d:\d\d$")
            game.wait_line(r": result shown$")
            self.shot_when(game, lambda s: row_pixels(s, WIN_ROW, GOLD) > 40, "YOU WIN! on the result panel")

            game.click(*PLAY_AGAIN)
            game.wait_line(r": button PLAY AGAIN$")
            game.wait_line(r": deal( \w+){12}$", count=2)
            self.cards_show(game, {i: CARD_BACK for i in range(12)}, "a new deal face down")
            self.assertEqual(row_pixels(game.screenshot(), WIN_ROW, GOLD), 0, "the result panel is gone")

            game.click(*MENU)
            game.wait_line(r": button MENU$")
            game.wait_line(r": title, BEST 7 MOVES IN \d:\d\d$")
            self.shot_when(game, lambda s: row_pixels(s, HEADING_ROW, HEADING) > 100, "the title again")
            self.assertFalse(near(game.screenshot().pixel(*card_plain(0)), CARD_BACK), "the cards are gone")

            game.key("Escape")
            game.wait_line(r": bye$")
            self.assertEqual(game.wait_exit(), 0)
            self.assertNoErrors(game)

        with Game(UI, home=self.home) as game:
            game.wait_window(title=TITLE)
            game.wait_line(r"^main\.lua:\d+: title, BEST 7 MOVES IN \d:\d\d$")
            game.close()
            self.assertEqual(game.wait_exit(), 0)
            self.assertNoErrors(game)


if __name__ == "__main__":
    unittest.main()
