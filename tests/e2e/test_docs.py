"""The engine's description of itself (karvel --api), checked against what a running game
sees, and the reference in docs/reference checked against it."""
import filecmp
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from karvel_e2e import BINARY, Game, GameTestCase

# Logs the classes and the kr functions a game can reach, as JSON.
CENSUS = """
local classes, functions = {}, {}
for name in pairs(kr_metatables) do classes[#classes + 1] = name end
for name, value in pairs(kr) do
  if type(value) == "function" and not kr_metatables["kr." .. name] then
    functions[#functions + 1] = name
  end
end
table.sort(classes)
table.sort(functions)
log("census " .. kr.ToJSON({classes = classes, functions = functions}))
kr.Quit()
"""


def load_api():
    out = subprocess.run([BINARY, "--api"], capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise AssertionError("karvel --api failed (%d): %s" % (out.returncode, out.stderr))
    return json.loads(out.stdout)


class APITest(GameTestCase):
    @classmethod
    def setUpClass(cls):
        cls.api = load_api()

    def test_lists_what_a_running_game_can_reach(self):
        game_dir = self.game("census", {"config.lua": 'kr.config.short_name = "census"\n',
                                        "main.lua": CENSUS})
        with Game(game_dir) as game:
            line = game.wait_line(r"census \{")
            self.assertEqual(game.wait_exit(), 0)
        census = json.loads(line[line.index("{"):])
        api = self.api
        self.assertEqual(api["counts"]["classes"], len(census["classes"]))
        self.assertEqual(api["counts"]["functions"], len(census["functions"]))
        self.assertEqual(sorted(c["name"] for c in api["classes"]), census["classes"])
        self.assertEqual(sorted(f["name"] for f in api["functions"]), census["functions"])

    def test_functions_carry_a_position_or_a_module(self):
        modules = {m["name"] for m in self.api["modules"]}
        positions = [f["position"] for f in self.api["functions"] if "position" in f]
        self.assertEqual(len(positions), len(set(positions)))
        self.assertEqual(positions, sorted(positions))
        for f in self.api["functions"]:
            self.assertTrue("position" in f or f.get("module") in modules, f)
        stock = {f["name"]: f for f in self.api["functions"]}
        self.assertEqual(stock["SetStartScript"]["position"], 1)
        self.assertEqual(stock["Timer"]["module"], "krtimer")
        self.assertEqual(stock["Text"]["module"], "krtext")

    def test_classes_describe_fields_constructors_and_methods(self):
        classes = {c["name"]: c for c in self.api["classes"]}
        for name, c in classes.items():
            if name != "kr.Object":
                self.assertIn(c["parent"], classes, name)
        translate = classes["kr.Translate"]
        self.assertEqual(translate["parent"], "kr.Wrap")
        self.assertEqual(translate["constructor"], ["child", "x", "y", "z"])
        self.assertEqual([f["name"] for f in translate["fields"]], ["x", "y", "z"])
        self.assertEqual(translate["fields"][0], {"name": "x", "kind": "float", "read_only": False})
        image_fields = {f["name"]: f for f in classes["kr.Image"]["fields"]}
        self.assertTrue(image_fields["width"]["read_only"])
        self.assertTrue(classes["kr.Layer"]["custom_constructor"])
        blend = classes["kr.BlendMode"]["fields"][0]
        self.assertEqual((blend["kind"], blend["enum"][0]), ("enum", "normal"))
        self.assertEqual(classes["kr.Wrap"]["fields"][0]["class"], "kr.SceneNode")
        self.assertIn("Step", classes["box2d.World"]["methods"])
        node_methods = {m["name"]: m["module"] for m in classes["kr.SceneNode"]["library_methods"]}
        self.assertEqual(node_methods["Translate"], "krhierachy")
        # Inherited methods are listed once, on the class they are added to.
        self.assertNotIn("Translate", {m["name"] for m in classes["kr.Layer"]["library_methods"]})
        self.assertIn("Insert", {m["name"] for m in classes["kr.Layer"]["library_methods"]})

    def test_modules_events_keys_and_config(self):
        api = self.api
        self.assertEqual(len(api["modules"]), 14)
        krutil = next(m for m in api["modules"] if m["name"] == "krutil")
        self.assertIn("table.clone", krutil["globals"])
        self.assertIn("config", krutil["values"])
        self.assertEqual(api["events"]["class"], "kr.Event")
        self.assertIn("mouse_down", api["events"]["names"])
        event_class = next(c for c in api["classes"] if c["name"] == "kr.Event")
        self.assertEqual(api["events"]["fields"], [f["name"] for f in event_class["fields"]])
        self.assertIn("esc", api["keys"])
        config = {c["name"]: c for c in api["config"]}
        self.assertEqual(config["design_width"]["default"], 960)
        self.assertTrue(config["short_name"]["required"])
        self.assertTrue(config["world_width"]["derived"])
        self.assertLessEqual({"import", "log", "kr_metatables"}, set(api["globals"]))
        values = {v["name"]: v for v in api["values"]}
        self.assertEqual(values["root"]["module"], "krscene")
        self.assertEqual(values["os"]["type"], "string")


REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "reference")

