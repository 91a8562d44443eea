"""JSON, random streams and the integrity token from a game's scripts."""
import hashlib
import json
import os
import re
import unittest

from karvel_e2e import BINARY, Game, GameTestCase
from test_devlink import Tool

CONFIG = 'kr.config.short_name = "e2eservices"\n'


def build_setting(name):
    """A value from the CMake cache of the build that made the binary."""
    cache = os.path.join(os.path.dirname(os.path.abspath(BINARY)), "CMakeCache.txt")
    with open(cache) as f:
        for line in f:
            m = re.match(r"%s:\w+=(.*)$" % name, line.rstrip("\n"))
            if m:
                return m.group(1)
    raise AssertionError("%s not in %s" % (name, cache))


def logged(lines, tag):
    """The text after 'tag ' of every log line that carries it."""
    return [l.split(": " + tag + " ", 1)[1] for l in lines if (": " + tag + " ") in l]


class ServicesTest(GameTestCase):
    def test_json_from_scripts(self):
        main = r"""
local v = kr.FromJSON('{"a": [1, 2, {"b": null}], "c": "x\\ny", "d": 1e20}')
log("json " .. kr.ToJSON(v))
log("json " .. kr.ToJSON({1/3, true, "q\"uote"}))
local none, message = kr.FromJSON("[1, 2")
log("jsonerr " .. tostring(none) .. " " .. message)
log("jsonerr " .. select(2, kr.FromJSON("{\n\"a\":\n  tru}")))
log("jsonerr " .. select(2, kr.FromJSON(string.rep("[", 100000))))
kr.Quit()
"""
        with Game(self.game("json", {"config.lua": CONFIG, "main.lua": main})) as game:
            self.assertEqual(game.wait_exit(), 0)
            lines = game.lines()
        texts = logged(lines, "json")
        self.assertEqual(json.loads(texts[0]), {"a": [1, 2, []], "c": "x\ny", "d": 1e20})
        self.assertIn('"d":1e+20', texts[0])
        self.assertEqual(texts[1], '[0.3333333333333333,true,"q\\"uote"]')
        self.assertEqual(logged(lines, "jsonerr"),
                         ["nil 1:6: unterminated array", "3:3: expected 'true'", "1:1001: nesting too deep"])

    def test_json_written_by_python_reads_and_writes_back_the_same(self):
        """Python's json module escapes non-ASCII text as \\u (surrogate pairs beyond the
        BMP) and writes the shortest round-trip numbers; what the game writes back, Python
        reads as the same value."""
        value = {"name": "Zoë Ångström", "emoji": "\U0001F600 ok", "quote": "say \"hi\"\n",
                 "control": "\x00\x01\x1f", "pi": 3.141592653589793, "third": 1 / 3, "big": 1e300,
                 "tiny": 5e-324, "neg": -0.1, "int": 9007199254740991, "list": [1, 2.5, True, False, "x"],
                 "nested": {"a": [{"b": []}], "c": {}}}
        texts = [json.dumps(value), json.dumps(value, ensure_ascii=False), json.dumps(value, indent=2)]
        main = "local texts = {%s}\nfor _, text in ipairs(texts) do\n" \
               "  local v, problem = kr.FromJSON(text)\n" \
               "  log('json ' .. (v and kr.ToJSON(v) or problem))\nend\nkr.Quit()\n" \
               % ", ".join("[==[%s]==]" % t for t in texts)
        with Game(self.game("pyjson", {"config.lua": CONFIG, "main.lua": main})) as game:
            self.assertEqual(game.wait_exit(), 0)
            written = logged(game.lines(), "json")
        self.assertEqual(len(written), 3, written)
        expected = dict(value, nested={"a": [{"b": []}], "c": []})  # an empty table is written as []
        for text in written:
            self.assertEqual(json.loads(text), expected)
        self.assertIn('"pi":3.141592653589793', written[0])
        self.assertIn('"control":"\\u0000\\u0001\\u001f"', written[0])

    RANDOM_MAIN = """
local a, b, c = kr.Random(2024), kr.Random{seed = 2024}, kr.Random(7)
local sa, sb, sc = {}, {}, {}
for i = 1, 50 do
  sa[i] = kr.NextRandomInt(a, 1000)
  sb[i] = kr.NextRandomInt(b, 1000)
  sc[i] = kr.NextRandomInt(c, 1000)
end
log("random " .. table.concat(sa, ","))
log("random " .. table.concat(sb, ","))
log("random " .. table.concat(sc, ","))
local x = kr.NextRandomNumber(a)
log("number " .. tostring(x >= 0 and x < 1) .. " " .. type(kr.NextRandomBool(a)))
kr.NextRandomNumber(b)
kr.NextRandomBool(b)
b.seed = 1
log("seed " .. b.seed .. " " .. tostring(kr.NextRandomInt(b, 1000000) == kr.NextRandomInt(a, 1000000)))
log("bad " .. tostring(select(2, pcall(kr.NextRandomInt, a, 0))))
kr.Quit()
"""

    def test_random_streams_are_reproducible_across_processes(self):
        runs = []
        for _ in range(2):
            with Game(self.game("random", {"config.lua": CONFIG, "main.lua": self.RANDOM_MAIN})) as game:
                self.assertEqual(game.wait_exit(), 0)
                runs.append(game.lines())
        streams = logged(runs[0], "random")
        self.assertEqual(streams[0], streams[1], "same seed, same stream")
        self.assertNotEqual(streams[0], streams[2])
        self.assertTrue(all(0 <= int(v) < 1000 for v in streams[0].split(",")))
        self.assertEqual(logged(runs[1], "random"), streams, "the same in a new process")
        self.assertEqual(logged(runs[0], "number"), ["true boolean"])
        self.assertEqual(logged(runs[0], "seed"), ["1 true"], "writing seed does not re-seed")
        self.assertRegex(logged(runs[0], "bad")[0], r"kr\.NextRandomInt needs n from 1 to 2147483647, got 0$")

    def test_secret_follows_each_verification(self):
        secret = [int(v) for v in build_setting("KARVEL_SECRET").split(",")]
        modules = build_setting("KARVEL_VERIFIED_MODULES")
        digest = build_setting("KARVEL_VERIFIED_DIGEST").lower()
        # This game ships none of the listed modules, so only an empty list
        # digested as no bytes can match.
        matches = not modules and digest == hashlib.sha1(b"").hexdigest()

        def token(text, setups):
            values = [secret[0] + setups] + secret[1:] if matches else [0] * 8
            return hashlib.sha1(("%s{%s}" % (text, ",".join(map(str, values)))).encode()).hexdigest()

        main = 'log("secret " .. kr.Secret("t") .. " " .. kr.Secret(5))\nlog("ready")\n'
        tool = Tool()
        self.addCleanup(tool.close)
        directory = self.game("secret", {"config.lua": CONFIG, "main.lua": main})
        with Game(directory, "--link", "--link-port", str(tool.port)) as game:
            game.wait_window()
            game.wait_line("ready")
            # The second set-up: a restart from the development link.
            tool.connect()
            tool.send(b"R")
            game.wait_line("ready", count=2)
            game.close()
            self.assertEqual(game.wait_exit(), 0)
            lines = game.lines()
        self.assertEqual(logged(lines, "secret"),
                         ["%s %s" % (token("t", 1), token("5", 1)), "%s %s" % (token("t", 2), token("5", 2))])


if __name__ == "__main__":
    unittest.main()
