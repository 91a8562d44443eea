"""The saved state file: restoring, saving, damaged files, and saves cut short
by killing the real binary."""
import os
import random
import shutil
import struct
import tempfile
import time
import unittest

from karvel_e2e import Game, GameTestCase, HomeTestCase
from test_devlink import Tool

SHORT_NAME = "e2estate"
CONFIG = 'kr.config.short_name = "%s"\n' % SHORT_NAME


def decode_pickle(data, pos=0):
    """One value of the pickle format: (value, position after it)."""
    tag = data[pos]
    pos += 1
    if tag == 0:
        return None, pos
    if tag == 1:
        return struct.unpack_from("<d", data, pos)[0], pos + 8
    if tag == 2:
        return data[pos] != 0, pos + 1
    if tag == 3:
        (n,) = struct.unpack_from("<i", data, pos)
        return data[pos + 4:pos + 3 + n].decode("latin-1"), pos + 4 + n
    if tag == 4:
        table = {}
        while True:
            key, pos = decode_pickle(data, pos)
            if key is None:
                return table, pos
            value, pos = decode_pickle(data, pos)
            if value is not None:
                table[key] = value
    raise AssertionError("unexpected tag %d" % tag)


def state_path(home):
    return os.path.join(home, "." + SHORT_NAME, "krstate")


def read_state(test, home):
    """The value in the state file, after checking that the file is whole."""
    with open(state_path(home), "rb") as f:
        data = f.read()
    test.assertGreaterEqual(len(data), 4)
    (length,) = struct.unpack_from("<i", data)
    test.assertEqual(length, len(data) - 4, "file cut short")
    value, end = decode_pickle(data, 4)
    test.assertEqual(end, len(data))
    return value


def write_state(home, data):
    os.makedirs(os.path.dirname(state_path(home)), exist_ok=True)
    with open(state_path(home), "wb") as f:
        f.write(data)


LEVEL_GAME = {
    "config.lua": CONFIG,
    "main.lua": """
kr.RestoreState()
local entries = 0
for _ in pairs(kr.state) do entries = entries + 1 end
log("restored level=" .. tostring(kr.state.level) .. " entries=" .. entries)
if not kr.state.level then
  kr.state.level = 3
  kr.SaveState()
  log("saved")
end
kr.Quit()
""",
}

LEVEL_3_FILE = bytes.fromhex("16000000" "04" "0306000000" "6c6576656c00" "01" "0000000000000840" "00")


