"""Game archives on the real binary: the guide's game and example games run from an
archive (made by karvel --pack, Python's zipfile and the zip tool) with the pixels of
their directory; --pack leaves out what is not the game's; damaged archives are refused
with one line."""
import os
import subprocess
import unittest
import zipfile

from docs_support import ROOT, write_guide_game
from karvel_e2e import BINARY, Game, GameTestCase, png, still_screen

EXAMPLES = os.path.join(ROOT, "examples")


def run_pack(game_dir, out):
    result = subprocess.run([BINARY, "--pack", game_dir, "-o", out], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise AssertionError("karvel --pack failed: " + result.stderr)
    return result


def pack(game_dir, out):
    run_pack(game_dir, out)
    return out


def zip_with_python(game_dir, out, folder=""):
    """Every file of game_dir under folder/ in the archive, as a user's script would."""
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for parent, _, names in os.walk(game_dir):
            for name in names:
                path = os.path.join(parent, name)
                z.write(path, os.path.join(folder, os.path.relpath(path, game_dir)))
    return out


def zip_with_tool(game_dir, out):
    """The game folder zipped from its parent, as `zip -r game.zip game` does."""
    parent, name = os.path.split(os.path.abspath(game_dir))
    subprocess.run(["zip", "-q", "-r", os.path.abspath(out), name], cwd=parent, check=True)
    return out


class SamePixelsTest(GameTestCase):
    """Each game's first still screen, from its directory and from its archives."""

    def still_screen(self, game_path, title, line):
        with Game(game_path) as game:
            game.wait_window(title=title)
            game.wait_line(line)
            shot = still_screen(game.screenshot)
            self.assertIsNotNone(shot, "the screen of %s never stood still" % game_path)
            return shot

    def check_archives(self, game_dir, title, line, makers):
        expected = self.still_screen(game_dir, title, line)
        for maker in makers:
            with self.subTest(game=os.path.basename(game_dir), made_by=maker.__name__):
                archive = maker(game_dir, os.path.join(self.scratch, maker.__name__ + ".karvel"))
                shot = self.still_screen(archive, title, line)
                self.assertEqual(shot.rgb, expected.rgb, "the archive's screen differs from the directory's")

    def test_the_guides_game(self):
        game_dir = write_guide_game(os.path.join(self.scratch, "guide"))
        self.check_archives(game_dir, "Catch", r"main\.lua:\d+: ready, best 0$",
                            [pack, zip_with_python, zip_with_tool])

    def test_example_games(self):
        self.check_archives(os.path.join(EXAMPLES, "arcade"), "Daubery", r"main\.lua:\d+: title, best 0$", [pack])
        self.check_archives(os.path.join(EXAMPLES, "ui"), "Karvel Memory", r"main\.lua:\d+: title, NO BEST YET$",
                            [pack])


MODULE_GAME = {
    "config.lua": 'kr.config.short_name = "e2earchive"\n',
    "main.lua": """
local enemies = require("enemies")
log("module " .. enemies.name .. " " .. tostring(require("enemies") == enemies))
log("level " .. kr.ReadFile("levels/one.txt"))
log("missing " .. select(2, kr.ReadFile("levels/two.txt")))
kr.Quit()
""",
    "enemies/init.lua": 'return {name = "bat"}\n',
    "levels/one.txt": "wall door",
}


class ArchiveGameTest(GameTestCase):
    def run_game(self, path, *args):
        with Game(path, *args) as game:
            status = game.wait_exit()
            return status, game.lines()

    def test_modules_and_game_files_come_from_the_archive(self):
        archive = zip_with_python(self.game("modgame", MODULE_GAME), os.path.join(self.scratch, "mod.zip"))
        status, lines = self.run_game(archive)
        self.assertEqual(status, 0, lines)
        self.assertTrue(any(l.endswith(": module bat true") for l in lines), lines)
        self.assertTrue(any(l.endswith(": level wall door") for l in lines), lines)
        self.assertTrue(any(l.endswith(": missing File %s/levels/two.txt does not exist" % archive) for l in lines),
                        lines)

    def test_damaged_archives_are_refused_in_one_line(self):
        good = zip_with_python(self.game("good", MODULE_GAME), os.path.join(self.scratch, "good.karvel"))
        with open(good, "rb") as f:
            data = f.read()
        evil = os.path.join(self.scratch, "evil.karvel")
        with zipfile.ZipFile(evil, "w") as z:
            for name, text in MODULE_GAME.items():
                z.writestr(name, text)
            z.writestr("../outside.lua", "os.exit(3)")
        cases = [
            (data[:len(data) // 2], "not a directory or a zip archive)"),
            (b"", "not a directory or a zip archive)"),
            (b"PK\x03\x04" + os.urandom(200), "not a directory or a zip archive)"),
        ]
        for index, (bytes_, reason) in enumerate(cases):
            path = os.path.join(self.scratch, "damaged%d.karvel" % index)
            with open(path, "wb") as f:
                f.write(bytes_)
            cases[index] = (path, reason)
        cases.append((evil, "its member '../outside.lua' leads out of the game ('..')"))
        cases.append((zip_with_python(self.game("noconfig", {"main.lua": "x"}), os.path.join(self.scratch, "n.zip")),
                      "it has no config.lua"))
        for path, reason in cases:
            with self.subTest(path=path):
                status, lines = self.run_game(path)
                self.assertEqual(status, 1, lines)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("karvel: no game in %s (%s" % (path, reason)), lines)

    def test_a_damaged_script_stops_the_game_with_its_path(self):
        files = dict(MODULE_GAME, **{"main.lua": "log('" + "x" * 3000 + "')\n"})
        archive = os.path.join(self.scratch, "crc.karvel")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
            for name, text in files.items():
                z.writestr(name, text)
        with open(archive, "rb") as f:
            data = bytearray(f.read())
        data[data.index(b"x" * 3000) + 1500] = ord("y")
        with open(archive, "wb") as f:
            f.write(data)
        status, lines = self.run_game(archive)
        self.assertEqual(status, 1, lines)
        self.assertTrue(any(l.startswith("Unable to read %s/main.lua from the archive: " % archive) for l in lines),
                        lines)
        self.assertIn("Error reading %s/main.lua" % archive, lines)
        self.assertRegex(lines[-1], r"ABORTING$")

    def test_the_link_needs_a_directory(self):
        archive = pack(self.game("linked", MODULE_GAME), os.path.join(self.scratch, "linked.karvel"))
        status, lines = self.run_game(archive, "--link")
        self.assertEqual(status, 1, lines)
        self.assertEqual(lines, ["karvel: --link needs the game's directory; %s is an archive, which karvel-push "
                                 "cannot change" % archive])


class PackTest(GameTestCase):
    def test_pack_leaves_out_hidden_backup_and_editor_files(self):
        game_dir = self.game("packed", {
            "config.lua": 'kr.config.short_name = "e2epack"\n',
            "main.lua": "kr.Quit()\n",
            "ball.png": png(4, 4, (255, 0, 0, 255)),
            "levels/one.txt": "1",
            "levels/deep/two.txt": "2",
            "main.lua~": "old", ".main.lua.swp": "vim", "#main.lua#": "emacs", "notes.bak": "bak",
            ".hidden": "h", ".git/config": "git", "levels/.one.txt.swp": "vim", "4913": "vim probe",
            "main.lua___jb_tmp___": "jetbrains", "levels/one.txt.orig": "merge",
        })
        out = os.path.join(game_dir, "packed.karvel")
        with open(out, "wb") as f:
            f.write(b"an older archive inside the game")
        result = run_pack(game_dir, out)
        with zipfile.ZipFile(out) as z:
            self.assertEqual(sorted(z.namelist()),
                             ["ball.png", "config.lua", "levels/deep/two.txt", "levels/one.txt", "main.lua"])
            self.assertEqual(z.read("ball.png"), png(4, 4, (255, 0, 0, 255)))
            self.assertIsNone(z.testzip())
        self.assertEqual(result.stderr, "karvel: packed 5 files of %s into %s\n" % (game_dir, out))
        with Game(out) as game:
            self.assertEqual(game.wait_exit(), 0, game.lines())

    def test_pack_names_the_archive_after_the_folder(self):
        game_dir = self.game("Rocket Game", {"config.lua": 'kr.config.short_name = "e2epack"\n'})
        result = subprocess.run([BINARY, "--pack", game_dir], cwd=self.scratch, capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        with zipfile.ZipFile(os.path.join(self.scratch, "Rocket Game.karvel")) as z:
            self.assertEqual(z.namelist(), ["config.lua"])
        result = subprocess.run([BINARY, "--pack", "."], cwd=game_dir, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.exists(os.path.join(game_dir, "Rocket Game.karvel")))

    def test_pack_refuses_what_is_no_game_directory(self):
        archive = os.path.join(self.scratch, "a.karvel")
        pack(self.game("a", {"config.lua": ""}), archive)
        empty = self.game("empty", {"main.lua": ""})
        cases = [("/no/such/dir", "karvel: no game in /no/such/dir (no such directory)"),
                 (empty, "karvel: no game in %s (it has no config.lua)" % empty),
                 (archive, "karvel: --pack needs a game directory; %s is not one" % archive)]
        for path, message in cases:
            with self.subTest(path=path):
                result = subprocess.run([BINARY, "--pack", path, "-o", os.path.join(self.scratch, "out.karvel")],
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual((result.returncode, result.stderr), (1, message + "\n"))
                self.assertFalse(os.path.exists(os.path.join(self.scratch, "out.karvel")))


if __name__ == "__main__":
    unittest.main()
