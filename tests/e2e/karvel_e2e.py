"""Drives the real karvel binary in a real window on the test's X display.

Each Game runs the binary on a game directory with a private HOME, reads its
standard error, sends real X input with xdotool and reads the window's pixels
back with ImageMagick.
"""
import os
import re
import resource
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import zlib

from Xlib import X, display as xdisplay, protocol

BINARY = os.environ.get("KARVEL_BINARY", "build/karvel")
TITLE = "Daubery"


def write_game(directory, files):
    """Writes {name: text} into directory and returns its path."""
    os.makedirs(directory, exist_ok=True)
    for name, text in files.items():
        path = os.path.join(directory, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        mode = "wb" if isinstance(text, bytes) else "w"
        with open(path, mode) as f:
            f.write(text)
    return directory


def pixel_world_config(short_name):
    """A config.lua whose world units are the 960 x 640 window's pixels, world
    (0, 0) in the middle."""
    return """
kr.config.short_name = "%s"
kr.config.world_left = -480
kr.config.world_right = 480
kr.config.world_bottom = -320
kr.config.world_top = 320
""" % short_name


def png(width, height, rgba):
    """A PNG file of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\0" + bytes(rgba) * width
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(row * height))
            + chunk(b"IEND", b""))


def free_link_port():
    """A loopback port that is free for both UDP and TCP at the moment."""
    while True:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
            udp.bind(("127.0.0.1", 0))
            port = udp.getsockname()[1]
            with socket.socket() as tcp:
                try:
                    tcp.bind(("127.0.0.1", port))
                    return port
                except OSError:
                    continue


class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])


def _parse_ppm(data):
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(m.group(1)), int(m.group(2))
    return Image(width, height, data[m.end():])


class Game:
    def __init__(self, game_dir, *args, home=None, binary=None, environment=None, file_size_limit=None, cwd=None):
        """game_dir: None runs karvel without one; environment: variables to set for
        the game, None as a value unsets one; file_size_limit: RLIMIT_FSIZE in bytes;
        cwd: the directory karvel starts in."""
        self.binary = binary or BINARY
        self.environment = environment or {}
        self.file_size_limit = file_size_limit
        self.cwd = cwd
        self.game_dir = game_dir
        self.args = list(args)
        self._own_home = home is None
        self.home = home or tempfile.mkdtemp(prefix="karvel-e2e-home.")
        self._stderr_path = os.path.join(tempfile.mkdtemp(prefix="karvel-e2e-log."), "stderr")
        self.process = None
        self.window = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._stderr.close()
        if self._own_home:
            shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(os.path.dirname(self._stderr_path), ignore_errors=True)

    def start(self):
        env = dict(os.environ, HOME=self.home)
        for name, value in self.environment.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        limit = self.file_size_limit

        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        self._stderr = open(self._stderr_path, "wb")
        game = [self.game_dir] if self.game_dir is not None else []
        self.process = subprocess.Popen([self.binary] + self.args + game, cwd=self.cwd,
                                        stdout=subprocess.DEVNULL, stderr=self._stderr, env=env,
                                        preexec_fn=limit_file_size if limit is not None else None)

    # --- standard error and exit ---

    def lines(self):
        with open(self._stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace").splitlines()

    def wait_line(self, pattern, timeout=30, count=1):
        """Waits until count lines match the regular expression; returns the last."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = [l for l in self.lines() if re.search(pattern, l)]
            if len(found) >= count:
                return found[count - 1]
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        raise AssertionError("no line matching %r (x%d); stderr was:\n%s"
                             % (pattern, count, "\n".join(self.lines())))

    def wait_exit(self, timeout=30):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("karvel did not exit; stderr was:\n" + "\n".join(self.lines()))

    # --- the window ---

    def wait_window(self, timeout=30, title=TITLE):
        deadline = time.time() + timeout
        while time.time() < deadline:
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                                 capture_output=True, text=True).stdout.split()
            if out:
                self.window = out[-1]
                return self.window
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        raise AssertionError("no %s window; stderr was:\n%s" % (title, "\n".join(self.lines())))

    def window_name(self):
        return subprocess.run(["xdotool", "getwindowname", self.window],
                              capture_output=True, text=True).stdout.strip()

    def title(self):
        """The window's title as X holds it: the UTF-8 _NET_WM_NAME, else WM_NAME."""
        d = xdisplay.Display()
        try:
            window = d.create_resource_object("window", int(self.window))
            utf8 = window.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
            if utf8:
                value = utf8.value
                return value.decode("utf-8") if isinstance(value, bytes) else value
            return window.get_wm_name()
        finally:
            d.close()

    def geometry(self):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window],
                             capture_output=True, text=True).stdout
        values = dict(line.split("=") for line in out.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def _xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), check=True)

    def focus(self):
        # No window manager runs on the test display: keyboard focus follows
        # the pointer, so the pointer goes into the window.
        self._xdotool("mousemove", "--window", self.window, "5", "5")
        self._xdotool("windowfocus", "--sync", self.window)

    def key(self, *names):
        self.focus()
        self._xdotool("key", "--delay", "30", *names)

    def move(self, x, y):
        self._xdotool("mousemove", "--window", self.window, str(x), str(y))

    def mouse_down(self, button=1):
        self._xdotool("mousedown", str(button))

    def mouse_up(self, button=1):
        self._xdotool("mouseup", str(button))

    def click(self, x, y, button=1):
        self.move(x, y)
        self._xdotool("click", str(button))

    def close(self):
        """Asks the window to close, as a window manager's close button does."""
        d = xdisplay.Display()
        window = d.create_resource_object("window", int(self.window))
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        d.sync()
        d.close()

    def hold(self, key, seconds):
        """Holds a key down for the given time, as a player does."""
        self.focus()
        self._xdotool("keydown", key)
        time.sleep(seconds)
        self._xdotool("keyup", key)

    def screenshot(self):
        return window_screenshot(self.window)

    def wait_shot(self, shown, timeout=10):
        """Screenshots until shown(shot) holds, as frames may lag the log; the last one."""
        deadline = time.time() + timeout
        while True:
            shot = self.screenshot()
            if shown(shot) or time.time() > deadline:
                return shot
            time.sleep(0.05)


