#!/usr/bin/env python3
"""Runs the script benchmarks of the PUC Lua build, the LuaJIT build and the
same loops in LÖVE 11.4, one after another in each round, and prints the
median of each figure with the ratios the goals are stated in.

Usage (tools/bench-lua-builds.sh builds first and starts this under Xvfb):
    bench-lua-builds.py PUC_BUILD_DIR LUAJIT_BUILD_DIR [ROUNDS]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORKLOADS = os.path.join(ROOT, "bench", "support", "workloads.lua")
LOVE_GAME = os.path.join(ROOT, "bench", "support", "love")

# karvel benchmark -> the LÖVE loop it is compared with (or None), and a label.
CASES = [
    ("BM_EmptyLoop", "empty_loop", "empty loop iteration"),
    ("BM_TableFieldRead", "table_read", "plain table field read"),
    ("BM_TableFieldWrite", "table_write", "plain table field write"),
    ("BM_TableFieldReadWrite", "table_read_write", "plain table field read+write"),
    ("BM_EngineFloatRead", "getter_read", "engine field read (peer: body:getX())"),
    ("BM_EngineFloatWrite", None, "engine field write"),
    ("BM_EngineFloatReadWrite", "getter_setter_read_write", "engine field read+write (peer: setX(getX()+1))"),
    ("BM_ReadThroughWrapper", None, "field read through one wrapper"),
    ("BM_MethodCall", None, "method call"),
    ("BM_ConstructorThreeArguments", None, "constructor, three arguments"),
    ("BM_ScriptMovesTenThousandParticles", "move_particles", "10,000 particles moved by a script, one step"),
    ("BM_JSONEncode", None, "kr.ToJSON of a 9 MB document"),
    ("BM_JSONDecode", None, "kr.FromJSON of it"),
    ("BM_PickleWrite", None, "pickle of an 11 MB document"),
    ("BM_PickleRead", None, "unpickle of it"),
]
PER_OP = {"BM_EmptyLoop", "BM_TableFieldRead", "BM_TableFieldWrite", "BM_TableFieldReadWrite",
          "BM_EngineFloatRead", "BM_EngineFloatWrite", "BM_EngineFloatReadWrite", "BM_ReadThroughWrapper",
          "BM_MethodCall", "BM_ConstructorThreeArguments"}


def karvel_run(build_dir):
    """ns per operation (or per iteration) of each case, from one run."""
    names = "|".join(case[0] for case in CASES)
    out = subprocess.run([os.path.join(build_dir, "bench", "karvel_benchmarks"),
                          "--benchmark_filter=^(%s)$" % names, "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    results = {}
    for b in json.loads(out)["benchmarks"]:
        scale = {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
        results[b["name"]] = b["per_op"] * 1e9 if b["name"] in PER_OP else b["real_time"] * scale
    return results


def love_run():
    env = dict(os.environ, XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix="karvel-bench-xdg."))
    out = subprocess.run(["love", LOVE_GAME, WORKLOADS], capture_output=True, text=True, check=True,
                         env=env).stdout
    return {name: float(value) for name, value in (line.split() for line in out.splitlines() if line.strip())}


def show(ns):
    if ns is None:
        return "-"
    for unit, size in (("ms", 1e6), ("us", 1e3)):
        if ns >= size * 10:
            return "%.1f %s" % (ns / size, unit)
    return "%.1f ns" % ns


def ratio(a, b):
    return "-" if a is None or b is None else "%.2f" % (a / b)


def main():
    puc_dir, jit_dir = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    samples = {"puc": [], "jit": [], "love": []}
    for r in range(rounds):
        print("round %d of %d" % (r + 1, rounds), file=sys.stderr)
        samples["puc"].append(karvel_run(puc_dir))
        samples["jit"].append(karvel_run(jit_dir))
        samples["love"].append(love_run())

    def median(build, name):
        values = [s[name] for s in samples[build] if name in s]
        return statistics.median(values) if values else None

    print("Medians of %d rounds (each round runs PUC, LuaJIT and LÖVE in turn)\n" % rounds)
    print("| per operation | karvel PUC Lua 5.1 | karvel LuaJIT | LÖVE 11.4 | LuaJIT / LÖVE | PUC / LuaJIT |")
    print("|---|---|---|---|---|---|")
    for name, peer, label in CASES:
        puc, jit = median("puc", name), median("jit", name)
        love = median("love", peer) if peer else None
        print("| %s | %s | %s | %s | %s | %s |" % (label, show(puc), show(jit), show(love), ratio(jit, love),
                                                  ratio(puc, jit)))
    print("\nwrapper read / direct read: PUC %s, LuaJIT %s" % (
        ratio(median("puc", "BM_ReadThroughWrapper"), median("puc", "BM_EngineFloatRead")),
        ratio(median("jit", "BM_ReadThroughWrapper"), median("jit", "BM_EngineFloatRead"))))


if __name__ == "__main__":
    main()