class SavedStateTest(HomeTestCase):
    def run_game(self, files, name="game"):
        with Game(self.game(name, files), home=self.home) as game:
            status = game.wait_exit()
            return status, game.lines()

    def test_first_run_saves_and_a_new_process_restores(self):
        status, lines = self.run_game(LEVEL_GAME)
        self.assertEqual(status, 0, lines)
        self.assertTrue(any(l.endswith(": restored level=nil entries=0") for l in lines), lines)
        with open(state_path(self.home), "rb") as f:
            self.assertEqual(f.read(), LEVEL_3_FILE)

        status, lines = self.run_game(LEVEL_GAME)
        self.assertEqual(status, 0, lines)
        self.assertTrue(any(l.endswith(": restored level=3 entries=1") for l in lines), lines)
        self.assertFalse(any(l.endswith(": saved") for l in lines), lines)

    def test_extra_bytes_after_the_pickle_are_ignored(self):
        write_state(self.home, LEVEL_3_FILE + b"\x04\x04\x04 trailing")
        status, lines = self.run_game(LEVEL_GAME)
        self.assertEqual(status, 0, lines)
        self.assertTrue(any(l.endswith(": restored level=3 entries=1") for l in lines), lines)

    def test_no_place_to_save_and_a_file_size_limit_keep_the_game_and_the_saved_state(self):
        # The game saves a state far larger than the previous one, inside pcall and at the end.
        files = {"config.lua": CONFIG, "main.lua": """
log("restore " .. tostring(pcall(kr.RestoreState)))
kr.state = {blob = string.rep("x", 200000)}
log("save " .. tostring(pcall(kr.SaveState)))
kr.Quit()
"""}
        write_state(self.home, LEVEL_3_FILE)
        cases = [
            ({"HOME": None}, None, "Unable to find your home directory. Please set the HOME env var. Nothing is saved."),
            ({"HOME": "/no/such/home"}, None, "Home directory '/no/such/home' does not exist. Nothing is saved."),
            ({}, 16384, "Error writing %s: File too large. The previous saved state is kept." % state_path(self.home)),
        ]
        for environment, limit, message in cases:
            with self.subTest(message):
                with Game(self.game("bigsave", files), home=self.home, environment=environment,
                          file_size_limit=limit) as game:
                    status = game.wait_exit()
                    lines = game.lines()
                self.assertEqual(status, 0, lines)
                self.assertIn(message, lines)
                self.assertTrue(any(l.endswith(": save true") for l in lines), lines)
                with open(state_path(self.home), "rb") as f:
                    self.assertEqual(f.read(), LEVEL_3_FILE)

    def test_a_damaged_file_is_set_aside_whole_and_the_game_starts_empty(self):
        cases = [
            (b"", "only 0 bytes of its 4-byte header"),
            (b"\x0a\x00\x00\x00", "only 0 of the 10 bytes its header announces"),
            (b"\xfb\xff\xff\xff", "the header announces -5 bytes"),
            (LEVEL_3_FILE[:-3], "only %d of the %d bytes its header announces" % (len(LEVEL_3_FILE) - 7, len(LEVEL_3_FILE) - 4)),
        ]
        for data, why in cases:
            with self.subTest(why):
                aside = state_path(self.home) + ".damaged"
                if os.path.exists(aside):
                    os.remove(aside)
                write_state(self.home, data)
                status, lines = self.run_game(LEVEL_GAME)
                self.assertEqual(status, 0, lines)
                self.assertIn("Saved data %s is damaged (%s): it is kept as %s and the game starts without it."
                              % (state_path(self.home), why, aside), lines)
                self.assertTrue(any(l.endswith(": restored level=nil entries=0") for l in lines), lines)
                with open(aside, "rb") as kept:
                    self.assertEqual(kept.read(), data)

    def test_shutdown_saves_the_restored_state(self):
        files = {"config.lua": CONFIG,
                 "main.lua": "kr.RestoreState()\nkr.state.level = (kr.state.level or 0) + 1\nlog('ready')\n"}
        for expected in (1.0, 2.0):
            with Game(self.game("shutdown", files), home=self.home) as game:
                game.wait_window()
                game.wait_line("ready")
                game.close()
                self.assertEqual(game.wait_exit(), 0)
            self.assertEqual(read_state(self, self.home), {"level": expected})

    def test_leaving_before_restoring_keeps_the_saved_state(self):
        write_state(self.home, LEVEL_3_FILE)
        files = {"config.lua": CONFIG, "main.lua": "log('ready')\n"}
        tool = Tool()
        self.addCleanup(tool.close)
        with Game(self.game("early", files), "--link", "--link-port", str(tool.port), home=self.home) as game:
            game.wait_window()
            game.wait_line("ready")
            # A restart from the development link saves before it sets up again.
            tool.connect()
            tool.send(b"R")
            game.wait_line("ready", count=2)
            game.close()
            self.assertEqual(game.wait_exit(), 0)
        with open(state_path(self.home), "rb") as f:
            self.assertEqual(f.read(), LEVEL_3_FILE)

    def test_zero_bytes_and_binary_keys_survive_a_save_and_a_new_process(self):
        files = {"config.lua": CONFIG, "main.lua": r"""
kr.RestoreState()
local bytes = {}
for i = 0, 255 do bytes[#bytes + 1] = string.char(i) end
local all = table.concat(bytes)
if kr.state.s == nil then
  kr.state.s = "a\0b"
  kr.state["k\0one"] = 1
  kr.state["k\0two"] = 2
  kr.state[all] = all
  kr.SaveState()
  log("saved")
else
  local whole = kr.state[all] == all
  log("restored #s=" .. #kr.state.s .. " one=" .. tostring(kr.state["k\0one"]) ..
      " two=" .. tostring(kr.state["k\0two"]) .. " all=" .. tostring(whole))
end
kr.Quit()
"""}
        status, lines = self.run_game(files)
        self.assertEqual(status, 0, lines)
        value = read_state(self, self.home)
        self.assertEqual(value["s"], "a\0b")
        self.assertEqual((value["k\0one"], value["k\0two"]), (1.0, 2.0))
        status, lines = self.run_game(files)
        self.assertEqual(status, 0, lines)
        self.assertTrue(any(l.endswith(": restored #s=3 one=1 two=2 all=true") for l in lines), lines)

    def test_script_save_of_nil_still_stores_nil(self):
        write_state(self.home, LEVEL_3_FILE)
        status, lines = self.run_game({"config.lua": CONFIG, "main.lua": "kr.SaveState()\nkr.Quit()\n"})
        self.assertEqual(status, 0, lines)
        with open(state_path(self.home), "rb") as f:
            self.assertEqual(f.read(), b"\x01\x00\x00\x00\x00")


