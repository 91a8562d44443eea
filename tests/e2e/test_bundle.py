"""karvel --bundle: the folder a player runs, and the same as one file (OUT.run). Both start
the game inside a fresh root that holds a desktop's base (the C library, the C++ runtime,
zlib, X11, Mesa's OpenGL, ALSA, the minimal Debian tools) and none of the engine's own Debian
libraries, with LD_LIBRARY_PATH empty, and show the pixels the game shows from its
directory."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

import fresh_root
from docs_support import ROOT
from karvel_e2e import BINARY, Game, GameTestCase, still_screen, window_screenshot

ARCADE = os.path.join(ROOT, "examples", "arcade")
TITLE_LINE = r"main\.lua:\d+: title, best 0$"
# What a Debian 12 or Ubuntu 22.04 desktop has, by package.
DESKTOP = ["libc6", "libstdc++6", "libgcc-s1", "zlib1g", "libx11-6", "libgl1", "libglx-mesa0", "libgl1-mesa-dri",
           "libasound2"]
# The engine's own libraries, which the bundle must bring.
ENGINE_LIBRARIES = ["libglfw.so.3", "libGLEW.so.2.2", "libpng16.so.16", "libopenal.so.1", "libbox2d.so.2",
                    "libcurl.so.4", "libzip.so.4", "libvorbisfile.so.3"]
# Ubuntu 22.04's C library and C++ runtime, the oldest the bundle must run on.
OLDEST_GLIBC = (2, 35)
OLDEST_GLIBCXX = (3, 4, 30)


def bundle(game, out):
    return subprocess.run([BINARY, "--bundle", game, "-o", out], capture_output=True, text=True, timeout=120)


def symbol_versions(path, prefix):
    out = subprocess.run(["objdump", "-T", path], capture_output=True, text=True).stdout
    return {tuple(int(n) for n in v.split(".")) for v in re.findall(r"\b%s_([0-9.]+)\b" % prefix, out)}


class BundleTest(GameTestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="karvel-bundle.")
        cls.out = os.path.join(cls.dir, "Arcade Bundle")
        cls.made = bundle(ARCADE, cls.out)
        cls.one_file = os.path.join(cls.dir, "arcade.run")
        cls.made_one_file = bundle(ARCADE, cls.one_file)
        cls.root = None

    def desktop_root(self):
        """The fresh root of a desktop's base, made once for the class, with the directory's
        still title screen to compare with."""
        reason = fresh_root.unavailable()
        if reason:
            self.skipTest(reason)
        if BundleTest.root is None:
            root = fresh_root.build_root(os.path.join(self.dir, "root"),
                                         fresh_root.closure(fresh_root.required_packages() + DESKTOP))
            with Game(ARCADE) as game:
                game.wait_window()
                game.wait_line(TITLE_LINE)
                BundleTest.expected = still_screen(game.screenshot)
            self.assertIsNotNone(BundleTest.expected)
            BundleTest.root = root
        return BundleTest.root

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_the_folder_holds_a_launcher_the_game_the_engine_and_its_libraries(self):
        self.assertEqual(self.made.returncode, 0, self.made.stderr)
        self.assertRegex(self.made.stderr.splitlines()[-1], r"^karvel: bundled .* with the engine and \d+ libraries "
                                                            r"into .*; players run .*/arcade$")
        launcher = os.path.join(self.out, "arcade")
        self.assertTrue(os.access(launcher, os.X_OK))
        with zipfile.ZipFile(os.path.join(self.out, "game.karvel")) as z:
            self.assertIn("config.lua", z.namelist())
        libs = set(os.listdir(os.path.join(self.out, "lib")))
        self.assertIn("karvel", libs)
        for name in ENGINE_LIBRARIES:
            self.assertIn(name, libs)
        for name in ("libc.so.6", "libGL.so.1", "libX11.so.6", "libstdc++.so.6", "libm.so.6"):
            self.assertNotIn(name, libs, "a desktop's own library stays out")
        sections = subprocess.run(["objdump", "-h", os.path.join(self.out, "lib", "karvel")], capture_output=True,
                                  text=True, check=True).stdout
        self.assertIn(".text", sections)
        self.assertNotIn(".debug_info", sections, "the players' engine carries no debugging information")

    def test_nothing_in_it_needs_a_newer_c_library_than_ubuntu_22_04s(self):
        lib = os.path.join(self.out, "lib")
        for name in sorted(os.listdir(lib)):
            with self.subTest(name=name):
                self.assertLessEqual(max(symbol_versions(os.path.join(lib, name), "GLIBC") or {(0,)}), OLDEST_GLIBC)
                self.assertLessEqual(max(symbol_versions(os.path.join(lib, name), "GLIBCXX") or {(0,)}),
                                     OLDEST_GLIBCXX)

    def test_it_runs_where_the_engines_libraries_are_hidden(self):
        root = self.desktop_root()
        present = {name for _, _, names in os.walk(root) for name in names}
        self.assertEqual(sorted(set(ENGINE_LIBRARIES) & present), [], "the root hides the engine's libraries")
        shutil.copy(BINARY, os.path.join(root, "usr/bin/karvel"))
        plain = fresh_root.run_in_root(root, ["/usr/bin/karvel", "--version"], os.environ)
        self.assertNotEqual(plain.returncode, 0, "the engine alone does not start there")
        self.assertIn("error while loading shared libraries", plain.stderr)
        shutil.copytree(self.out, os.path.join(root, "opt/Arcade Bundle"), symlinks=True)
        launcher = "/opt/Arcade Bundle/arcade"
        version = fresh_root.run_in_root(root, [launcher, "--version"], os.environ)
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertTrue(version.stdout.startswith("karvel "), version.stdout)
        shot = self.run_bundled(root, launcher)
        self.assertEqual(shot.rgb, self.expected.rgb, "the bundle shows what the directory shows")

    def test_one_file_unpacks_once_and_runs_where_the_engines_libraries_are_hidden(self):
        self.assertEqual(self.made_one_file.returncode, 0, self.made_one_file.stderr)
        self.assertTrue(os.access(self.one_file, os.X_OK))
        with open(self.one_file, "rb") as f:
            self.assertEqual(f.read(10), b"#!/bin/sh\n")
        root = self.desktop_root()
        shutil.copy(self.one_file, os.path.join(root, "usr/bin/arcade.run"))
        for run in ("first, unpacking", "second, from the cache"):
            with self.subTest(run=run):
                shot = self.run_bundled(root, "/usr/bin/arcade.run")
                self.assertEqual(shot.rgb, self.expected.rgb, "the one file shows what the directory shows")

    def run_bundled(self, root, launcher):
        log_path = os.path.join(self.scratch, "bundle.log")
        with open(log_path, "wb") as log:
            # The root's /tmp (and the home in it) lasts as long as the run.
            game = fresh_root.run_in_root(root, [launcher], dict(os.environ, XDG_CACHE_HOME="/var/cache/player"),
                                          background=True, stderr=log)
        try:
            deadline = time.time() + 30
            while time.time() < deadline and game.poll() is None:
                with open(log_path, "rb") as f:
                    started = re.search(TITLE_LINE.encode(), f.read(), re.M)
                windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Daubery$"],
                                         capture_output=True, text=True).stdout.split()
                if started and windows:
                    shot = still_screen(lambda: window_screenshot(windows[-1]))
                    self.assertIsNotNone(shot, "the bundle's screen never stood still")
                    return shot
                time.sleep(0.1)
            with open(log_path, "rb") as f:
                self.fail("the bundled game did not show its title:\n" + f.read().decode("utf-8", "replace"))
        finally:
            game.kill()
            game.wait()


class BundleMistakesTest(GameTestCase):
    def test_mistakes_are_one_line(self):
        existing = os.path.join(self.scratch, "existing")
        os.mkdir(existing)
        result = bundle(ARCADE, existing)
        self.assertEqual((result.returncode, result.stderr), (1, "karvel: cannot bundle: %s: File exists\n" % existing))
        self.assertEqual(os.listdir(existing), [])
        result = subprocess.run([BINARY, "--bundle", ARCADE], capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 2)
        self.assertTrue(result.stderr.startswith("karvel: --bundle needs -o OUT\n"), result.stderr)
        empty = self.game("empty", {"main.lua": ""})
        result = bundle(empty, os.path.join(self.scratch, "out"))
        self.assertEqual((result.returncode, result.stderr),
                         (1, "karvel: no game in %s (it has no config.lua)\n" % empty))
        self.assertFalse(os.path.exists(os.path.join(self.scratch, "out")))

    def test_an_archive_is_bundled_as_it_is(self):
        archive = os.path.join(self.scratch, "arcade.karvel")
        subprocess.run([BINARY, "--pack", ARCADE, "-o", archive], check=True, capture_output=True)
        out = os.path.join(self.scratch, "from-archive")
        result = bundle(archive, out)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(archive, "rb") as a, open(os.path.join(out, "game.karvel"), "rb") as b:
            self.assertEqual(a.read(), b.read())
        self.assertTrue(os.access(os.path.join(out, "arcade"), os.X_OK))


if __name__ == "__main__":
    unittest.main()
