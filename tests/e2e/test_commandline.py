"""The command line of the real binary: help, version, mistakes and a missing
game are answered before any window opens; an installed karvel runs from
anywhere."""
import os
import shutil
import subprocess
import tempfile
import unittest

from karvel_e2e import BINARY, GameTestCase

BUILD_DIR = os.environ.get("KARVEL_BUILD_DIR", "build")


def run(*args, binary=BINARY):
    return subprocess.run([binary] + list(args), capture_output=True, text=True, timeout=30,
                          env=dict(os.environ, DISPLAY=""))


class CommandLineTest(GameTestCase):
    def test_help_and_version_answer_and_exit(self):
        help = run("--help")
        self.assertEqual(help.returncode, 0, help.stderr)
        self.assertTrue(help.stdout.startswith("usage: karvel [options] [GAME_DIR]\n"))
        for text in ("-fullscreen", "--fullscreen", "--link ", "--link-address ADDR", "--link-port PORT", "Ctrl+Esc", "Ctrl+F",
                     "~/.SHORT_NAME/krstate", "Anyone who can reach the link's port can"):
            self.assertIn(text, help.stdout)
        self.assertEqual(help.stderr, "")

        version = run("--version")
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertRegex(version.stdout, r"^karvel \d+\.\d+\.\d+( \(commit [0-9a-f]{7,}\))?\n$")

    def test_mistakes_print_one_line_and_the_usage(self):
        game = self.game("game", {"config.lua": 'kr.config.short_name = "e2ecmd"\n'})
        cases = [(["--full-screen", game], "karvel: unknown option --full-screen"),
                 ([game, "extra_arg"], "karvel: more than one game directory: %s and extra_arg" % game),
                 (["--link-port"], "karvel: --link-port needs a value (PORT)")]
        for args, line in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                first, blank, rest = result.stderr.split("\n", 2)
                self.assertEqual((first, blank), (line, ""))
                self.assertTrue(rest.startswith("usage: karvel"))

    def test_a_directory_without_a_game_is_named_before_any_window(self):
        empty = self.game("empty", {"main.lua": "log('never')\n"})
        cases = [("/no/such/dir", "karvel: no game in /no/such/dir (no such directory)\n"),
                 (empty, "karvel: no game in %s (it has no config.lua)\n" % empty)]
        for directory, message in cases:
            with self.subTest(directory=directory):
                # No display: a window would fail to open with another message.
                result = run(directory)
                self.assertEqual((result.returncode, result.stderr, result.stdout), (1, message, ""))


class InstallTest(unittest.TestCase):
    def test_install_puts_the_programs_in_the_prefix_bin(self):
        prefix = tempfile.mkdtemp(prefix="karvel-install.")
        try:
            subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True,
                           capture_output=True, timeout=120)
            for program in ("karvel", "karvel-push"):
                path = os.path.join(prefix, "bin", program)
                self.assertTrue(os.access(path, os.X_OK), path)
                result = run("--help", binary=path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith("usage: %s " % program))
        finally:
            shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
