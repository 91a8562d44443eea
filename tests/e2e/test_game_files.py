"""The game's own files on the real binary: screenshots equal to the frame in the
window, and save files that a kill in the middle of a write leaves whole."""
import os
import random
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from karvel_e2e import Game, GameTestCase, HomeTestCase, _parse_ppm, pixel_world_config

SHORT_NAME = "e2efiles"

# Four colours and the engine's font: a frame no blank or shifted copy matches.
PICTURE_GAME = {
    "config.lua": pixel_world_config(SHORT_NAME),
    "main.lua": """
kr.root.child = kr.Layer(
  kr.Tint(kr.Rect(-480, -320, 0, 0), 1, 0, 0, 1),
  kr.Tint(kr.Rect(0, -320, 480, 0), 0, 1, 0, 1),
  kr.Tint(kr.Rect(-480, 0, 0, 320), 0, 0, 1, 1),
  kr.Tint(kr.Rect(-100, -60, 200, 90), 1, 1, 0, 1),
  kr.Translate(kr.Text("Screenshot 1234", kr.DefaultFont()), -300, 200))
local frames = 0
local render = kr.Render
function kr.Render()
  render()
  frames = frames + 1
  if frames == 3 then
    log("asked for " .. kr.SaveScreenshot("shot.png"))
  end
end
""",
}


def decode_png(path):
    return _parse_ppm(subprocess.run(["convert", path, "-depth", "8", "ppm:-"],
                                     capture_output=True, check=True).stdout)


class ScreenshotTest(HomeTestCase):
    def test_the_screenshot_is_the_frame_in_the_window(self):
        path = os.path.join(self.home, "." + SHORT_NAME, "shot.png")
        with Game(self.game("picture", PICTURE_GAME), home=self.home) as game:
            game.wait_window()
            game.wait_line(": asked for %s$" % re.escape(path))
            deadline = time.time() + 10
            while not os.path.exists(path) and time.time() < deadline:
                time.sleep(0.05)
            shot = decode_png(path)
            window = game.screenshot()
        self.assertEqual((shot.width, shot.height), (window.width, window.height))
        colours = {shot.pixel(x, y) for x in range(0, shot.width, 7) for y in range(0, shot.height, 7)}
        for colour in [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 0, 0)]:
            self.assertIn(colour, colours)
        self.assertEqual(shot.rgb, window.rgb, "the PNG holds the window's pixels, rows top first")
        with open(path, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


class NoSaveDirectoryTest(HomeTestCase):
    def test_without_a_home_save_files_answer_nil_and_the_game_goes_on(self):
        files = {"config.lua": 'kr.config.short_name = "%s"\n' % SHORT_NAME, "main.lua": """
log("write " .. tostring(select(2, kr.WriteSaveFile("slot", "x"))))
log("read " .. tostring(select(2, kr.ReadSaveFile("slot"))))
log("list " .. #kr.ListSaveFiles())
log("screenshot " .. tostring(select(2, kr.SaveScreenshot("shot.png"))))
kr.Quit()
"""}
        with Game(self.game("homeless", files), environment={"HOME": None}) as game:
            self.assertEqual(game.wait_exit(), 0, game.lines())
            lines = game.lines()
        self.assertTrue(any(l.endswith(": write No save directory, so no save file slot") for l in lines), lines)
        self.assertTrue(any(l.endswith(": read No save directory, so no save file slot") for l in lines), lines)
        self.assertTrue(any(l.endswith(": list 0") for l in lines), lines)
        self.assertTrue(any(l.endswith(": screenshot No save directory, so no save file shot.png") for l in lines),
                        lines)


# Writes a large save file over and over; every write changes all of it.
WRITE_LOOP_GAME = {
    "config.lua": 'kr.config.short_name = "%s"\n' % SHORT_NAME,
    "main.lua": """
local n = tonumber((kr.ReadSaveFile("slot") or ""):sub(1, 8)) or 0
log("start n=" .. n)
function kr.Advance(dt)
  for i = 1, 4 do
    n = n + 1
    assert(kr.WriteSaveFile("slot", string.format("%08d", n) .. string.rep(string.char(65 + n % 26), 1000000)))
  end
  log("wrote " .. n)
end
""",
}


class KilledWhileWritingTest(GameTestCase):
    def test_kill_during_writes_always_leaves_the_old_or_the_new_file(self):
        home = tempfile.mkdtemp(prefix="karvel-e2e-home.")
        self.addCleanup(shutil.rmtree, home, True)
        slot = os.path.join(home, "." + SHORT_NAME, "slot")
        rng = random.Random(2027)
        game_dir = self.game("writeloop", WRITE_LOOP_GAME)
        last_n = 0
        for round in range(20):
            with Game(game_dir, home=home) as game:
                start = game.wait_line(r": start n=\d+$")
                self.assertEqual(int(start.rsplit("=", 1)[1]), last_n, "the file read is the last one written")
                game.wait_line(r": wrote \d+$", count=rng.randint(1, 3))
                time.sleep(rng.uniform(0, 0.03))
                game.process.kill()
                game.process.wait()
            with open(slot, "rb") as f:
                data = f.read()
            n = int(data[:8])
            self.assertGreater(n, last_n)
            self.assertEqual(data[8:], bytes([65 + n % 26]) * 1000000, "content of write %d" % n)
            last_n = n


if __name__ == "__main__":
    unittest.main()
