"""Writes the script-API fuzz game: the functions, constructors, methods and
fields that karvel --api lists, less those that end or replace the game or
reach the network, ahead of api_fuzz.lua, with the seed and the number of
calls, and a few real assets for the loaders to find."""
import json
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Ending or replacing the game, the hooks the engine calls, kr.Wait (it
# yields) and what opens addresses.
LEFT_OUT_FUNCTIONS = {"Quit", "ClearFuncs", "FixGlobals", "LogGlobals", "_Setup", "SetStartScript", "Wait",
                      "Advance", "HandleEvent", "Render", "OpenURL"}
LEFT_OUT_CLASSES = {"kr.HTTPRequest"}

ASSETS = {"ball.png": "data/ball.png", "font.png": "data/font.png", "click.wav": "data/click.wav",
          "cube.obj": "tests/fixtures/models/blender-cube.obj"}


def surface(api):
    """The functions and classes (with inherited methods and fields) to call,
    and the names of fields and constructor arguments, for options tables."""
    functions = sorted(f["name"] for f in api["functions"] if f["name"] not in LEFT_OUT_FUNCTIONS)
    by_name = {c["name"]: c for c in api["classes"]}

    def lineage(c):
        while c:
            yield c
            c = by_name.get(c.get("parent"))

    classes, keys = [], set()
    for c in sorted(by_name.values(), key=lambda c: c["name"]):
        keys.update(c.get("constructor", []))
        keys.update(f["name"] for f in c["fields"])
        if c["name"] in LEFT_OUT_CLASSES:
            continue
        methods, fields = set(), set()
        for ancestor in lineage(c):
            methods.update(ancestor["methods"])
            methods.update(m["name"] for m in ancestor.get("library_methods", []))
            fields.update(f["name"] for f in ancestor["fields"])
        classes.append({"name": c["name"], "methods": sorted(methods), "fields": sorted(fields)})
    return functions, classes, sorted(keys)


def lua(value):
    if isinstance(value, dict):
        return "{" + ", ".join("%s = %s" % (k, lua(v)) for k, v in value.items()) + "}"
    if isinstance(value, list):
        return "{" + ", ".join(lua(v) for v in value) + "}"
    if isinstance(value, str):
        return json.dumps(value)
    return repr(value)


def write_game(directory, api, seed, calls, per_frame=40):
    functions, classes, keys = surface(api)
    header = "local FUZZ = %s\n" % lua({"seed": seed, "calls": calls, "per_frame": per_frame,
                                        "functions": functions, "classes": classes, "keys": keys})
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(HERE, "api_fuzz.lua")) as f:
        body = f.read()
    with open(os.path.join(directory, "main.lua"), "w") as f:
        f.write(header + body)
    with open(os.path.join(directory, "config.lua"), "w") as f:
        f.write('kr.config.short_name = "apifuzz"\n')
    for name, source in ASSETS.items():
        shutil.copy(os.path.join(ROOT, source), os.path.join(directory, name))
    return directory
