"""Live editing: karvel --link runs a game, karvel-push watches a copy of its
directory, and what is saved there shows in the real window. All traffic
stays on loopback."""
import os
import shutil
import subprocess
import threading
import time
import unittest
from unittest import mock

from karvel_e2e import Game, GameTestCase, LineLog, free_link_port, pixel_world_config, png

PUSH = os.environ.get("KARVEL_PUSH", "build/karvel-push")

CONFIG = pixel_world_config("e2epush")

# Fills the window with one colour; counts its runs in kr.state.
def colour_main(r, g, b):
    return """
kr.RestoreState()
kr.state.runs = (kr.state.runs or 0) + 1
kr.root.child = kr.Tint(kr.Rect(-480, -320, 480, 320), %d, %d, %d, 1)
log("run " .. kr.state.runs)
""" % (r, g, b)


# Shows a 64 x 64 picture in the middle of the window.
PICTURE_MAIN = """
local images = kr.LoadImages({"picture"}, "nearest", "nearest")
kr.root.child = images.picture
log("picture shown")
"""

RED, GREEN, BLUE, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 0, 0)
MIDDLE = (480, 320)


def shows_a_report(shot):
    """The stopped game's screen: its dark red backdrop in the bottom right corner and lines of
    white text from the top left."""
    corner = shot.pixel(shot.width - 4, shot.height - 4)
    if not all(abs(a - e) <= 3 for a, e in zip(corner, (89, 13, 13))):
        return False
    white_rows = [y for y in range(0, shot.height // 2)
                  if any(min(shot.pixel(x, y)) > 200 for x in range(0, shot.width // 2, 2))]
    return len(white_rows) > 20


class Push(LineLog):
    """karvel-push on a directory; collects what it prints, the game's lines
    and its own."""

    speaker = "karvel-push"

    def __init__(self, directory, *args):
        super().__init__()
        self.process = subprocess.Popen([PUSH] + list(args) + [directory], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.process.stdout:
            self.add_line(raw.decode("utf-8", "replace").rstrip("\n"))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.reader.join()
        self.process.stdin.close()
        self.process.stdout.close()

    def ended(self):
        return self.process.poll() is not None

    def type(self, text):
        self.process.stdin.write(text.encode())
        self.process.stdin.flush()


def save(path, data):
    """Saves as most editors do: a new file renamed over the old one."""
    temp = os.path.join(os.path.dirname(path), "." + os.path.basename(path) + ".swp")
    with open(temp, "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)
    os.rename(temp, path)


class PushTest(GameTestCase):
    def setUp(self):
        super().setUp()
        self.port = str(free_link_port())

    def linked(self, files):
        """The game running with the link, and the copy karvel-push works on."""
        original = self.game("game", files)
        copy = os.path.join(self.scratch, "copy")
        shutil.copytree(original, copy)
        return Game(original, "--link", "--link-port", self.port), original, copy

    def shown_within(self, game, colour, seconds):
        """Screenshots until the middle of the window shows colour; the time it took."""
        start = time.time()
        while time.time() - start < 10:
            if all(abs(a - e) <= 3 for a, e in zip(game.screenshot().pixel(*MIDDLE), colour)):
                return time.time() - start
            time.sleep(0.02)
        self.fail("the window never showed %r" % (colour,))

    def test_a_saved_script_shows_in_the_window_within_two_seconds(self):
        game, original, copy = self.linked({"config.lua": CONFIG, "main.lua": colour_main(1, 0, 0)})
        with game, Push(copy, "--port", self.port) as push:
            game.wait_window()
            push.wait_line(r"^karvel-push: connected")
            push.wait_line(r"^Reset by the development link$")
            push.wait_line(r"main\.lua:\d+: run 2$")
            self.assertPixelsShown(game, {MIDDLE: RED})

            mark = push.mark()
            with open(os.path.join(copy, "main.lua~"), "w") as f:
                f.write("an editor's backup\n")
            save(os.path.join(copy, "main.lua"), colour_main(0, 0, 1))
            took = self.shown_within(game, BLUE, 2)
            self.assertLess(took, 2.0, "blue showed %.2f s after the save" % took)
            push.wait_line(r"^Synced main\.lua$", since=mark)
            push.wait_line(r"main\.lua:\d+: run 3$", since=mark)  # kr.state kept across the restart
            with open(os.path.join(original, "main.lua")) as f:
                self.assertEqual(f.read(), colour_main(0, 0, 1))
            self.assertEqual(sorted(os.listdir(original)), ["config.lua", "main.lua"],
                             "backup and temporary files stay behind")

            # A forced restart.
            mark = push.mark()
            push.type("r\n")
            push.wait_line(r"main\.lua:\d+: run 4$", since=mark)
            push.type("q\n")
            self.assertEqual(push.process.wait(10), 0)

    def test_a_changed_picture_shows_after_the_restart(self):
        game, _, copy = self.linked({"config.lua": CONFIG, "main.lua": PICTURE_MAIN,
                                     "picture.png": png(64, 64, (255, 0, 0, 255))})
        with game, Push(copy, "--port", self.port) as push:
            game.wait_window()
            push.wait_line(r"^Reset by the development link$")
            self.assertPixelsShown(game, {MIDDLE: RED, (480 + 40, 320): BLACK})
            mark = push.mark()
            save(os.path.join(copy, "picture.png"), png(64, 64, (0, 255, 0, 255)))
            push.wait_line(r"^Synced picture\.png$", since=mark)
            push.wait_line(r"^Reset by the development link$", since=mark)
            self.assertPixelsShown(game, {MIDDLE: GREEN, (480 + 40, 320): BLACK})

    def test_suspend_and_resume_keys(self):
        ticking = CONFIG + 'local steps = 0\nfunction kr.Advance() steps = steps + 1 if steps % 30 == 0 then log("tick " .. steps) end end\n'
        game, _, copy = self.linked({"config.lua": ticking, "main.lua": "log('started')\n"})
        with game, Push(copy, "--port", self.port) as push:
            push.wait_line(r"^Reset by the development link$")
            push.wait_line(r": tick \d+$")
            push.type("s\n")
            time.sleep(0.5)  # lines already on their way
            mark = push.mark()
            time.sleep(1)
            with push.lock:
                self.assertEqual([l for l in push.lines[mark:] if "tick" in l], [], "a suspended game does not step")
            push.type("p\n")
            push.wait_line(r": tick \d+$", since=mark)

    def test_once_pushes_restarts_and_says_whether_it_worked(self):
        game, original, copy = self.linked({"config.lua": CONFIG, "main.lua": colour_main(1, 0, 0)})
        with game:
            game.wait_window()
            save(os.path.join(copy, "main.lua"), colour_main(0, 1, 0))
            with Push(copy, "--once", "--port", self.port) as push:
                self.assertEqual(push.process.wait(30), 0, "\n".join(push.lines))
                push.wait_line(r"^karvel-push: the game took every file and restarted$")
            self.assertPixelsShown(game, {MIDDLE: GREEN})

            # A name the game cannot write (a folder there) fails the run.
            os.mkdir(os.path.join(original, "art"))
            with open(os.path.join(copy, "art"), "w") as f:
                f.write("not a folder\n")
            with Push(copy, "--once", "--port", self.port) as push:
                self.assertEqual(push.process.wait(30), 1, "\n".join(push.lines))
                push.wait_line(r"^Refused to sync art: not a regular file$")
                push.wait_line(r"^karvel-push: the game did not take every file of ")

            # A script error in what was pushed stops the game: its traceback
            # reaches karvel-push, which fails; the fix runs it again.
            os.remove(os.path.join(copy, "art"))
            save(os.path.join(copy, "main.lua"), '\nerror("broken on purpose")\n')
            with Push(copy, "--once", "--port", self.port) as push:
                self.assertEqual(push.process.wait(30), 1, "\n".join(push.lines))
                push.wait_line(r"^main\.lua:2: broken on purpose$")
                push.wait_line(r"^karvel-push: the game stopped at a script error; its report is above$")
            save(os.path.join(copy, "main.lua"), colour_main(0, 0, 1))
            with Push(copy, "--once", "--port", self.port) as push:
                self.assertEqual(push.process.wait(30), 0, "\n".join(push.lines))
            self.assertPixelsShown(game, {MIDDLE: BLUE})
            self.assertIsNone(game.process.poll())

    def test_once_succeeds_on_a_machine_without_sound(self):
        game, original, copy = self.linked({"config.lua": CONFIG, "main.lua": colour_main(1, 0, 0)})
        with mock.patch.dict(os.environ, {"ALSOFT_DRIVERS": "nosuchoutput"}), game:
            game.wait_window()
            game.wait_line(r"^Unable to open audio device$")
            save(os.path.join(copy, "main.lua"), colour_main(0, 1, 0))
            with Push(copy, "--once", "--port", self.port) as push:
                self.assertEqual(push.process.wait(30), 0, "\n".join(push.lines))
                push.wait_line(r"^Unable to open audio device$")
                push.wait_line(r"^karvel-push: the game took every file and restarted$")
            self.assertPixelsShown(game, {MIDDLE: GREEN})

    def test_a_script_error_shows_in_the_window_until_a_fix_arrives(self):
        # The game's world is not the window's pixels; the report's screen has its own.
        config = 'kr.config.short_name = "e2epush"\n'
        game, original, copy = self.linked({"config.lua": config, "main.lua": colour_main(1, 0, 0)})
        with game, Push(copy, "--port", self.port) as push:
            game.wait_window()
            push.wait_line(r"main\.lua:\d+: run 2$")
            self.assertPixelsShown(game, {MIDDLE: RED})
            for broken, report in (("local x = = 1\n", r"^main\.lua:1: unexpected symbol near '='$"),
                                   ("function kr.Render() error('drawn wrong') end\n",
                                    r"^main\.lua:1: drawn wrong$")):
                with self.subTest(report):
                    mark = push.mark()
                    save(os.path.join(copy, "main.lua"), broken)
                    push.wait_line(report, since=mark)
                    push.wait_line(r"^The game stopped at a script error; push a fix or restart it$", since=mark)
                    self.shot_when(game, shows_a_report, "the report in the window")
                    self.assertIsNone(game.process.poll(), "the game keeps its window")
            # The screen follows the window's size, the report still in view.
            subprocess.run(["xdotool", "windowsize", "--sync", game.window, "480", "320"], check=True)
            self.shot_when(game, shows_a_report, "the report in the smaller window")
            mark = push.mark()
            save(os.path.join(copy, "main.lua"), colour_main(0, 1, 0))
            push.wait_line(r"main\.lua:\d+: run 3$", since=mark)  # the stopped game saved nothing
            self.assertPixelsShown(game, {(240, 160): GREEN})

    def test_a_restart_runs_a_stopped_game_again(self):
        flag = os.path.join(self.scratch, "broken")
        open(flag, "w").close()
        files = {"config.lua": CONFIG,
                 "main.lua": colour_main(1, 0, 0) + "if io.open(%r) then error('flagged') end\n" % flag}
        game, original, copy = self.linked(files)
        with game, Push(copy, "--port", self.port) as push:
            game.wait_window()
            push.wait_line(r"^main\.lua:\d+: flagged$")
            self.shot_when(game, shows_a_report, "the report in the window")
            os.remove(flag)
            mark = push.mark()
            push.type("r\n")
            push.wait_line(r"^Reset by the development link$", since=mark)
            push.wait_line(r"main\.lua:\d+: run 1$", since=mark)  # a stopped game saves nothing
            self.assertPixelsShown(game, {MIDDLE: RED})


class PushCommandLineTest(unittest.TestCase):
    def test_usage_and_mistakes(self):
        def run(*args):
            return subprocess.run([PUSH] + list(args), capture_output=True, text=True, timeout=10)
        help = run("--help")
        self.assertEqual(help.returncode, 0)
        for text in ("usage: karvel-push [options] GAME_DIR", "--address ADDR", "--port PORT", "--once",
                     "r  restart the game", "s  suspend the game", "p  resume the game"):
            self.assertIn(text, help.stdout)
        for args, line in [((), "karvel-push: no GAME_DIR given"), (("a", "b"), "karvel-push: more than one GAME_DIR given"),
                           (("--port", "x", "a"), "karvel-push: 'x' is not a valid PORT for --port"),
                           (("--bogus", "a"), "karvel-push: unknown option --bogus")]:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.split("\n")[0], line)


if __name__ == "__main__":
    unittest.main()
