"""The host: window, keyboard, quitting, closing and the full-screen switch."""
import os
import re
import time
import unittest

from karvel_e2e import Game, GameTestCase
from test_devlink import Tool

KEY_LOGGER = {
    "config.lua": 'kr.config.short_name = "e2ehost"\nlog("config fullscreen=" .. tostring(kr.IsFullScreen()))\n',
    "main.lua": """
log("main ran")
function kr.HandleEvent(e)
  log("event " .. tostring(e.event) .. " " .. tostring(e.key))
end
""",
}


class HostTest(GameTestCase):
    def test_window_title_and_mapped_keys(self):
        with Game(self.game("keys", KEY_LOGGER)) as game:
            game.wait_window()
            self.assertEqual(game.window_name(), "Daubery")
            self.assertEqual(game.geometry(), (960, 640))
            game.wait_line("main ran")
            cases = [("a", "A"), ("BackSpace", "del"), ("Delete", "del"), ("Shift_L", "shift"),
                     ("F1", "f1"), ("Pause", "unknown"), ("equal", "+"), ("bracketleft", "["),
                     ("Return", "enter")]
            for xkey, engine_key in cases:
                game.key(xkey)
                game.wait_line(": event key_down %s$" % re.escape(engine_key))
                game.wait_line(": event key_up %s$" % re.escape(engine_key))
            game.key("ctrl+Escape")
            game.wait_line(": event key_down esc$")
            self.assertEqual(game.wait_exit(), 0)

    def test_close_request_ends_the_loop(self):
        with Game(self.game("close", KEY_LOGGER)) as game:
            game.wait_window()
            game.wait_line("main ran")
            game.close()
            self.assertEqual(game.wait_exit(), 0)
            self.assertFalse([l for l in game.lines() if "ERROR" in l or "ABORTING" in l])

    def test_ctrl_f_switches_without_running_the_game_again(self):
        with Game(self.game("fullscreen", KEY_LOGGER)) as game:
            game.wait_window()
            game.wait_line("main ran")
            for expected in ((1280, 1024), (960, 640)):
                game.key("ctrl+f")
                deadline = time.time() + 10
                while game.geometry() != expected and time.time() < deadline:
                    time.sleep(0.05)
                self.assertEqual(game.geometry(), expected)
            lines = game.lines()
            self.assertEqual(len([l for l in lines if "config fullscreen=" in l]), 1, lines)
            self.assertEqual(len([l for l in lines if l.endswith("main ran")]), 1, lines)
            self.assertFalse([l for l in lines if ": event key_down F" in l], "Ctrl+F delivers no key event")
            game.key("ctrl+Escape")
            self.assertEqual(game.wait_exit(), 0)

    def test_unknown_config_keys_are_reported_once_each(self):
        files = {"config.lua": 'kr.config.short_name = "e2econfig"\nkr.config.vsinc = false\n'
                               'kr.config.tittle = "T"\nkr.config.zzzzzzzz = 1\n',
                 "main.lua": 'log("main ran")\nkr.Quit()\n'}
        with Game(self.game("config_keys", files)) as game:
            game.wait_line("main ran")
            self.assertEqual(game.wait_exit(), 0)
            warnings = sorted(l for l in game.lines() if "WARNING" in l)
        self.assertEqual(warnings, [
            "WARNING: unknown key 'tittle' in kr.config (did you mean 'title'?)",
            "WARNING: unknown key 'vsinc' in kr.config (did you mean 'vsync'?)",
            "WARNING: unknown key 'zzzzzzzz' in kr.config",
        ])

    def test_a_config_of_known_keys_prints_nothing(self):
        keys = ('kr.config.short_name = "e2econfig"\nkr.config.design_width = 800\nkr.config.design_height = 600\n'
                'kr.config.world_left, kr.config.world_right = -4, 4\n'
                'kr.config.world_bottom, kr.config.world_top = -3, 3\nkr.config.start_script = "main"\n'
                'kr.config.vsync = true\nkr.config.fixed_update_time = 1 / 60\nkr.config.show_mouse_cursor = true\n'
                'kr.config.fullscreen = false\nkr.config.letterbox = false\nkr.config.title = "T"\n')
        files = {"config.lua": keys, "main.lua": 'log("main ran")\nkr.Quit()\n'}
        with Game(self.game("config_known", files)) as game:
            game.wait_line("main ran")
            self.assertEqual(game.wait_exit(), 0)
            self.assertEqual([l for l in game.lines() if l != "main.lua:1: main ran"], [])

    def test_fullscreen_from_the_command_line(self):
        for args in (["-fullscreen"], ["--fullscreen"]):
            with Game(self.game("cmdline", KEY_LOGGER), *args) as game:
                game.wait_window()
                game.wait_line(": config fullscreen=true$")
                game.wait_line("main ran")
                self.assertEqual(game.geometry(), (1280, 1024))
                game.key("ctrl+Escape")
                self.assertEqual(game.wait_exit(), 0)


