#!/usr/bin/env python3
"""Start-up to the first frame, karvel beside LOVE 11.4.

Two games, each in both engines: an empty one, and one that loads 200
different 32 x 32 PNGs before its first frame (karvel: kr.LoadImages in the
start script; LOVE: love.graphics.newImage in love.load). Each run starts the
engine, waits for the line its first drawn frame writes and for the process
to end; the figure is the time from the start of the process to that line.
The engines run alternately, PAIRS times; medians and ratios are printed.

  tools/bench-startup.py [--karvel build/karvel] [--before other/karvel] [--pairs 10]

Run it on an X display (tools/with-xvfb.sh does). LOVE is for benchmarking
only: the script installs the Debian package `love` when it is missing.
"""
import argparse
import importlib.util
import os
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("bench_vs_love", os.path.join(HERE, "bench-vs-love.py"))
bench_vs_love = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(bench_vs_love)

IMAGE_COUNT = 200
FIRST_FRAME = "first frame drawn"

KARVEL_CONFIG = 'kr.config.short_name = "benchstartup"\n'
KARVEL_MAIN = """
local COUNT = @count@
if COUNT > 0 then
  local names = {}
  for i = 1, COUNT do names[i] = "image" .. i end
  kr.LoadImages(names)
end
function kr.Render()
  log("%s")
  kr.Quit()
end
""" % FIRST_FRAME

LOVE_CONF = """
function love.conf(t)
  t.window.width, t.window.height = 960, 640
end
"""
LOVE_MAIN = """
local COUNT = @count@
function love.load()
  for i = 1, COUNT do love.graphics.newImage("image" .. i .. ".png") end
end
function love.draw()
  io.stdout:write("%s\\n") io.stdout:flush()
  love.event.quit()
end
""" % FIRST_FRAME


def image_png(index):
    shade = bytes((index % 256, (index * 7) % 256, 200, 255))
    return bench_vs_love.png(32, 32, [shade * 32] * 32)


def time_to_first_frame(command, home):
    env = dict(os.environ, HOME=home)
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    seen = None
    for line in process.stdout:
        if seen is None and FIRST_FRAME in line.decode(errors="replace"):
            seen = time.monotonic() - start
    process.wait()
    if seen is None:
        raise RuntimeError("no first frame from " + " ".join(command))
    return seen * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--karvel", default="build/karvel")
    parser.add_argument("--before", help="another karvel binary to run alongside, e.g. an older build")
    parser.add_argument("--pairs", type=int, default=10)
    args = parser.parse_args()
    bench_vs_love.ensure_love()
    engines = [("karvel", args.karvel)] + ([("before", args.before)] if args.before else []) + [("love", "love")]
    with tempfile.TemporaryDirectory() as work:
        home = os.path.join(work, "home")
        os.makedirs(home)
        print("| game | " + " | ".join(name + " ms" for name, _ in engines) + " | karvel / love |")
        print("|---|" + "---|" * (len(engines) + 1))
        for label, count in (("empty", 0), ("%d PNGs" % IMAGE_COUNT, IMAGE_COUNT)):
            images = {"image%d.png" % i: image_png(i) for i in range(1, count + 1)}
            karvel_dir, love_dir = os.path.join(work, "k%d" % count), os.path.join(work, "l%d" % count)
            fill = lambda text: text.replace("@count@", str(count))
            bench_vs_love.write_game(karvel_dir, dict(images, **{"config.lua": KARVEL_CONFIG, "main.lua": fill(KARVEL_MAIN)}))
            bench_vs_love.write_game(love_dir, dict(images, **{"conf.lua": LOVE_CONF, "main.lua": fill(LOVE_MAIN)}))
            times = {name: [] for name, _ in engines}
            for _ in range(args.pairs):
                for name, binary in engines:
                    command = ["love", love_dir] if name == "love" else [binary, karvel_dir]
                    times[name].append(time_to_first_frame(command, home))
            medians = {name: statistics.median(values) for name, values in times.items()}
            print("| %s | %s | %.2f× |" % (label, " | ".join("%.0f" % medians[name] for name, _ in engines),
                                         medians["karvel"] / medians["love"]))


if __name__ == "__main__":
    main()