# Field types as the reference writes them, by the engine's field kind.
TYPE_OF_KIND = {"float": "number", "int": "integer", "bool": "boolean", "string": "string", "enum": "enum"}

HEADINGS = [
    ("class", re.compile(r"class ((?:kr|box2d)\.\w+)$")),
    ("event", re.compile(r'event "(\w+)"$')),
    ("keys", re.compile(r"(key names)$")),
    ("config", re.compile(r"(kr\.config)$")),
    ("method", re.compile(r"((?:kr|box2d)\.\w+:\w+)\(.*\)$")),
    ("function", re.compile(r"([\w.]+)\(.*\)$")),
    ("value", re.compile(r"([\w.]+)$")),
]


def cell_text(cell):
    """The name in a backticked table cell, or None."""
    m = re.match(r"^(`+) ?(.*?) ?\1$", cell.strip())
    return m.group(2) if m else None


class Entry:
    def __init__(self, kind, name, page, line):
        self.kind, self.name, self.page, self.line = kind, name, page, line
        self.rows = []    # field table rows, as lists of cells
        self.text = []    # other lines of the body

    def where(self):
        return "%s:%d %s" % (self.page, self.line, self.name)


def table_cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def parse_page(path):
    """The entries of one reference page, and the headings it could not read."""
    entries, errors = [], []
    entry, in_fence, in_table, table_done = None, False, False, False
    page = os.path.basename(path)
    with open(path) as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        if line.startswith("```"):
            in_fence = not in_fence
            continue
        if in_fence:
            continue
        if line.startswith("#"):
            in_table = False
            if not line.startswith("### "):
                if entry:
                    table_done = True
                entry = None
                continue
            title = line[4:].strip()
            for kind, pattern in HEADINGS:
                m = pattern.match(title)
                if m:
                    entry = Entry(kind, m.group(1), page, number)
                    entries.append(entry)
                    table_done = False
                    break
            else:
                entry = None
                errors.append("%s:%d: heading not in the entry format: %s" % (page, number, title))
            continue
        if entry is None:
            continue
        if line.startswith("|") and not table_done:
            in_table = True
            cells = table_cells(line)
            if not re.match(r"^:?-+:?$", cells[0]):
                entry.rows.append(cells)
            continue
        if in_table:
            in_table, table_done = False, True
        if line.strip():
            entry.text.append(line)
    for e in entries:
        if e.rows:
            e.rows = e.rows[1:]  # the header row
    return entries, errors


def expected_names(api):
    """{kind: set of names} the reference must describe, and the class fields by class."""
    names = {"function": set(), "value": set(), "class": set(), "method": set(),
             "event": set(api["events"]["names"]), "key": set(api["keys"]),
             "config": {c["name"] for c in api["config"]}}
    for f in api["functions"]:
        names["function"].add("kr." + f["name"])
    for v in api["values"]:
        names["value"].add("kr." + v["name"])
    for g in api["globals"]:
        names["value"].add(g)
    for m in api["modules"]:
        for g in m["globals"]:
            names["value"].add(g)
    fields = {}
    for c in api["classes"]:
        names["class"].add(c["name"])
        for m in c["methods"] + [lm["name"] for lm in c["library_methods"]]:
            names["method"].add("%s:%s" % (c["name"], m))
        fields[c["name"]] = {f["name"]: f for f in c["fields"]}
    return names, fields


