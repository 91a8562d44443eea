"""karvel --test: the guide's game passes its own tests; a planted fault in its score rule
fails them, with the actual and the difference picture written; the runner's other
answers (no tests, a broken test file, a game error, a drag, saves kept apart) are one
line each."""
import os
import re
import subprocess
import unittest

from docs_support import write_guide_game
from karvel_e2e import BINARY, GameTestCase, pixel_world_config


def read_png(path):
    """(width, height, rows of (r, g, b, a)) through ImageMagick."""
    out = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                          check=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    pixels = [tuple(out[i:i + 4]) for i in range(0, len(out), 4)]
    return width, height, [pixels[r * width:(r + 1) * width] for r in range(height)]


class GameTestsTestCase(GameTestCase):
    def run_tests(self, game_dir):
        home = os.path.join(self.scratch, "home")
        os.makedirs(home, exist_ok=True)
        out = subprocess.run([BINARY, "--test", game_dir], capture_output=True, text=True, timeout=300,
                             env=dict(os.environ, HOME=home))
        self.assertEqual(os.listdir(home), [], "the tests leave the player's home alone")
        return out.returncode, out.stdout.splitlines(), out.stderr


class GuideGameTest(GameTestsTestCase):
    def test_the_guides_game_passes_its_tests(self):
        game_dir = write_guide_game(os.path.join(self.scratch, "guide"))
        status, lines, err = self.run_tests(game_dir)
        self.assertEqual(lines, [
            "ok    tests/test_catch.lua: a click starts a round and the ball falls",
            "ok    tests/test_catch.lua: a caught ball scores a point",
            "ok    tests/test_catch.lua: three misses end the round and keep the best score",
            "karvel: 3 tests, 0 failed",
        ], err)
        self.assertEqual(status, 0)
        self.assertEqual(sorted(os.listdir(os.path.join(game_dir, "tests"))), ["one_point.png", "test_catch.lua"])

    def test_a_changed_score_rule_fails_with_its_difference_picture(self):
        game_dir = write_guide_game(os.path.join(self.scratch, "guide"))
        main = os.path.join(game_dir, "main.lua")
        with open(main) as f:
            text = f.read()
        self.assertIn("score = score + 1", text)
        with open(main, "w") as f:
            f.write(text.replace("score = score + 1", "score = score + 2"))
        status, lines, err = self.run_tests(game_dir)
        self.assertEqual(status, 1)
        tests = os.path.join(game_dir, "tests")
        self.assertEqual(lines[0], "ok    tests/test_catch.lua: a click starts a round and the ball falls")
        self.assertRegex(lines[1], r"^FAIL  tests/test_catch\.lua: a caught ball scores a point: the frame differs "
                                   r"from %s in \d+ of \d+ pixels \(tolerance 8\); see %s and %s \(.*test_catch\.lua:\d+\)$"
                         % tuple(re.escape(os.path.join(tests, n))
                                 for n in ("one_point.png", "one_point.actual.png", "one_point.diff.png")))
        self.assertRegex(lines[2], r"^FAIL  tests/test_catch\.lua: three misses end the round and keep the best "
                                   r"score: the best score is 2, expected 1 \(")
        self.assertEqual(lines[3], "karvel: 3 tests, 2 failed")

        width, height, expected = read_png(os.path.join(tests, "one_point.png"))
        actual = read_png(os.path.join(tests, "one_point.actual.png"))
        diff = read_png(os.path.join(tests, "one_point.diff.png"))
        self.assertEqual((actual[0], actual[1]), (width, height))
        self.assertEqual((diff[0], diff[1]), (width, height))
        changed = [(x, y) for y in range(height) for x in range(width)
                   if max(abs(a - e) for a, e in zip(actual[2][y][x], expected[y][x])) > 8]
        red = [(x, y) for y in range(height) for x in range(width) if diff[2][y][x] == (255, 0, 0, 255)]
        self.assertGreater(len(changed), 20, "the actual picture shows another score")
        self.assertEqual(sorted(red), sorted(changed), "the difference picture marks exactly the changed pixels")
        # The numbers differ, the words do not: the red is in the score's digit.
        self.assertTrue(all(x < width // 2 for x, _ in red), "only SCORE's digit changed")


GAME_FILES = {
    "config.lua": pixel_world_config("e2egametests"),
    "main.lua": """
kr.RestoreState()
kr.state.clicks = kr.state.clicks or 0
local square = kr.Translate(kr.Tint(kr.Rect(-20, -20, 20, 20), 1, 1, 1, 1), 0, 0)
kr.root.child = square
local dragging = false
kr.AddMouseDownHandler(kr.root, function(event)
  kr.state.clicks = kr.state.clicks + 1
  kr.SaveState()
  dragging = math.abs(event.x - square.x) <= 20 and math.abs(event.y - square.y) <= 20
end)
kr.AddMouseMoveHandler(kr.root, function(event)
  if dragging then square.x, square.y = event.x, event.y end
end)
kr.AddMouseUpHandler(kr.root, function() dragging = false end)
local stock_advance = kr.Advance
function kr.Advance(dt)
  stock_advance(dt)
  if kr.IsKeyDown("up") then square.y = square.y + 1 end
  if kr.state.explode then error("the game broke") end
end
""",
}


class RunnerTest(GameTestsTestCase):
    def game_with_tests(self, tests):
        files = dict(GAME_FILES)
        for name, text in tests.items():
            files["tests/" + name] = text
        return self.game("game", files)

    def test_input_saves_and_checks(self):
        game_dir = self.game_with_tests({"test_input.lua": """
test("a drag moves the square", function(t)
  t:drag(0, 0, 100, -50)
  local square = t:find("kr.Translate")
  t:expect(square.x, 100, "x")
  t:expect(square.y, -50, "y")
end)
test("a held key is down for kr.IsKeyDown", function(t)
  t:hold("up")
  t:steps(10)
  t:release("up")
  t:steps(10)
  t:expect(t:find("kr.Translate").y, 10, "y")
end)
test("the click of the first test was not saved for this one", function(t)
  t:expect(kr.state.clicks, 0, "clicks")
  t:click(300, 300)
  t:expect(kr.state.clicks, 1, "clicks")
end)
test("os.time is the same in every run, os.clock follows the steps", function(t)
  local start = os.clock()
  t:steps(60)
  t:near(os.clock() - start, 1, 1e-9, "a second of steps")
  t:expect(os.time(), 1700000001, "os.time")
end)
test("a failed check names its line", function(t)
  t:near(t:find("kr.Translate").x, 5, 0.5, "x")
end)
test("a missing node is a failure", function(t)
  t:find("kr.Sprite")
end)
"""})
        status, lines, err = self.run_tests(game_dir)
        self.assertEqual(status, 1)
        self.assertEqual(lines[:4], [
            "ok    tests/test_input.lua: a drag moves the square",
            "ok    tests/test_input.lua: a held key is down for kr.IsKeyDown",
            "ok    tests/test_input.lua: the click of the first test was not saved for this one",
            "ok    tests/test_input.lua: os.time is the same in every run, os.clock follows the steps",
        ], err)
        self.assertRegex(lines[4], r"^FAIL  tests/test_input\.lua: a failed check names its line: x is 0, expected 5 "
                                   r"within 0\.5 \(.*tests/test_input\.lua:27\)$")
        self.assertRegex(lines[5], r"^FAIL  tests/test_input\.lua: a missing node is a failure: no kr\.Sprite under "
                                   r"kr\.root \(.*tests/test_input\.lua:30\)$")
        self.assertEqual(lines[6], "karvel: 6 tests, 2 failed")

    def test_files_that_cannot_run(self):
        game_dir = self.game_with_tests({
            "test_a_syntax.lua": "test('x', function(t) end\n",
            "test_b_empty.lua": "-- nothing yet\n",
            "test_c_unknown_key.lua": "test('a key that does not exist', function(t) t:press('hyper') end)\n",
            "not_a_test.lua": "error('never run')\n",
        })
        status, lines, err = self.run_tests(game_dir)
        self.assertEqual(status, 1)
        self.assertEqual(len(lines), 4, "\n".join(lines))
        self.assertRegex(lines[0], r"^FAIL  tests/test_a_syntax\.lua: .*test_a_syntax\.lua:2: .*expected")
        self.assertEqual(lines[1], "FAIL  tests/test_b_empty.lua: the file registers no test "
                                   "(test(\"name\", function(t) ... end))")
        self.assertRegex(lines[2], r"^FAIL  tests/test_c_unknown_key\.lua: a key that does not exist: .*no key is "
                                   r"named hyper")
        self.assertEqual(lines[3], "karvel: 3 tests, 3 failed")

    def test_a_game_error_fails_the_test_and_ends_the_run(self):
        game_dir = self.game_with_tests({"test_error.lua": """
test("the game raises an error", function(t)
  kr.state.explode = true
  t:steps(1)
end)
"""})
        status, lines, err = self.run_tests(game_dir)
        self.assertEqual(status, 1)
        self.assertIn("the game broke", err)
        self.assertEqual(lines, ["FAIL  tests/test_error.lua: the game raises an error: the game stopped with the "
                                 "script error above"])

    def test_a_game_without_tests(self):
        game_dir = self.game("bare", dict(GAME_FILES))
        status, lines, err = self.run_tests(game_dir)
        self.assertEqual(status, 1)
        self.assertEqual(err.strip(), "karvel: no tests in %s/tests (test files are named test_*.lua)" % game_dir)


if __name__ == "__main__":
    unittest.main()
