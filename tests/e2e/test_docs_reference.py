"""The reference in docs/reference against the engine: every name it registers has one entry,
every entry names something it has, and what the entries state (field types and access,
parents, constructor orders, defaults, error messages) is what the engine does."""
import glob
import json
import os
import re
import unittest

from docs_support import REFERENCE, ROOT, TYPE_OF_KIND, cell_text, expected_names, load_api, parse_page
from karvel_e2e import Game, GameTestCase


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

    def test_methods_documented_as_a_kr_function_are_that_function(self):
        same = {"%s:%s" % (c["name"], m["name"]): m.get("function")
                for c in self.api["classes"] for m in c["library_methods"]}
        problems, checked = [], 0
        for e in (e for e in self.entries if e.kind == "method" and e.name in same):
            said = re.search(r"\bis \[?`kr\.(\w+)\(", " ".join(e.text))
            if not said:
                continue
            checked += 1
            if said.group(1) != same[e.name]:
                problems.append("%s: says kr.%s, is kr.%s" % (e.where(), said.group(1), same[e.name]))
        self.assertGreater(checked, 50)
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


if __name__ == "__main__":
    unittest.main()
