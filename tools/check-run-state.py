#!/usr/bin/env python3
"""Holds every variable with static storage to its owner.

usage: check-run-state.py SOURCE_DIR LAYER_RECORDS

A mutable variable of a library that lives as long as the process (a
file-scope or namespace-scope variable, a static one inside a function or a
class) either belongs to one run of a game, and then a run-state reset names
it, or is the process's, and then the comment above it says "Per process:"
and why. A run-state reset is a function listed in a library's
KR_<LIBRARY>_RUN_STATE list (binding/krlibrary.h); it names a variable when
its body, or the body of an engine function it calls, does. A reset function
that no list names never runs, and a listed one must exist. Each breach is
one line; the exit status is 1 when there is any.
"""
import os
import re
import sys

from treerecords import folders, read

RUN_STATE_LIST = re.compile(r"#define KR_\w+_RUN_STATE\(X\)((?:[^\n]*\\\n)*[^\n]*)")
ENTRY = re.compile(r"X\((\w+)\)")
IDENTIFIER = re.compile(r"\b[A-Za-z_]\w*\b")
# The head of a function definition at the start of a line: its name.
FUNCTION_HEAD = re.compile(r"^[A-Za-z_][\w:<>,\s\*&]*?\b(\w+)\s*\([^;{]*\)\s*(?:const\s*)?\{", re.M)
RESET_NAME = re.compile(r"^krReset\w+RunState$")
MARK = "Per process"
NOT_A_VARIABLE = ("return", "using", "typedef", "extern", "namespace", "class", "struct", "enum", "template",
                  "friend", "public", "private", "protected", "case", "default", "goto", "delete", "throw")
# A declaration that ends in a name and an optional initialiser or size: a variable.
VARIABLE = re.compile(r"^(?:static\s+)?(?:inline\s+)?(?:thread_local\s+)?[A-Za-z_][\w:<>,\s\*&]*?[\s\*&]"
                      r"(\w+(?:::\w+)*)\s*(?:\[[^\]]*\])*\s*(?:=[^;]*|\{[^;]*\})?;\s*$")
NAMESPACE = re.compile(r"^\s*namespace\b[^{]*\{")
ANONYMOUS_STRUCT = re.compile(r"^(?:static\s+)?struct\s*\{\s*$")
STRUCT_END = re.compile(r"^\}\s*(\w+)\s*;")
LOCAL_STATIC = re.compile(r"^\s+static\s+(?!const\b|constexpr\b)(?:inline\s+)?[A-Za-z_][\w:<>,\s\*&]*?[\s\*&]"
                          r"(\w+)\s*(?:\[[^\]]*\])*\s*(?:=[^;]*|\{[^;]*\})?;\s*$")


def code_of(line):
    """The line without its comment and without the text of its strings."""
    line = re.sub(r'"(?:\\.|[^"\\])*"', '""', line)
    line = re.sub(r"'(?:\\.|[^'\\])*'", "''", line)
    return line.split("//")[0]


def marked(lines, index):
    """Whether the line, or the comment block just above it, says it is the process's."""
    if MARK in lines[index]:
        return True
    above = index - 1
    while above >= 0 and lines[above].strip().startswith("//"):
        if MARK in lines[above]:
            return True
        above -= 1
    return False


def is_mutable_declaration(code):
    head = code.split("=")[0]
    words = set(re.findall(r"\w+", head))
    return not words & {"const", "constexpr"} and code.split()[0] not in NOT_A_VARIABLE and "(" not in head


def declared_names(code, last):
    """Every name a declaration declares: "static int a = 1, b;" declares a and b."""
    head = code.strip().rstrip(";")
    while re.search(r"<[^<>]*>", head):
        head = re.sub(r"<[^<>]*>", "", head)
    head = re.sub(r"\([^()]*\)|\{[^{}]*\}|\[[^\]]*\]", "", head)
    pieces = [piece.split("=")[0].strip() for piece in head.split(",")]
    names = [re.findall(r"[\w:]+", piece)[-1] for piece in pieces[1:] if re.findall(r"[\w:]+", piece)]
    return [last] if not names else [re.findall(r"[\w:]+", pieces[0])[-1]] + names