# Saves a large state over and over; every save changes all of it.
SAVE_LOOP_GAME = {
    "config.lua": CONFIG,
    "main.lua": """
kr.RestoreState()
local n = kr.state.n or 0
log("start n=" .. n)
function kr.Advance(dt)
  for i = 1, 4 do
    n = n + 1
    kr.state.n = n
    kr.state.payload = string.rep(string.char(65 + n % 26), 1000000)
    kr.SaveState()
  end
  log("saved " .. n)
end
""",
}


def stray_files(home):
    """Files of the data directory other than the saved state."""
    return sorted(set(os.listdir(os.path.dirname(state_path(home)))) - {"krstate"})


class KilledWhileSavingTest(GameTestCase):
    def test_kill_during_saves_always_leaves_the_old_or_the_new_state(self):
        home = tempfile.mkdtemp(prefix="karvel-e2e-home.")
        self.addCleanup(shutil.rmtree, home, True)
        rng = random.Random(1789)
        game_dir = self.game("saveloop", SAVE_LOOP_GAME)
        last_n = 0
        for round in range(25):
            with Game(game_dir, home=home) as game:
                start = game.wait_line(r": start n=\d+$")
                self.assertEqual(int(start.rsplit("=", 1)[1]), last_n, "restored state is the last one saved")
                game.wait_line(r": saved \d+$", count=rng.randint(1, 3))
                time.sleep(rng.uniform(0, 0.03))
                game.process.kill()
                game.process.wait()
            state = read_state(self, home)
            n = int(state["n"])
            self.assertGreater(n, last_n)
            self.assertEqual(state["payload"], chr(65 + n % 26) * 1000000, "payload of save %d" % n)
            last_n = n
            # Each start removes what the previous, killed process left.
            strays = stray_files(home)
            self.assertLessEqual(len(strays), 1, strays)
            for name in strays:
                self.assertRegex(name, r"^krstate\.tmp\.%d\.\w{6}$" % game.process.pid)
        with Game(game_dir, home=home) as game:
            start = game.wait_line(r": start n=\d+$")
            self.assertEqual(int(start.rsplit("=", 1)[1]), last_n)
        status, lines = self.run_clean_save(home)
        self.assertEqual(status, 0, lines)
        self.assertEqual(stray_files(home), [])

    def run_clean_save(self, home):
        files = {"config.lua": CONFIG, "main.lua": "kr.RestoreState()\nkr.SaveState()\nkr.Quit()\n"}
        with Game(self.game("cleansave", files), home=home) as game:
            return game.wait_exit(), game.lines()


if __name__ == "__main__":
    unittest.main()
