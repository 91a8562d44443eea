"""karvel --record and --replay: each example game recorded while real X
input drives it and replayed to its last step with every digest equal; a
changed script parts from its recording at the step where it changes; the
clock, HTTP replies and the saved state come back as the recorded game saw
them; damaged and newer recordings are refused with one line."""
import gzip
import http.server
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

import test_example_machines as machines
from karvel_e2e import Game, HomeTestCase, pixel_world_config

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")

# Counts steps in kr.state; Right moves a square 10 pixels, Q quits. Each
# key press logs the steps counted so far.
COUNTER_MAIN = """
kr.RestoreState()
kr.state.count = 0
kr.state.runs = (kr.state.runs or 0) + 1
kr.SaveState()
local square = kr.Translate(kr.Tint(kr.Rect(-20, -20, 20, 20), 1, 1, 1, 1), 0, 0)
kr.root.child = square
local stock_advance = kr.Advance
function kr.Advance(dt)
  stock_advance(dt)
  kr.state.count = kr.state.count + %(increment)s
  if kr.state.count == 60 then log("step 60") end
  if kr.state.count == 61 then log(string.format("stats frame_ms %%.3f", kr.GetStats().frame_ms)) end
end
kr.AddKeyDownHandler(kr.root, function(event)
  log("key " .. event.key .. " after step " .. kr.state.count)
  if event.key == "right" then square.x = square.x + %(move)s end
  if event.key == "Q" then kr.Quit() end
end)
log("runs " .. kr.state.runs .. ", seed " .. kr.Random(os.time()).seed)
"""


def near(a, b, tolerance=8):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def counter_files(increment="1", move="10"):
    return {"config.lua": pixel_world_config("e2ecounter"),
            "main.lua": COUNTER_MAIN % {"increment": increment, "move": move}}


class ReplayTestCase(HomeTestCase):
    def record(self, game_dir, play, title="Daubery", *args):
        """Records a session that play(game) drives; returns the file."""
        path = os.path.join(self.scratch, "session-%d.krrec" % len(os.listdir(self.scratch)))
        with Game(game_dir, "--record", path, *args, home=self.home) as game:
            game.wait_window(title=title)
            play(game)
            self.assertEqual(game.wait_exit(), 0, "\n".join(game.lines()))
            game.wait_line(r"^karvel: recorded ")
        return path

    def replay(self, game_dir, path, home=None):
        """Replays as fast as it goes; returns the exit status and the lines."""
        with Game(game_dir, "--replay", path, "--replay-speed", "fast", home=home) as game:
            status = game.wait_exit(timeout=120)
            return status, game.lines()

    def assertMatched(self, status, lines):
        self.assertEqual(status, 0, "\n".join(lines))
        matched = [l for l in lines if re.match(r"karvel: replay of .* matched: (\d+) steps in \d+ frames, "
                                                r"every digest equal$", l)]
        self.assertEqual(len(matched), 1, "\n".join(lines))
        return int(re.search(r"matched: (\d+) steps", matched[0]).group(1))

    def records(self, path):
        with gzip.open(path, "rt", encoding="latin-1") as f:
            return f.read().splitlines()