def variables(text):
    """(line number, name, marked) of each variable with static storage in a file."""
    lines = text.split("\n")
    found = []
    # Braces that open a namespace do not make a scope that holds locals.
    scopes = []
    open_struct = None
    in_block_comment = False
    for index, raw in enumerate(lines):
        line = raw
        if in_block_comment:
            if "*/" not in line:
                continue
            line = line.split("*/", 1)[1]
            in_block_comment = False
        if "/*" in line and "*/" not in line.split("/*", 1)[1]:
            in_block_comment = True
            line = line.split("/*", 1)[0]
        code = code_of(line)
        stripped = code.strip()
        depth = sum(1 for scope in scopes if scope != "namespace")
        if stripped.startswith("#"):
            continue
        if depth == 0 and open_struct is None and ANONYMOUS_STRUCT.match(code):
            open_struct = index
        elif depth == 1 and open_struct is not None and STRUCT_END.match(stripped):
            found.append((open_struct + 1, STRUCT_END.match(stripped).group(1), marked(lines, open_struct)))
            open_struct = None
        elif depth == 0 and stripped and not raw.startswith((" ", "\t")):
            match = VARIABLE.match(code)
            if match and is_mutable_declaration(stripped):
                for name in declared_names(code, match.group(1)):
                    found.append((index + 1, name.split("::")[-1], marked(lines, index)))
        elif depth > 0:
            match = LOCAL_STATIC.match(code)
            if match:
                for name in declared_names(code, match.group(1)):
                    found.append((index + 1, name, marked(lines, index)))
        opens_namespace = NAMESPACE.match(code) is not None
        for char in code:
            if char == "{":
                scopes.append("namespace" if opens_namespace else "block")
                opens_namespace = False
            elif char == "}" and scopes:
                scopes.pop()
    return found


def function_bodies(texts):
    """Every function defined at the start of a line: its name and the text of its body."""
    bodies = {}
    for text in texts:
        for match in FUNCTION_HEAD.finditer(text):
            start = match.end()
            level, at = 1, start
            while at < len(text) and level:
                level += {"{": 1, "}": -1}.get(text[at], 0)
                at += 1
            bodies.setdefault(match.group(1), []).append(text[start:at])
    return bodies


def named_by(reset, bodies, seen):
    """The identifiers a reset's body names, and those of the engine functions it calls."""
    if reset in seen:
        return set()
    seen.add(reset)
    names = set()
    for body in bodies.get(reset, []):
        for name in IDENTIFIER.findall(body):
            names.add(name)
            if name in bodies and name.startswith("kr"):
                names |= named_by(name, bodies, seen)
    return names


def check(source_dir, library_folders):
    breaches = []
    texts, files = {}, []
    for folder in library_folders:
        directory = os.path.join(source_dir, folder)
        for file_name in sorted(os.listdir(directory)):
            if file_name.endswith((".cpp", ".h")):
                where = f"{folder}/{file_name}"
                texts[where] = read(os.path.join(directory, file_name))
                files.append(where)
    listed = {}
    for where in files:
        for entries in RUN_STATE_LIST.findall(texts[where]):
            for name in ENTRY.findall(entries):
                listed[name] = where
    bodies = function_bodies(texts.values())
    for name, where in sorted(listed.items()):
        if name not in bodies:
            breaches.append(f"{where}: lists the run-state reset {name}, which no library defines")
    for where in files:
        for match in FUNCTION_HEAD.finditer(texts[where]):
            name = match.group(1)
            if RESET_NAME.match(name) and name not in listed:
                breaches.append(f"{where}: {name} is in no library's run-state list, so it never runs")
    reset_names = set()
    for name in listed:
        reset_names |= named_by(name, bodies, set())
    count = 0
    for where in files:
        for line, name, is_marked in variables(texts[where]):
            count += 1
            if not is_marked and name not in reset_names:
                breaches.append(f"{where}:{line}: {name} lives as long as the process: name it in a run-state "
                                f"reset, or say \"{MARK}:\" and why in the comment above it")
    return breaches, count, len(listed)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    breaches, count, resets = check(sys.argv[1], folders(sys.argv[2]))
    for breach in breaches:
        print(breach)
    if breaches:
        return 1
    print(f"{count} variables with static storage, each reset by one of {resets} run-state resets "
          f"or the process's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
