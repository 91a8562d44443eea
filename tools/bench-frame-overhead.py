#!/usr/bin/env python3
"""Times frames of two karvel binaries, alternated, on one generated game: a
layer of translated rectangles redrawn every frame. Run under a display
(tools/with-xvfb.sh). Each run reports the process CPU time per frame over
its measured frames; the medians of the runs are printed side by side, so
the cost of a change to the frame loop (the profiler's measuring, say)
shows against the binary before it.

  tools/with-xvfb.sh tools/bench-frame-overhead.py OLD_KARVEL NEW_KARVEL [--runs N] [--nodes N]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import tempfile

CONFIG = """
kr.config.short_name = "benchframes"
kr.config.world_left, kr.config.world_right = -480, 480
kr.config.world_bottom, kr.config.world_top = -320, 320
kr.config.vsync = false
"""

MAIN = """
local layer = kr.Layer()
kr.root.child = layer
math.randomseed(7)
for i = 1, %(nodes)d do
  layer:Insert(kr.Translate(kr.Rect(0, 0, 4, 4), math.random() * 960 - 480, math.random() * 640 - 320))
end
local frame, start = 0, nil
local stock_render = kr.Render
function kr.Render()
  stock_render()
  frame = frame + 1
  if frame == %(warm)d then start = os.clock() end
  if frame == %(warm)d + %(frames)d then
    log(string.format("cpu per frame %%.6f", (os.clock() - start) / %(frames)d))
    kr.Quit()
  end
end
"""


def run(binary, game_dir, home):
    out = subprocess.run([binary, game_dir], capture_output=True, text=True, timeout=300,
                         env=dict(os.environ, HOME=home))
    found = re.search(r"cpu per frame ([0-9.]+)", out.stderr)
    if out.returncode != 0 or not found:
        raise SystemExit("%s failed (%d):\n%s" % (binary, out.returncode, out.stderr))
    return float(found.group(1)) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--nodes", type=int, default=5000)
    parser.add_argument("--frames", type=int, default=600)
    args = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="karvel-bench-frames.")
    try:
        game_dir = os.path.join(scratch, "game")
        os.makedirs(game_dir)
        with open(os.path.join(game_dir, "config.lua"), "w") as f:
            f.write(CONFIG)
        with open(os.path.join(game_dir, "main.lua"), "w") as f:
            f.write(MAIN % {"nodes": args.nodes, "warm": 60, "frames": args.frames})
        times = {args.old: [], args.new: []}
        for _ in range(args.runs):
            for binary in (args.old, args.new):
                times[binary].append(run(binary, game_dir, scratch))
        for label, binary in (("old", args.old), ("new", args.new)):
            runs = " ".join("%.3f" % t for t in times[binary])
            print("%s  median %.3f ms CPU per frame  (runs: %s)  %s" % (label, statistics.median(times[binary]),
                                                                       runs, binary))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