class ReferenceTest(GameTestCase):
    """Every name the engine registers has an entry, and every entry names something the
    engine has, with the types and access the engine gives it."""

    @classmethod
    def setUpClass(cls):
        cls.api = load_api()
        cls.entries, cls.errors = [], []
        for path in sorted(glob.glob(os.path.join(REFERENCE, "*.md"))):
            if os.path.basename(path) == "README.md":
                continue
            entries, errors = parse_page(path)
            cls.entries += entries
            cls.errors += errors

    def documented(self):
        """{kind: {name: entry}}; functions and values not in kr share one kind each."""
        found = {k: {} for k in ("function", "value", "class", "method", "event", "key", "config")}
        duplicates = []

        def add(kind, name, entry):
            if name in found[kind]:
                duplicates.append("%s (also %s)" % (entry.where(), found[kind][name].where()))
            found[kind][name] = entry

        for e in self.entries:
            if e.kind == "function" and not e.name.startswith("kr."):
                add("value", e.name, e)  # globals: functions or not, one kind
            elif e.kind in ("keys", "config"):
                if e.kind == "config":
                    add("value", e.name, e)
                for row in e.rows:
                    name = cell_text(row[0])
                    add("key" if e.kind == "keys" else "config", name, e)
            else:
                add(e.kind, e.name, e)
        return found, duplicates

    def test_entry_headings_follow_the_format(self):
        self.assertEqual(self.errors, [])

    def test_every_entry_says_what_it_does(self):
        silent = [e.where() for e in self.entries if not e.text]
        self.assertEqual(silent, [], "entries without a description")

    def test_every_name_has_one_entry_and_every_entry_a_name(self):
        expected, _ = expected_names(self.api)
        found, duplicates = self.documented()
        problems = ["documented twice: " + d for d in duplicates]
        for kind in expected:
            for name in sorted(expected[kind] - set(found[kind])):
                problems.append("no entry for %s %s" % (kind, name))
            for name in sorted(set(found[kind]) - expected[kind]):
                problems.append("%s: the engine has no %s %s" % (found[kind][name].where(), kind, name))
        self.assertEqual(problems, [], "\n" + "\n".join(problems))

    def test_class_field_tables_match_the_engine(self):
        _, fields = expected_names(self.api)
        problems = []
        for e in (e for e in self.entries if e.kind == "class" and e.name in fields):
            own = fields[e.name]
            listed = {}
            for row in e.rows:
                name = cell_text(row[0])
                if name is None or len(row) < 3:
                    problems.append("%s: field row not in the format: %r" % (e.where(), row))
                    continue
                listed[name] = row
            for name in sorted(set(own) - set(listed)):
                problems.append("%s: no row for field %s" % (e.where(), name))
            for name in sorted(set(listed) - set(own)):
                problems.append("%s: the class declares no field %s" % (e.where(), name))
            for name in sorted(set(own) & set(listed)):
                field, row = own[name], listed[name]
                want_type = TYPE_OF_KIND.get(field["kind"], field.get("class"))
                want_access = "ro" if field["read_only"] else "rw"
                if row[1] != want_type or row[2] != want_access:
                    problems.append("%s.%s: reference says %s %s, engine has %s %s"
                                    % (e.where(), name, row[1], row[2], want_type, want_access))
        self.assertEqual(problems, [], "\n" + "\n".join(problems))

    def test_examples_are_lua_that_compiles(self):
        """The engine's own Lua compiles every example (without running it)."""
        blocks = []
        for path in sorted(glob.glob(os.path.join(REFERENCE, "*.md"))):
            with open(path) as f:
                text = f.read()
            for m in re.finditer(r"^```lua\n(.*?)^```$", text, re.M | re.S):
                line = text.count("\n", 0, m.start()) + 1
                blocks.append(("%s:%d" % (os.path.basename(path), line), m.group(1)))
        self.assertTrue(blocks)
        quote = "=" * 8
        entries = "".join("  {%r, [%s[%s]%s]},\n" % (where, quote, body, quote) for where, body in blocks)
        checker = ("for _, block in ipairs({\n" + entries + "}) do\n"
                   "  local chunk, problem = loadstring(block[2], block[1])\n"
                   "  if not chunk then log('does not compile: ' .. problem) end\n"
                   "end\n"
                   "log('compiled " + str(len(blocks)) + " examples')\n"
                   "kr.Quit()\n")
        game_dir = self.game("examples", {"config.lua": 'kr.config.short_name = "examples"\n',
                                          "main.lua": checker})
        with Game(game_dir) as game:
            game.wait_line(r"compiled \d+ examples$")
            self.assertEqual(game.wait_exit(), 0)
            problems = [line for line in game.lines() if "does not compile" in line]
        self.assertEqual(problems, [], "\n" + "\n".join(problems))

    def test_quoted_errors_are_the_engines_messages(self):
        """Every message in an **Errors:** paragraph is text the engine's sources hold, once
        the values filled into it (format specifiers, numbers, class names) are cut out."""
        not_engine = {"tests", "docs", "bench", "fuzz", "tools", "cmake", "data", "examples"}
        sources = []
        for top in os.listdir(ROOT):
            if top in not_engine or top.startswith((".", "build")) or not os.path.isdir(os.path.join(ROOT, top)):
                continue
            for path in glob.glob(os.path.join(ROOT, top, "**", "*"), recursive=True):
                if path.endswith((".cpp", ".h", ".lua", ".in")):
                    with open(path, errors="replace") as f:
                        sources.append(f.read())
        text = "\n".join(sources)
        filled = re.compile(r"%[-+ #0-9.]*l*[a-z]|\b(?:kr|box2d)\.\w+\b|\d+")
        problems = []
        for path in sorted(glob.glob(os.path.join(REFERENCE, "*.md"))):
            with open(path) as f:
                page = f.read()
            for para in re.findall(r"^\*\*Errors:\*\*(.*?)(?:\n\n|\Z)", page, re.M | re.S):
                for message in re.findall(r'"((?:[^"\\]|\\.)*)"', para.replace("\n", " ")):
                    pieces = [p for p in filled.split(message) if len(p.strip()) >= 4]
                    missing = [p for p in pieces if p not in text and p.replace('\\"', '"') not in text]
                    if missing:
                        problems.append("%s: %r (not in the sources: %r)" % (os.path.basename(path), message, missing))
        self.assertEqual(problems, [], "\n" + "\n".join(problems))

    def test_class_entries_name_the_parent_and_the_constructor_order(self):
        classes = {c["name"]: c for c in self.api["classes"]}
        problems = []
        for e in (e for e in self.entries if e.kind == "class" and e.name in classes):
            c, body = classes[e.name], " ".join(e.text)
            parent = re.search(r"Parent: ((?:kr|box2d)\.\w+|none)", body)
            if not parent or parent.group(1) != c.get("parent", "none"):
                problems.append("%s: parent is %s" % (e.where(), c.get("parent", "none")))
            form = re.search(r"Constructor: `%s\(([^)`]*)\)`" % re.escape(e.name), body)
            if form and not c["custom_constructor"] and "..." not in form.group(1):
                args = [a.strip() for a in form.group(1).split(",") if a.strip()]
                if args != c["constructor"]:
                    problems.append("%s: constructor takes %s" % (e.where(), ", ".join(c["constructor"])))
        self.assertEqual(problems, [], "\n" + "\n".join(problems))

    def test_field_defaults_are_what_a_new_object_holds(self):
        """Where a field's description says "default X", a new object made with no arguments
        holds X."""
        plain = [c for c in self.api["classes"] if not c["custom_constructor"] and c["fields"]]
        census = ("local out = {}\n"
                  "for _, class in ipairs(kr.FromJSON(%r)) do\n"
                  "  local namespace, short = class.name:match('^(%%w+)%%.(%%w+)$')\n"
                  "  local ok, object = pcall(_G[namespace][short])\n"
                  "  if ok then\n"
                  "    local values = {}\n"
                  "    for _, field in ipairs(class.fields) do\n"
                  "      local v = object[field]\n"
                  "      if type(v) ~= 'userdata' then values[field] = v end\n"
                  "    end\n"
                  "    out[class.name] = values\n"
                  "  end\n"
                  "end\n"
                  "log('defaults ' .. kr.ToJSON(out))\n"
                  "kr.Quit()\n") % json.dumps([{"name": c["name"], "fields": [f["name"] for f in c["fields"]]}
                                                for c in plain])
        game_dir = self.game("defaults", {"config.lua": 'kr.config.short_name = "defaults"\n', "main.lua": census})
        with Game(game_dir) as game:
            line = game.wait_line(r"defaults \{")
            self.assertEqual(game.wait_exit(), 0)
        made = json.loads(line[line.index("{"):])
        default = re.compile(r"\bdefault (-?\d+(?:\.\d+)?(?:/\d+)?|true|false)\b")
        problems, checked = [], 0
        for e in (e for e in self.entries if e.kind == "class" and e.name in made):
            for row in e.rows:
                name = cell_text(row[0])
                m = default.search(row[-1])
                if not m or name not in made[e.name]:
                    continue
                checked += 1
                want, have = m.group(1), made[e.name][name]
                if want in ("true", "false"):
                    ok = have == (want == "true")
                else:
                    number = float(want.split("/")[0]) / (float(want.split("/")[1]) if "/" in want else 1)
                    ok = isinstance(have, (int, float)) and abs(have - number) < 1e-6
                if not ok:
                    problems.append("%s.%s: the reference says default %s, a new object holds %r"
                                    % (e.where(), name, want, have))
        self.assertGreater(checked, 50)
        self.assertEqual(problems, [], "\n" + "\n".join(problems))

    def test_config_table_gives_the_library_defaults(self):
        config = {c["name"]: c for c in self.api["config"]}
        entry = next(e for e in self.entries if e.kind == "config")
        problems = []
        for row in entry.rows:
            key, kind, written = cell_text(row[0]), row[1], row[2]
            c = config.get(key)
            if c is None:
                continue
            if kind != c["type"]:
                problems.append("%s: type %s, the engine's is %s" % (key, kind, c["type"]))
            if "default" not in c:
                continue
            value = c["default"]
            if isinstance(value, bool):
                # fullscreen's default follows the command line and is written in words
                ok = written not in ("true", "false") or written == str(value).lower()
            elif isinstance(value, str):
                ok = written == '"%s"' % value
            else:
                parts = written.split("/")
                ok = (all(re.match(r"^-?\d+(\.\d+)?$", p) for p in parts) and
                      abs(float(parts[0]) / (float(parts[1]) if len(parts) > 1 else 1) - value) < 1e-9)
            if not ok:
                problems.append("%s: written %s, the default is %r" % (key, written, value))
        self.assertEqual(problems, [], "\n" + "\n".join(problems))

    def test_event_tables_name_event_fields(self):
        _, fields = expected_names(self.api)
        event_fields = fields[self.api["events"]["class"]]
        problems = []
        for e in (e for e in self.entries if e.kind == "event"):
            for row in e.rows:
                name = cell_text(row[0])
                if name not in event_fields:
                    problems.append("%s: %r is not a field of events" % (e.where(), row[0]))
        self.assertEqual(problems, [], "\n" + "\n".join(problems))


ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
GUIDE = os.path.join(ROOT, "docs", "guide.md")
GUIDE_ASSETS = os.path.join(ROOT, "docs", "guide", "assets")
ERROR_LINE = re.compile(r"rror|WARNING|traceback|ABORT")


