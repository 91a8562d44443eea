#!/usr/bin/env python3
"""Runs seeded script-API fuzz games (api_fuzz_game.py) against a karvel
binary until the time is up, and exits non-zero on any finding: a crash or
sanitizer report, an exit from inside pcall, no call for --hang seconds, or
a resident size past --rss-mb. Each finding keeps its game, which replays
the same calls (the real input it got is random), and its log under
--findings, as does each game that a script error outside pcall stopped. Needs an X display of its own (tools/with-xvfb.sh): it moves
the pointer and presses keys there. Nothing it runs reaches the network: the game
leaves out what opens addresses, and runs with a private HOME and working
directory.
  fuzz/api_fuzz.py --karvel build-fuzz/karvel --seconds 60
"""
import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

from api_fuzz_game import write_game

SANITIZER = re.compile(r"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:")
CALL = re.compile(rb"apifuzz call (\d+): ([^\n]*)")
# Real input for the handlers the game adds: pointer moves, buttons, the
# wheel and keys, never Ctrl (Ctrl+Escape ends the game).
KEYS = ["a", "z", "space", "Return", "Escape", "Left", "Up", "BackSpace", "Tab", "F1", "Shift_L"]


def send_input(rng):
    action = [["mousemove", str(rng.randrange(1000)), str(rng.randrange(700))]]
    choice = rng.randrange(4)
    if choice == 0:
        action.append([rng.choice(["mousedown", "mouseup", "click"]), str(rng.choice([1, 2, 3, 4, 5]))])
    elif choice == 1:
        action.append([rng.choice(["keydown", "keyup", "key"]), rng.choice(KEYS)])
    subprocess.run(["xdotool"] + [word for step in action for word in step], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


class Run:
    """One game's process, watched for progress and size."""

    def __init__(self, karvel, directory, hang, rss_mb, rng):
        self.directory, self.hang, self.rss_mb, self.rng = directory, hang, rss_mb, rng
        self.log_path = os.path.join(directory, "stderr.log")
        home, cwd = os.path.join(directory, "home"), os.path.join(directory, "cwd")
        os.makedirs(home)
        os.makedirs(cwd)
        env = dict(os.environ, HOME=home, TMPDIR=cwd)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen([karvel, os.path.join(directory, "game")], cwd=cwd, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.log)
        self.calls, self.last_call, self.peak_mb, self.offset, self.done = 0, None, 0, 0, False

    def _read_progress(self):
        with open(self.log_path, "rb") as f:
            f.seek(self.offset)
            data = f.read()
        end = data.rfind(b"\n") + 1
        self.offset += end
        self.done = self.done or b"apifuzz done" in data[:end]
        found = CALL.findall(data[:end])
        if found:
            self.calls = int(found[-1][0])
            self.last_call = found[-1][1].decode("utf-8", "replace")
        return bool(found)

    def _rss_mb(self):
        try:
            with open("/proc/%d/status" % self.process.pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1]) // 1024
        except OSError:
            pass
        return 0

    def watch(self):
        """Waits for the end; returns (finding or None, note)."""
        moved = time.time()
        while self.process.poll() is None:
            time.sleep(0.1)
            if self.rng:
                send_input(self.rng)
            if self._read_progress():
                moved = time.time()
            self.peak_mb = max(self.peak_mb, self._rss_mb())
            if self.peak_mb > self.rss_mb:
                return self._stop("resident size %d MB" % self.peak_mb)
            if time.time() - moved > self.hang:
                return self._stop("no end %ds after kr.Quit" % self.hang if self.done else
                                  "no call for %ds" % self.hang)
        self._read_progress()
        self.log.close()
        code = self.process.returncode
        text = open(self.log_path, "rb").read().decode("utf-8", "replace")
        if SANITIZER.search(text) or code < 0:
            return "crash (exit %d)" % code, None
        if self.done and code == 0:
            return None, None
        if "stack traceback" in text:
            # An error outside the fuzzer's pcall, in a function the engine
            # called back: the game may rightly stop there.
            lines = text[:text.index("stack traceback")].rstrip().splitlines()
            return None, "ended by a script error the engine called back (%s)" % (lines[-1] if lines else "")
        return "exit %d from inside pcall" % code, None

    def _stop(self, why):
        self.process.kill()
        self.process.wait()
        self.log.close()
        self._read_progress()
        return why, None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--karvel", required=True)
    parser.add_argument("--seconds", type=float, default=60, help="stop starting games after this")
    parser.add_argument("--seeds", type=int, nargs="*", help="exactly these games, instead of random seeds")
    parser.add_argument("--calls", type=int, default=5000, help="calls per game")
    parser.add_argument("--hang", type=float, default=30, help="seconds without a call that count as a hang")
    parser.add_argument("--rss-mb", type=int, default=2048)
    parser.add_argument("--no-input", action="store_true", help="send no X input to the games")
    parser.add_argument("--findings", default="build-fuzz/findings/api")
    args = parser.parse_args()
    karvel = os.path.abspath(args.karvel)

    api = json.loads(subprocess.run([karvel, "--api"], check=True, capture_output=True).stdout)
    if args.seeds:
        seeds = iter(args.seeds)
    else:
        first = random.randrange(1, 1 << 30)
        seeds = iter(range(first, first + (1 << 30)))
    start = time.time()
    games = calls = 0
    findings, notes = [], []
    for seed in seeds:
        if not args.seeds and time.time() - start > args.seconds:
            break
        scratch = tempfile.mkdtemp(prefix="karvel-apifuzz.")
        write_game(os.path.join(scratch, "game"), api, seed, args.calls)
        run = Run(karvel, scratch, args.hang, args.rss_mb, None if args.no_input else random.Random(seed))
        finding, note = run.watch()
        games += 1
        calls += run.calls
        line = "seed %d: %d calls, peak %d MB" % (seed, run.calls, run.peak_mb)
        if finding or note:
            line += ", %s; last call: %s" % (finding or note, run.last_call)
            kept = os.path.join(args.findings, "seed-%d" % seed)
            shutil.rmtree(kept, ignore_errors=True)
            os.makedirs(kept)
            shutil.copytree(os.path.join(scratch, "game"), os.path.join(kept, "game"))
            shutil.copy(run.log_path, kept)
        print(line, flush=True)
        if finding:
            findings.append("seed %d: %s at call %d: %s (replay: %s %s)"
                            % (seed, finding, run.calls, run.last_call, karvel, os.path.join(kept, "game")))
        elif note:
            notes.append(seed)
        shutil.rmtree(scratch, ignore_errors=True)
    print("api fuzz: %d games, %d calls, %.1f minutes, %d findings, %d ended by a script error"
          % (games, calls, (time.time() - start) / 60, len(findings), len(notes)))
    for finding in findings:
        print("FINDING " + finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
