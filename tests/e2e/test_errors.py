"""Fatal script errors inside the engine's own calls: actions, event handlers,
tweens' done functions, timers, animator threads and contact callbacks. Each report keeps the
game's frames, innermost first, between the error text and the abort line."""
import re
import unittest

from karvel_e2e import Game, GameTestCase

CONFIG = 'kr.config.short_name = "e2eerrors"\n'

# Three calls deep; the lines are fixed so the frames can be named exactly.
PRELUDE = """local function apply_damage(player)
  error("player has no health")
end

local function hit(player)
  apply_damage(player)
  return 1
end

function update_player(player)
  hit(player)
  return 1
end

node = kr.Translate()
kr.root.child = node
log("ready")
"""

GAME_FRAMES = [
    "\tmain.lua:2: in function 'apply_damage'",
    "\tmain.lua:6: in function 'hit'",
    "\tmain.lua:11: in function 'update_player'",
]

# The trigger starts on line 18, after the prelude.
CASES = {
    "action": ("kr.AddAction(node, function(dt)\n  update_player({})\nend)\n", "\tmain.lua:19: in function <main.lua:18>"),
    "tween done": ('kr.AddTween(node, "x", 1, 0.1, 0, nil, function(n)\n  update_player(n)\nend)\n',
                   "\tmain.lua:19: in function <main.lua:18>"),
    "timer in an action": ("kr.Timer(0.05, function()\n  update_player({})\nend)\n"
                           "kr.AddAction(node, function(dt) kr.AdvanceGlobalTimers(dt) end)\n",
                           "\tmain.lua:19: in function 'action'"),
    "animator thread": ("local animator = kr.Animator(function()\n  kr.Wait(0.05)\n  update_player({})\nend)\n"
                        "kr.AddAction(node, function(dt) animator:Advance(dt) end)\n",
                        "\tmain.lua:20: in function <main.lua:18>"),
    "contact callback": ("local world = box2d.World(0, -10)\n"
                         "world:Body({type = 'static'}):Polygon({-5, -1, 5, -1, 5, 0, -5, 0})\n"
                         "world:Body({y = 0.3}):Circle(0.25, 0, 0)\n"
                         "world:PreSolve(function(contact)\n  update_player(contact)\nend)\n"
                         "kr.AddAction(node, function(dt) world:Step(dt) end)\n",
                         "\tmain.lua:22: in function <main.lua:21>"),
}

CLICK = ("kr.AddMouseDownHandler(node, function(event)\n  update_player({})\nend)\n",
         "\tmain.lua:19: in function <main.lua:18>")


class TracebackTest(GameTestCase):
    def check_report(self, game, trigger_frame):
        self.assertEqual(game.wait_exit(), 1, "\n".join(game.lines()))
        lines = game.lines()
        report = "\n".join(lines)
        first = lines.index("main.lua:2: player has no health")
        self.assertEqual(lines[first + 1], "stack traceback:", report)
        self.assertEqual(lines[first + 2], "\t[C]: in function 'error'", report)
        self.assertEqual(lines[first + 3:first + 6], GAME_FRAMES, report)
        frames = lines[first + 2:-1]
        self.assertIn(trigger_frame, frames, report)
        self.assertGreater(frames.index(trigger_frame), frames.index(GAME_FRAMES[-1]), "innermost first")
        self.assertEqual(sum(l == "stack traceback:" for l in lines), 1, "one traceback, not two:\n" + report)
        self.assertTrue(all(l.startswith("\t") for l in frames), report)
        self.assertRegex(lines[-1], r"^\S+\.cpp:\d+: ABORTING$")
        return frames

    def test_errors_in_engine_calls_keep_the_game_frames(self):
        for name, (trigger, trigger_frame) in CASES.items():
            with self.subTest(name):
                files = {"config.lua": CONFIG, "main.lua": PRELUDE + trigger}
                with Game(self.game(name.replace(" ", "_"), files)) as game:
                    self.check_report(game, trigger_frame)

    def test_animator_thread_frames_come_before_the_resumer(self):
        trigger, trigger_frame = CASES["animator thread"]
        files = {"config.lua": CONFIG, "main.lua": PRELUDE + trigger}
        with Game(self.game("animator", files)) as game:
            frames = self.check_report(game, trigger_frame)
            self.assertLess(frames.index(trigger_frame), frames.index("\tmain.lua:22: in function <main.lua:22>"),
                            "\n".join(frames))

    def test_error_in_a_handler_reached_by_a_click(self):
        trigger, trigger_frame = CLICK
        files = {"config.lua": CONFIG, "main.lua": PRELUDE + trigger}
        with Game(self.game("click", files)) as game:
            game.wait_window()
            game.wait_line(": ready$")
            game.click(480, 320)
            self.check_report(game, trigger_frame)

    def test_an_uncaught_error_in_an_imported_file_is_fatal_with_its_frames(self):
        files = {"config.lua": CONFIG, "main.lua": 'log("ready")\nimport("broken")\n',
                 "broken.lua": "local function fail()\n  error(\"broken on purpose\")\nend\nfail()\n"}
        with Game(self.game("import", files)) as game:
            self.assertEqual(game.wait_exit(), 1, "\n".join(game.lines()))
            lines = game.lines()
            report = "\n".join(lines)
            self.assertIn("broken.lua:2: broken on purpose", lines, report)
            self.assertIn("\tbroken.lua:2: in function 'fail'", lines, report)
            self.assertIn("\tmain.lua:2: in main chunk", lines, report)
            self.assertEqual(sum(l == "stack traceback:" for l in lines), 1, report)


if __name__ == "__main__":
    unittest.main()