def window_screenshot(window):
    """The pixels of an X window, by its id."""
    data = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"],
                          capture_output=True, check=True).stdout
    return _parse_ppm(data)


def still_screen(take, timeout=15):
    """take() until two pictures 0.3 s apart are the same and not of one colour (the
    cleared frame a window shows before the game's first); that picture. None when the
    screen never stands still."""
    deadline = time.time() + timeout
    shot = take()
    while time.time() < deadline:
        time.sleep(0.3)
        again = take()
        if again.rgb == shot.rgb and again.rgb.count(again.rgb[:3]) * 3 != len(again.rgb):
            return shot
        shot = again
    return None


class GameTestCase(unittest.TestCase):
    """A test case with a scratch directory for generated games."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="karvel-e2e-game.")

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def game(self, name, files):
        return write_game(os.path.join(self.scratch, name), files)

    def assertColor(self, actual, expected, tolerance=3, msg=None):
        if not _near(actual, expected, tolerance):
            self.fail(msg or "colour %r is not %r (tolerance %d)" % (actual, expected, tolerance))

    def shot_when(self, game, shown, what, timeout=10):
        """The first screenshot for which shown(shot) holds; a failure naming what when none does in time."""
        shot = game.wait_shot(shown, timeout)
        if not shown(shot):
            self.fail("not shown: " + what)
        return shot

    def assertPixelsShown(self, game, expected, timeout=10):
        """Screenshots until every {(x, y): colour} is shown, as frames may lag
        the log, then checks the last screenshot."""
        deadline = time.time() + timeout
        while True:
            shot = game.screenshot()
            if all(_near(shot.pixel(*p), c) for p, c in expected.items()) or time.time() > deadline:
                break
            time.sleep(0.05)
        for p, c in expected.items():
            self.assertColor(shot.pixel(*p), c, msg="pixel %r is %r, not %r" % (p, shot.pixel(*p), c))


class HomeTestCase(GameTestCase):
    """A game test case with its own home directory, so saved state starts empty."""

    def setUp(self):
        super().setUp()
        self.home = tempfile.mkdtemp(prefix="karvel-e2e-home.")

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)
        super().tearDown()


class LineLog:
    """Lines a reader thread collects, and waits for one that matches.
    `speaker` names who printed them in a failure."""

    speaker = "the program"

    def __init__(self):
        self.lines = []
        self.lock = threading.Lock()

    def add_line(self, line):
        with self.lock:
            self.lines.append(line)

    def mark(self):
        with self.lock:
            return len(self.lines)

    def since(self, index):
        with self.lock:
            return self.lines[index:]

    def ended(self):
        """True once no more lines can come; waits then stop early."""
        return False

    def wait_line(self, pattern, since=0, timeout=30):
        """The first line after `since` that matches; its index and text."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            with self.lock:
                for i in range(since, len(self.lines)):
                    if re.search(pattern, self.lines[i]):
                        return i, self.lines[i]
            if self.ended():
                break
            time.sleep(0.02)
        raise AssertionError("%s printed no line matching %r:\n%s"
                             % (self.speaker, pattern, "\n".join(self.since(since))))


def _near(actual, expected, tolerance=3):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))
