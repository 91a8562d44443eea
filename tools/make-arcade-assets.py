#!/usr/bin/env python3
"""Writes the pictures and sounds of examples/arcade: the shared 5x7 pixel font, the
ball, a spark for particles, and short synthesised sound effects. Everything
is drawn or computed here; run it again after changing it and commit the
files it writes.

    python3 tools/make-arcade-assets.py [output directory]
"""
import math
import os
import random
import sys

import pixelart
import synth

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "examples", "arcade")

# --- pictures ---


def write_png(name, width, height, pixel):
    pixelart.write_png(os.path.join(OUT, name), width, height, pixel)


def disc(name, size, edge):
    """A white disc, lit from the top left, with a soft edge edge pixels wide."""
    c = (size - 1) / 2

    def pixel(x, y):
        d = math.hypot(x - c, y - c)
        alpha = max(0.0, min(1.0, (size / 2 - d) / edge))
        light = 1 - 0.35 * max(0.0, math.hypot(x - c * 0.6, y - c * 0.6) / size)
        v = int(255 * light)
        return (v, v, v, int(255 * alpha))

    write_png(name, size, size, pixel)


# --- sounds ---

RATE = synth.RATE


def write_wav(name, samples):
    synth.write_wav(os.path.join(OUT, name), samples)


tone = synth.tone


def sounds():
    write_wav("bounce.wav", tone(0.07, lambda t: 520, 0.4, 30))
    write_wav("paddle.wav", tone(0.09, lambda t: 330 + 1500 * t, 0.45, 25))
    noise = random.Random(7)
    crack = [s + 0.3 * noise.uniform(-1, 1) * math.exp(-40 * i / RATE)
             for i, s in enumerate(tone(0.15, lambda t: 880 - 2400 * t, 0.35, 18))]
    write_wav("brick.wav", crack)
    write_wav("lose.wav", tone(0.6, lambda t: 300 - 300 * t, 0.5, 3))
    write_wav("start.wav", tone(0.3, lambda t: [392, 523, 659, 784][min(3, int(t / 0.075))], 0.4, 4))


os.makedirs(OUT, exist_ok=True)
pixelart.write_font(OUT, "tools/make-arcade-assets.py")
disc("ball.png", 16, 1.5)
disc("spark.png", 12, 2)
sounds()