class ExampleReplayTest(ReplayTestCase):
    """Each example played with real X input, then replayed."""

    def parted_replay_evidence(self, name, game_dir, path, home):
        """A replay that parted once: keeps the recording and replays it again,
        telling a recording that misses something from a replay that varies."""
        kept = os.path.join(tempfile.gettempdir(), "karvel-e2e-%s-%d.krrec" % (name, os.getpid()))
        shutil.copyfile(path, kept)
        again = [l for l in self.replay(game_dir, path, home=home)[1] if l.startswith("karvel: ")]
        return ["the recording is kept as " + kept, "replayed again: " + " / ".join(again)]

    def check_replay(self, name, play, title="Daubery"):
        game_dir = os.path.join(EXAMPLES, name)
        path = self.record(game_dir, play, title)
        events = [r for r in self.records(path) if r.startswith("event ")]
        self.assertGreater(len(events), 3, "the X input was recorded")
        # A home of its own: the replay reads the save the recording saw.
        elsewhere = os.path.join(self.scratch, "elsewhere")
        status, lines = self.replay(game_dir, path, home=elsewhere)
        if status != 0:
            lines += self.parted_replay_evidence(name, game_dir, path, elsewhere)
        steps = self.assertMatched(status, lines)
        self.assertEqual(steps, int(self.records(path)[-1].split()[1]), "replayed to the last step")

    def test_arcade(self):
        def play(game):
            game.wait_line(r": title, best \d+$")
            game.key("space")
            game.wait_line(r": new game$")
            game.hold("Left", 0.3)
            game.key("space")
            game.wait_line(r": serve$")
            game.hold("Right", 0.5)
            game.wait_line(r": brick at -?\d+ -?\d+ broken, score \d+$")
            game.key("Escape")
        self.check_replay("arcade", play)

    def test_ui(self):
        def play(game):
            game.wait_line(r": title, NO BEST YET$")
            # PLAY takes clicks once the title has dropped in and it glows.
            game.move(5, 5)
            self.shot_when(game, lambda s: near(s.pixel(370, 430), (51, 166, 102)), "PLAY in its place")
            game.move(370, 430)
            self.shot_when(game, lambda s: near(s.pixel(370, 430), (66, 215, 133)), "PLAY glowing")
            game.click(480, 430)
            game.wait_line(r": deal( \w+){12}$")
            cards = ((300, 190), (420, 190))
            self.shot_when(game, lambda s: all(near(s.pixel(x + 8, y + 48), (64, 89, 191)) for x, y in cards),
                           "the cards dealt face down")
            for turned, (x, y) in enumerate(cards):
                game.click(x, y)
                game.wait_line(r": card \d+ is a \w+$", count=turned + 1)
            game.wait_line(r": (turned back|pair of \w+, 1 of 6)$")
            game.key("Escape")
        self.check_replay("ui", play, title="Karvel Memory")

    def test_showcase(self):
        def play(game):
            game.wait_line(r": showcase ready$")
            game.key("space")
            game.wait_line(r": lit crystal 1, 1 of 5$")
            game.key("Right")
            game.key("space")
            game.wait_line(r": lit crystal \d, 2 of 5$")
            game.key("Escape")
        self.check_replay("showcase", play)


    def test_machines(self):
        def play(game):
            game.wait_line(r": ready$")
            crate = machines.window_pixel(-250, -230)  # the first crate, on the road
            self.shot_when(game, lambda shot: machines.near(shot.pixel(*crate), machines.CRATE), "the crate")
            game.move(*crate)
            game.mouse_down()
            game.wait_line(r": grabbed a crate$")
            for step in range(1, 11):
                game.move(crate[0], crate[1] - step * 20)
                time.sleep(0.05)
            game.mouse_up()
            game.wait_line(r": dropped the crate$")
            game.hold("Right", 0.5)
            game.key("Escape")
        self.check_replay("machines", play)


class DivergenceTest(ReplayTestCase):
    def record_counter(self, *args):
        game_dir = self.game("counter", counter_files())
        def play(game):
            game.wait_line(r": runs 1, seed \d+$")
            game.key("Right")
            game.wait_line(r": key right after step \d+$")
            game.wait_line(r": step 60$")
            game.key("q")
        return game_dir, self.record(game_dir, play, *args)

    def test_a_changed_rule_parts_at_the_step_where_it_changes(self):
        game_dir, path = self.record_counter()
        status, lines = self.replay(game_dir, path)
        self.assertMatched(status, lines)
        frame_ms = [float(l.split()[-1]) for l in lines if ": stats frame_ms " in l]
        self.assertEqual(len(frame_ms), 1, "\n".join(lines))
        self.assertGreater(frame_ms[0], 0, "the profiler hears of the replay's frames")
        changed = self.game("changed", counter_files(increment="(kr.state.count >= 30 and 2 or 1)"))
        status, lines = self.replay(changed, path)
        self.assertEqual(status, 1)
        self.assertIn("karvel: the replay differs from %s at step 31: kr.state.count is 32, the recording has 31"
                      % path, lines)

    def test_sparser_digests_name_the_first_digest_after_the_change(self):
        game_dir, path = self.record_counter("Daubery", "--digest-every", "10")
        self.assertEqual([r.split()[1] for r in self.records(path) if r.startswith("digest ")][:3], ["10", "20", "30"])
        changed = self.game("changed", counter_files(increment="(kr.state.count >= 30 and 2 or 1)"))
        status, lines = self.replay(changed, path)
        self.assertEqual(status, 1)
        self.assertIn("karvel: the replay differs from %s at step 40: kr.state.count is 50, the recording has 40"
                      % path, lines)

    def test_a_changed_input_handler_parts_at_the_step_after_the_key(self):
        game_dir, path = self.record_counter()
        pressed = int(next(re.search(r"after step (\d+)", l).group(1) for l in self.replay(game_dir, path)[1]
                           if "key right" in l))
        status, lines = self.replay(self.game("changed", counter_files(move="20")), path)
        self.assertEqual(status, 1)
        self.assertIn("karvel: the replay differs from %s at step %d: kr.root/1:kr.Translate.x is 20, the recording "
                      "has 10" % (path, pressed + 1), lines)

    def test_a_game_that_reads_something_else_parts_where_it_reads(self):
        game_dir, path = self.record_counter()
        files = counter_files()
        files["main.lua"] = files["main.lua"].replace("kr.Random(os.time())", "kr.Random(os.clock())")
        status, lines = self.replay(self.game("clock", files), path)
        self.assertEqual(status, 1)
        self.assertTrue(any(re.match(r"karvel: the replay differs from .* at frame 1 \(after step 0\): the game "
                                     r"reads os\.clock where the recorded game read os\.time \(line \d+\)$", l)
                            for l in lines), "\n".join(lines))


