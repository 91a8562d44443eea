"""What the docs tests share: the engine's description (karvel --api), the reference pages
read into entries, and the guide's code blocks."""
import json
import os
import re
import shutil
import subprocess

from karvel_e2e import BINARY, write_game

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
REFERENCE = os.path.join(ROOT, "docs", "reference")
GUIDE = os.path.join(ROOT, "docs", "guide.md")
GUIDE_ASSETS = os.path.join(ROOT, "docs", "guide", "assets")
GUIDE_TEST_PICTURES = os.path.join(ROOT, "docs", "guide", "tests")
# Lines a game that runs cleanly never writes.
ERROR_LINE = re.compile(r"rror|WARNING|traceback|ABORT")


def load_api():
    out = subprocess.run([BINARY, "--api"], capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise AssertionError("karvel --api failed (%d): %s" % (out.returncode, out.stderr))
    return json.loads(out.stdout)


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


def guide_assets():
    """The assets the guide's cp command copies into the game."""
    with open(GUIDE) as f:
        command = re.search(r"^cp docs/guide/assets/\{([^}]*)\} catch/$", f.read(), re.M)
    if command is None:
        raise AssertionError("the guide has no cp command for its assets")
    return command.group(1).split(",")


def guide_test_pictures():
    """The stored pictures of the guide's tests that its cp commands copy into catch/tests/."""
    with open(GUIDE) as f:
        return re.findall(r"^cp docs/guide/tests/(\S+) catch/tests/$", f.read(), re.M)


def write_guide_game(directory):
    """The guide's game, its code blocks, its assets and its tests' pictures, under directory;
    returns its folder."""
    files, problems = guide_files()
    if problems or "catch/main.lua" not in files:
        raise AssertionError("the guide's code blocks: %r" % (problems or "no catch/main.lua"))
    write_game(directory, files)
    game_dir = os.path.join(directory, "catch")
    for asset in guide_assets():
        shutil.copy(os.path.join(GUIDE_ASSETS, asset), game_dir)
    for picture in guide_test_pictures():
        shutil.copy(os.path.join(GUIDE_TEST_PICTURES, picture), os.path.join(game_dir, "tests"))
    return game_dir
