"""The guide's game, made of its code blocks and its generated assets, and the docs as
installed."""
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from docs_support import (ERROR_LINE, GUIDE, GUIDE_ASSETS, REFERENCE, ROOT, guide_assets, guide_files,
                          guide_test_pictures, write_guide_game)
from karvel_e2e import Game, GameTestCase


class GuideTest(GameTestCase):
    """The guide's game, made of its code blocks and its assets, runs and plays."""

    def make_game(self):
        return write_guide_game(os.path.join(self.scratch, "guide"))

    def test_the_file_listing_is_the_game(self):
        files, _ = guide_files()
        with open(GUIDE) as f:
            listing = re.search(r"^```text\ncatch/\n(.*?)^```$", f.read(), re.M | re.S).group(1).split()
        copied = guide_assets() + [os.path.join("tests", name) for name in guide_test_pictures()]
        self.assertEqual(sorted(listing), sorted([os.path.relpath(name, "catch") for name in files] + copied))

    def assertNoErrorLines(self, game):
        bad = [line for line in game.lines() if ERROR_LINE.search(line)]
        self.assertEqual(bad, [], "\n".join(game.lines()))

    def test_the_assets_are_what_the_generator_makes(self):
        out = os.path.join(self.scratch, "assets")
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make-guide-assets.py"), out], check=True)
        made = sorted(os.listdir(out))
        self.assertEqual(made, sorted(os.listdir(GUIDE_ASSETS)))
        _, mismatch, errors = filecmp.cmpfiles(out, GUIDE_ASSETS, made, shallow=False)
        self.assertEqual(mismatch + errors, [])

    def test_the_game_plays_and_keeps_its_best_score(self):
        game_dir = self.make_game()
        home = tempfile.mkdtemp(prefix="karvel-e2e-home.", dir=self.scratch)
        with Game(game_dir, home=home) as game:
            game.wait_window(title="Catch")
            game.wait_line(r"main\.lua:\d+: ready, best 0$")
            width, height = game.geometry()
            game.click(width // 2, height // 2)
            game.wait_line(r": round started$")
            # Under the first ball, away from the other three: one catch, three misses.
            for n in range(1, 5):
                x = float(game.wait_line(r"ball dropped at ", count=n).split()[-1])
                if n > 1:
                    x = -3 if x > 0 else 3
                game.move(int((x + 4) / 8 * width), height // 2)
                game.wait_line(r": (caught, score|missed) ", count=n, timeout=15)
            game.wait_line(r": game over, score 1$")
            self.assertEqual(len([l for l in game.lines() if ": caught, score" in l]), 1)
            game.close()
            self.assertEqual(game.wait_exit(), 0)
            self.assertNoErrorLines(game)
        self.assertTrue(os.path.exists(os.path.join(home, ".catch", "krstate")))
        with Game(game_dir, home=home) as game:
            game.wait_window(title="Catch")
            game.wait_line(r"main\.lua:\d+: ready, best 1$")
            game.key("Escape")
            self.assertEqual(game.wait_exit(), 0)
            self.assertNoErrorLines(game)


class InstalledDocsTest(unittest.TestCase):
    def test_the_guide_the_reference_and_the_readme_ship_with_karvel(self):
        prefix = tempfile.mkdtemp(prefix="karvel-install.")
        try:
            subprocess.run(["cmake", "--install", os.environ.get("KARVEL_BUILD_DIR", "build"), "--prefix", prefix],
                           check=True, capture_output=True, timeout=120)
            docs = os.path.join(prefix, "share", "doc", "karvel")
            examples = os.path.join(prefix, "share", "karvel", "examples")
            self.assertTrue(filecmp.cmp(os.path.join(ROOT, "docs", "guide", "assets", "font-layout.png"),
                                        os.path.join(docs, "guide", "assets", "font-layout.png"), shallow=False))
            pages = ["guide.md", "README.md"] + [os.path.join("reference", p) for p in os.listdir(REFERENCE)]
            for page in pages:
                source = os.path.join(ROOT, page if page == "README.md" else os.path.join("docs", page))
                with open(source) as f, open(os.path.join(docs, page)) as g:
                    written, installed = f.read(), g.read()
                # Only the commands and the examples' folder change.
                expected = re.sub(r"build/(push/)?karvel", "karvel", written)
                expected = expected.replace("[docs/", "[").replace("](docs/", "](")
                if page == "guide.md":
                    expected = expected.replace("`data/`", "`%s/demo/`" % examples)
                expected = re.sub(r"(^|[^/A-Za-z_.-])examples/", r"\g<1>%s/" % examples, expected, flags=re.M)
                self.assertEqual(installed, expected, page)
                for game in set(re.findall(re.escape(examples) + r"/([a-z]\w*)", installed)):
                    self.assertTrue(os.path.exists(os.path.join(examples, game, "config.lua")), page + ": " + game)
        finally:
            shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