WINDOW_GAME = {
    "config.lua": pixel_world_config("e2ereplaywindow") + "kr.config.resizable = true\n",
    "main.lua": """
kr.state = {typed = ""}
local stock_handle = kr.HandleEvent
function kr.HandleEvent(event)
  if event.event == "resize" then
    kr.state.size = event.width .. "x" .. event.height
    log("resize " .. kr.state.size .. ", right edge " .. kr.right)
  end
  stock_handle(event)
end
kr.AddTextInputHandler(kr.root, function(event) kr.state.typed = kr.state.typed .. event.text end)
kr.AddKeyDownHandler(kr.root, function(event)
  if event.key == "esc" then log("typed " .. kr.state.typed); kr.Quit() end
end)
log("ready")
""",
}


class WindowEventsTest(ReplayTestCase):
    def test_typed_text_and_a_resize_replay_with_the_edges_they_moved(self):
        game_dir = self.game("window", WINDOW_GAME)

        def play(game):
            game.wait_line(r": ready$")
            game.focus()
            subprocess.run(["xdotool", "type", "--delay", "50", "hi"], check=True)
            subprocess.run(["xdotool", "windowsize", "--sync", game.window, "1200", "640"], check=True)
            game.wait_line(r": resize 1200x640, right edge 600$")
            game.key("Escape")
            game.wait_line(r": typed hi$")
        path = self.record(game_dir, play)
        status, lines = self.replay(game_dir, path)
        self.assertMatched(status, lines)
        self.assertIn("main.lua:7: resize 1200x640, right edge 600", lines)
        self.assertTrue(any(l.endswith(": typed hi") for l in lines), "\n".join(lines))


