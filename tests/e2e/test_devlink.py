"""The development link in a running game (karvel --link): a tool written here
from the wire format alone finds the game on loopback, pushes files, resets,
suspends and resumes it, and reads the game's log lines back over the
connection."""
import os
import re
import socket
import struct
import threading
import time
import unittest

from karvel_e2e import Game, GameTestCase, LineLog, png

CONFIG = 'kr.config.short_name = "e2edevlink"\n'
MAIN = """
local mod = import("mod")
local steps = 0
function kr.Advance(dt)
  kr.ExecuteActions(dt)
  steps = steps + 1
  if steps % 20 == 0 then log("tick " .. mod.name .. " " .. steps) end
end
"""


# Everything that makes GL objects (an image, a render target, a depth test: the offscreen
# screen, default-font text), and a setting no configuration key restores. Each run, once it
# has drawn a few frames, logs the volume it started with, the live GL objects and its
# resident memory.
RESETS = 100
RESETTING_MAIN = """
local volume = kr.GetMasterVolume()
kr.SetMasterVolume(0.25)
local images = kr.LoadImages({"picture"}, "nearest", "nearest")
local target = kr.RenderTarget(kr.Tint(kr.Rect(-0.2, -0.2, 0.2, 0.2), 0, 0, 1, 1), 40, 40)
local solid = kr.DepthTest(kr.Rect(-0.2, -0.2, 0.2, 0.2), true)
kr.root.child = kr.Layer(images.picture, target, solid, kr.Text("RESET", kr.DefaultFont()))
local frames = 0
function kr.Render()
  kr.root:Draw()
  frames = frames + 1
  if frames ~= 3 then return end
  local statm = io.open("/proc/self/statm")
  local _, pages = statm:read("*n", "*n")
  statm:close()
  local gl = kr.GetStats().gl_objects
  log(string.format("run volume %g gl %d %d %d %d %d rss %d", volume, gl.textures, gl.buffers,
                    gl.framebuffers, gl.renderbuffers, gl.programs, pages * 4))
end
"""
RUN = r"main\.lua:\d+: run volume ([\d.]+) gl (\d+) (\d+) (\d+) (\d+) (\d+) rss (\d+)$"
WARM_RESETS = 10
MAX_RESIDENT_GROWTH_KIB = 8 << 10


def frame(payload):
    return struct.pack("<i", len(payload)) + payload


def update(name, data):
    return b"U" + name.encode() + b"\0" + data


class Tool(LineLog):
    """The workstation side: hears announcements on loopback and connects back."""

    speaker = "the tool"

    def __init__(self):
        super().__init__()
        while True:
            self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            self.udp.bind(("127.0.0.1", 0))
            self.port = self.udp.getsockname()[1]
            probe = socket.socket()
            try:
                probe.bind(("127.0.0.1", self.port))
                break
            except OSError:
                self.udp.close()
            finally:
                probe.close()
        self.udp.settimeout(30)
        self.sock = None
        self.reader = None

    def close(self):
        self.hang_up()
        self.udp.close()

    def connect(self, ignore=0):
        """Waits for announcements, lets `ignore` of them pass, then connects."""
        while True:
            data, (address, _) = self.udp.recvfrom(64)
            if data != b"karvel":
                raise AssertionError("announcement %r" % data)
            if ignore > 0:
                ignore -= 1
                continue
            try:
                self.sock = socket.create_connection((address, self.port), timeout=30)
                break
            except ConnectionRefusedError:
                continue  # the game gave up listening meanwhile; it announces again
        self.reader = threading.Thread(target=self._read, args=(self.sock,), daemon=True)
        self.reader.start()

    def hang_up(self):
        if self.sock:
            try:
                self.sock.shutdown(socket.SHUT_RDWR)  # wakes the reader
            except OSError:
                pass  # the game has gone already
            self.reader.join()
            self.sock.close()
            self.sock = None

    def _read(self, sock):
        def exactly(n):
            data = b""
            while len(data) < n:
                piece = sock.recv(n - len(data))
                if not piece:
                    raise EOFError
                data += piece
            return data
        try:
            while True:
                (length,) = struct.unpack("<i", exactly(4))
                payload = exactly(length)
                assert payload[:1] == b"L" and payload[-1:] == b"\0", payload
                self.add_line(payload[1:-1].decode())
        except (EOFError, OSError):
            pass

    def send(self, *payloads):
        self.sock.sendall(b"".join(frame(p) for p in payloads))


