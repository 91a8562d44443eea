"""Where the game comes from, whatever directory karvel starts in: require finds the
game's modules and never a stray one of the working directory, and a plain karvel in a
game's own folder runs that folder."""
import os
import unittest

from karvel_e2e import Game, GameTestCase, write_game

CONFIG = 'kr.config.short_name = "e2elocation"\n'

MODULES_GAME = {
    "config.lua": CONFIG,
    "helper.lua": 'return {where = "game"}\n',
    "parts/init.lua": 'return {where = "game folder"}\n',
    "main.lua": """
log("helper from " .. require("helper").where)
log("parts from " .. require("parts").where)
local ok, err = pcall(require, "stray")
log("stray found: " .. tostring(ok))
log(err)
kr.Quit()
""",
}

# What a working directory might hold: modules of the same and of other names.
STRAY_FILES = {
    "helper.lua": 'return {where = "working directory"}\n',
    "stray.lua": 'return {where = "working directory"}\n',
    "parts/init.lua": 'return {where = "working directory"}\n',
}


class RequireTest(GameTestCase):
    def run_from(self, cwd, game_dir):
        with Game(game_dir, cwd=cwd) as game:
            self.assertEqual(game.wait_exit(), 0, game.lines())
            return game.lines()

    def test_modules_come_from_the_game_whatever_the_working_directory(self):
        game_dir = self.game("modgame", MODULES_GAME)
        elsewhere = write_game(os.path.join(self.scratch, "elsewhere"), STRAY_FILES)
        for cwd, path in [(elsewhere, game_dir), (self.scratch, "modgame"), (game_dir, ".")]:
            with self.subTest(cwd=cwd, path=path):
                lines = self.run_from(cwd, path)
                self.assertTrue(any(l.endswith(": helper from game") for l in lines), lines)
                self.assertTrue(any(l.endswith(": parts from game folder") for l in lines), lines)
                self.assertTrue(any(l.endswith(": stray found: false") for l in lines), lines)
                self.assertIn("\tno file 'stray.lua' in the game", lines)
                self.assertIn("\tno file 'stray/init.lua' in the game", lines)
                self.assertFalse(any("./stray.lua" in l for l in lines), lines)


HELLO_GAME = {"config.lua": CONFIG, "main.lua": 'log("hello from " .. kr.ReadFile("name.txt"))\nkr.Quit()\n'}


class DefaultGameTest(GameTestCase):
    def test_a_plain_karvel_in_a_game_folder_runs_it(self):
        folder = self.game("folder", dict(HELLO_GAME, **{"name.txt": "the folder"}))
        with Game(None, cwd=folder) as game:
            self.assertEqual(game.wait_exit(), 0, game.lines())
            self.assertTrue(any(l.endswith(": hello from the folder") for l in game.lines()), game.lines())

    def test_data_with_a_game_still_comes_first(self):
        folder = self.game("both", dict(HELLO_GAME, **{"name.txt": "the folder"}))
        write_game(os.path.join(folder, "data"), dict(HELLO_GAME, **{"name.txt": "data"}))
        with Game(None, cwd=folder) as game:
            self.assertEqual(game.wait_exit(), 0, game.lines())
            self.assertTrue(any(l.endswith(": hello from data") for l in game.lines()), game.lines())

    def test_without_any_game_the_message_names_data(self):
        empty = self.game("empty", {"notes.txt": "no game here"})
        with Game(None, cwd=empty) as game:
            self.assertEqual(game.wait_exit(), 1)
            self.assertEqual(game.lines(), ["karvel: no game in data (no such directory)"])


if __name__ == "__main__":
    unittest.main()