def guide_files():
    """{path: text} of the guide's Lua blocks, and the problems found reading them."""
    files, problems = {}, []
    with open(GUIDE) as f:
        text = f.read()
    for m in re.finditer(r"^```([^\n]*)\n(.*?)^```$", text, re.M | re.S):
        info, body = m.group(1).split(), m.group(2)
        if not info or info[0] != "lua":
            continue
        name = next((w[5:] for w in info[1:] if w.startswith("file=")), None)
        if name is None:
            problems.append("a Lua block without file=: " + body.splitlines()[0])
        elif name in files:
            problems.append("two blocks for " + name)
        else:
            files[name] = body
    return files, problems


class GuideTest(GameTestCase):
    """The guide's game, made of its code blocks and its assets, runs and plays."""

    def make_game(self):
        files, problems = guide_files()
        self.assertEqual(problems, [])
        self.assertIn("catch/main.lua", files)
        game_dir = self.game("guide", files)
        game_dir = os.path.join(game_dir, "catch")
        for asset in os.listdir(GUIDE_ASSETS):
            shutil.copy(os.path.join(GUIDE_ASSETS, asset), game_dir)
        return game_dir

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
            game.wait_window()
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
            game.wait_window()
            game.wait_line(r"main\.lua:\d+: ready, best 1$")
            game.key("Escape")
            self.assertEqual(game.wait_exit(), 0)
            self.assertNoErrorLines(game)


class InstalledDocsTest(unittest.TestCase):
    def test_the_guide_and_the_reference_ship_with_karvel(self):
        prefix = tempfile.mkdtemp(prefix="karvel-install.")
        try:
            subprocess.run(["cmake", "--install", os.environ.get("KARVEL_BUILD_DIR", "build"), "--prefix", prefix],
                           check=True, capture_output=True, timeout=120)
            docs = os.path.join(prefix, "share", "doc", "karvel")
            for page in ["guide.md", "guide/assets/font-layout.png"] + [
                    os.path.join("reference", p) for p in os.listdir(REFERENCE)]:
                self.assertTrue(filecmp.cmp(os.path.join(ROOT, "docs", page), os.path.join(docs, page),
                                            shallow=False), page)
        finally:
            shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