class DevLinkTest(GameTestCase):
    def setUp(self):
        super().setUp()
        self.tool = Tool()

    def tearDown(self):
        self.tool.close()
        super().tearDown()

    def linked_game(self, files):
        directory = self.game("game", files)
        return Game(directory, "--link", "--link-port", str(self.tool.port)), directory

    def test_tool_drives_the_running_game(self):
        tool = self.tool
        game, directory = self.linked_game({"config.lua": CONFIG, "main.lua": MAIN, "mod.lua": 'return {name = "one"}\n'})
        with game:
            # The first announcement goes unanswered: the game stops listening
            # after a while and announces itself again.
            tool.connect(ignore=1)
            tool.wait_line(r"main\.lua:\d+: tick one \d+$")

            tool.send(update("mod.lua", b'return {name = "two"}\n'))
            synced, _ = tool.wait_line(r"^Synced mod\.lua$")
            with open(os.path.join(directory, "mod.lua")) as f:
                self.assertEqual(f.read(), 'return {name = "two"}\n')
            tool.wait_line(r"tick one", since=synced)

            tool.send(b"R")
            tool.wait_line(r"tick two (20|40|60)$", since=synced)

            # Commands run in order, so once the marker is synced the game is suspended.
            tool.send(b"S", update("marker.txt", b""))
            suspended, _ = tool.wait_line(r"^Synced marker\.txt$")
            time.sleep(0.5)
            self.assertEqual([l for l in tool.since(suspended) if "tick" in l], [], "a suspended game does not step")
            self.assertIsNone(game.process.poll())
            tool.send(b"P")
            tool.wait_line(r"tick two", since=suspended)

            # Nothing a peer sends gets out of the game directory or stops the game.
            outside = os.path.join(self.scratch, "escape.lua")
            mark = tool.mark()
            tool.send(update("../escape.lua", b"x"), update(outside, b"x"), b"", b"L", b"Uno zero", b"Xjunk")
            tool.wait_line(r'^Refused to sync "\.\./escape\.lua": not a plain file name$', since=mark)
            tool.wait_line(r"^Refused to sync \"%s\"" % re.escape(outside), since=mark)
            tool.wait_line(r"tick two", since=tool.mark())
            self.assertFalse(os.path.exists(outside))

            # A broken frame ends the connection; the game announces itself again.
            tool.send(b"L")
            tool.sock.sendall(struct.pack("<i", -5))
            game.wait_line(r"^Client connection error: Message length -5 out of range$")
            tool.hang_up()
            tool.connect()
            mark = tool.mark()
            tool.wait_line(r"tick two", since=mark)

            # So does a tool that hangs up (with lines still unread, the
            # system reports the reset itself).
            tool.hang_up()
            game.wait_line(r"^Client connection error: Connection reset by peer\.?$")
            tool.connect()
            tool.send(update("main.lua", b'log("quitting") kr.Quit()\n'), b"R")
            tool.wait_line(r"quitting$")
            self.assertEqual(game.wait_exit(), 0)

    def test_a_hundred_resets_start_every_run_alike_and_keep_gl_objects_and_memory(self):
        files = {"config.lua": CONFIG, "main.lua": RESETTING_MAIN, "picture.png": png(16, 16, (255, 0, 0, 255))}
        game, _ = self.linked_game(files)
        with game:
            self.tool.connect()
            self.tool.wait_line(RUN)
            for _ in range(RESETS):
                mark = self.tool.mark()
                self.tool.send(b"R")
                self.tool.wait_line(RUN, since=mark)
            runs = [re.search(RUN, l).groups() for l in self.tool.since(0) if re.search(RUN, l)]
            self.assertEqual(len(runs), RESETS + 1)
            self.assertEqual({r[0] for r in runs}, {"1"}, "each run starts at full volume")
            objects = {r[1:6] for r in runs}
            self.assertEqual(len(objects), 1, "the same GL objects live in every run: %r" % objects)
            textures, buffers, framebuffers, renderbuffers, programs = map(int, objects.pop())
            self.assertEqual((framebuffers, renderbuffers), (2, 2), "the target's; the offscreen screen's")
            resident = [int(r[6]) for r in runs]
            print("%d resets through the link: %d textures, %d buffers, %d framebuffers, %d renderbuffers, "
                  "%d programs live in every run; RSS %d KiB in the first run, %d in run %d, %d in the last"
                  % (RESETS, textures, buffers, framebuffers, renderbuffers, programs, resident[0],
                     resident[WARM_RESETS], WARM_RESETS + 1, resident[-1]))
            self.assertLess(resident[-1], resident[WARM_RESETS] + MAX_RESIDENT_GROWTH_KIB)
            game.wait_window()
            game.key("ctrl+Escape")
            self.assertEqual(game.wait_exit(), 0)

    def test_a_taken_port_is_reported_once_a_pause_and_the_link_recovers(self):
        holder = socket.socket()
        holder.bind(("127.0.0.1", self.tool.port))
        holder.listen(1)
        game, _ = self.linked_game({"config.lua": CONFIG, "main.lua": MAIN, "mod.lua": 'return {name = "one"}\n'})
        with game:
            taken = r"^Client connection error: Address already in use$"
            game.wait_line(taken)
            time.sleep(1)
            self.assertEqual(len([l for l in game.lines() if re.search(taken, l)]), 1,
                             "one message, then a pause before the next try")
            holder.close()
            self.tool.connect()
            self.tool.wait_line(r"tick one \d+$")
            game.wait_window()
            game.key("ctrl+Escape")
            self.assertEqual(game.wait_exit(), 0)


    def test_a_config_error_waits_in_the_window_for_a_pushed_file(self):
        broken = CONFIG + "kr.config.world_left = = -1\n"
        game, _ = self.linked_game({"config.lua": broken, "main.lua": MAIN, "mod.lua": 'return {name = "one"}\n'})
        with game:
            # The report was logged before any tool listened: it waits for the first one.
            self.tool.connect()
            self.tool.wait_line(r"^config\.lua:2: unexpected symbol near '='$")
            self.tool.wait_line(r"^The game stopped at a script error; push a fix or restart it$")
            game.wait_window()
            self.assertIsNone(game.process.poll())
            # A pushed file alone, with no restart after it, runs the game again.
            mark = self.tool.mark()
            self.tool.send(update("config.lua", CONFIG.encode()))
            self.tool.wait_line(r"^Synced config\.lua$", since=mark)
            self.tool.wait_line(r"main\.lua:\d+: tick one \d+$", since=mark)
            game.key("ctrl+Escape")
            self.assertEqual(game.wait_exit(), 0)

if __name__ == "__main__":
    unittest.main()