class ScriptFailureTest(GameTestCase):
    """A script error anywhere logs its text and a traceback, then aborts."""

    CONFIG = 'kr.config.short_name = "e2efail"\n'

    def run_failing(self, files, message):
        with Game(self.game("fail", files)) as game:
            status = game.wait_exit(timeout=20)
            lines = game.lines()
            self.assertEqual(status, 1, "\n".join(lines))
            index = next((i for i, l in enumerate(lines) if message in l), None)
            self.assertIsNotNone(index, "no %r in:\n%s" % (message, "\n".join(lines)))
            self.assertEqual(lines[index + 1], "stack traceback:", "\n".join(lines))
            self.assertRegex(lines[-1], r"^\S+\.cpp:\d+: ABORTING$")
            return lines

    def test_errors_in_every_entry_point(self):
        cases = [
            ("config", {"config.lua": 'error("bad config")'}, "config.lua:1: bad config"),
            ("start", {"config.lua": self.CONFIG, "main.lua": '\nerror("bad main")'}, "main.lua:2: bad main"),
            ("render", {"config.lua": self.CONFIG,
                        "main.lua": 'function kr.Render() error("bad render") end'}, "main.lua:1: bad render"),
            ("advance", {"config.lua": self.CONFIG,
                         "main.lua": 'function kr.Advance(dt) error("bad advance") end'}, "bad advance"),
            ("import", {"config.lua": self.CONFIG, "main.lua": 'import("lib")',
                        "lib.lua": 'local t = nil\nreturn t.field'}, "lib.lua:2: attempt to index local 't'"),
            ("direct constructor", {"config.lua": self.CONFIG, "main.lua": "\nkr.Image()"},
             "main.lua:2: Don't create an image directly. Use kr.LoadImages instead."),
            ("non-string", {"config.lua": self.CONFIG, "main.lua": "error({})"},
             "Unknown error (error object is not a string)."),
        ]
        for name, files, message in cases:
            with self.subTest(name):
                self.run_failing(files, message)

    def test_error_in_event_handler(self):
        files = {"config.lua": self.CONFIG,
                 "main.lua": 'log("ready")\nfunction kr.HandleEvent(e)\n  if e.event == "key_down" then error("bad event") end\nend'}
        with Game(self.game("event", files)) as game:
            game.wait_window()
            game.wait_line("ready")
            game.key("a")
            self.assertEqual(game.wait_exit(), 1)
            lines = game.lines()
            self.assertTrue(any("main.lua:3: bad event" in l for l in lines), lines)
            self.assertRegex(lines[-1], r"ABORTING$")

    def test_missing_files_are_logged_and_running_continues(self):
        game_dir = self.game("nomain", {"config.lua": self.CONFIG})
        with Game(game_dir) as game:
            game.wait_window()
            game.wait_line("^File %s/main.lua does not exist$" % game_dir)
            game.close()
            self.assertEqual(game.wait_exit(), 0)

    def test_missing_config_leaves_the_short_name_unset(self):
        # karvel refuses to start without a config; one that goes away
        # before a restart (from the development link) is logged and the
        # set-up refuses to go on.
        config = os.path.join(self.scratch, "fail", "config.lua")
        files = {"config.lua": self.CONFIG, "main.lua": "os.remove(%r)\nlog('ready')\n" % config}
        tool = Tool()
        self.addCleanup(tool.close)
        with Game(self.game("fail", files), "--link", "--link-port", str(tool.port)) as game:
            game.wait_line("ready")
            tool.connect()
            tool.send(b"R")
            game.wait_line(r"^File .*/fail/config\.lua does not exist$")
            game.wait_line(r"kr\.config\.short_name not set\.  Please set it in config\.lua\.$")
            game.wait_line(r"^The game stopped at a script error; push a fix or restart it$")


if __name__ == "__main__":
    unittest.main()