class OutsideValuesTest(ReplayTestCase):
    def test_the_saved_state_and_the_clock_come_from_the_recording_and_nothing_is_saved(self):
        game_dir = self.game("counter", counter_files())
        with Game(game_dir, home=self.home) as game:
            game.wait_window()
            game.wait_line(r": runs 1, ")
            game.close()
            self.assertEqual(game.wait_exit(), 0)
        def play(game):
            game.wait_line(r": runs 2, ")
            game.key("q")
        path = self.record(game_dir, play)
        recorded = next(l for l in self.records(path) if l.startswith("value os.time "))
        elsewhere = os.path.join(self.scratch, "elsewhere")
        os.makedirs(elsewhere)
        time.sleep(1.1)  # os.time moves on
        status, lines = self.replay(game_dir, path, home=elsewhere)
        self.assertMatched(status, lines)
        seed = int(float(recorded.split()[2]))
        self.assertTrue(any(l.endswith(": runs 2, seed %d" % seed) for l in lines), "\n".join(lines))
        self.assertEqual(os.listdir(elsewhere), [], "the replay saved nothing")

    def test_save_files_are_read_as_recorded_and_never_written(self):
        main = """
local before = kr.ReadSaveFile("notes.txt")
kr.state = {before = before or "none"}
kr.WriteSaveFile("notes.txt", "written at " .. os.time())
kr.state.after = kr.ReadSaveFile("notes.txt")
kr.state.listed = table.concat(kr.ListSaveFiles(), ",")
kr.state.removed = kr.RemoveSaveFile("old.txt")
log("before " .. kr.state.before .. ", after " .. kr.state.after .. ", listed " .. kr.state.listed)
kr.AddKeyDownHandler(kr.root, function(event) if event.key == "Q" then kr.Quit() end end)
"""
        game_dir = self.game("notes", {"config.lua": pixel_world_config("e2enotes"), "main.lua": main})
        saves = os.path.join(self.home, ".e2enotes")
        os.makedirs(saves)
        for name, text in (("notes.txt", "first"), ("old.txt", "old")):
            with open(os.path.join(saves, name), "w") as f:
                f.write(text)

        def play(game):
            game.wait_line(r": before first, after written at \d+, listed notes\.txt,old\.txt$")
            game.key("q")
        path = self.record(game_dir, play)
        self.assertFalse(os.path.exists(os.path.join(saves, "old.txt")), "the recorded game removed old.txt")
        with open(os.path.join(saves, "notes.txt"), "w") as f:
            f.write("changed since")
        status, lines = self.replay(game_dir, path, home=self.home)
        self.assertMatched(status, lines)
        self.assertTrue(any(re.search(r": before first, after written at \d+, listed notes\.txt,old\.txt$", l)
                            for l in lines), "\n".join(lines))
        with open(os.path.join(saves, "notes.txt")) as f:
            self.assertEqual(f.read(), "changed since", "the replay wrote no save file")

    def test_http_replies_come_from_the_recording(self):
        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                body = b"reply number %d" % len(server.paths)
                server.paths.append(self.path)
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        server.paths = []
        threading.Thread(target=server.serve_forever, daemon=True).start()
        main = """
local request = kr.HTTPRequest("http://127.0.0.1:%d/score")
local stock_advance = kr.Advance
function kr.Advance(dt)
  stock_advance(dt)
  if request then
    request:Poll()
    if request.success then
      log("got [" .. request.response .. "]")
      request = nil
    end
  end
end
kr.AddKeyDownHandler(kr.root, function(event) if event.key == "Q" then kr.Quit() end end)
""" % server.server_address[1]
        game_dir = self.game("fetch", {"config.lua": pixel_world_config("e2efetch"), "main.lua": main})
        try:
            def play(game):
                game.wait_line(r": got \[reply number 0\]$")
                game.key("q")
            path = self.record(game_dir, play)
        finally:
            server.shutdown()
            server.server_close()
        status, lines = self.replay(game_dir, path)
        self.assertMatched(status, lines)
        self.assertTrue(any(l.endswith(": got [reply number 0]") for l in lines), "\n".join(lines))
        self.assertEqual(server.paths, ["/score"], "the replay sent no request")


class RefusedRecordingTest(ReplayTestCase):
    def refused(self, contents):
        path = os.path.join(self.scratch, "given.krrec")
        with open(path, "wb") as f:
            f.write(contents)
        game_dir = self.game("counter", counter_files())
        status, lines = self.replay(game_dir, path)
        self.assertEqual(status, 1)
        self.assertEqual(len(lines), 1, "\n".join(lines))
        return path, lines[0]

    def test_a_newer_format_version_is_refused(self):
        path, line = self.refused(gzip.compress(b"karvel-recording 2\nseed 1\nsomething new\n"))
        self.assertEqual(line, "karvel: %s is a recording of format version 2, newer than this karvel reads "
                               "(version 1); replay it with the karvel that made it" % path)

    def test_damaged_recordings_are_refused(self):
        cases = [
            (b"\x1f\x8b\x08\x00garbage", r" is damaged \(.+\)$"),
            (b"PNG\x00\x01", r" is not a karvel recording \(it does not begin with \"karvel-recording\" and a "
                             r"version\)$"),
            (gzip.compress(b"karvel-recording 1\nframe 0\nevent key=999999999999\n"),
             r" line 3: the event field key has no proper value$"),
        ]
        for contents, pattern in cases:
            path, line = self.refused(contents)
            self.assertRegex(line, "^karvel: " + re.escape(path) + pattern)


if __name__ == "__main__":
    unittest.main()
