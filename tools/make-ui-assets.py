#!/usr/bin/env python3
"""Writes the pictures and sounds of examples/ui: a card, the pattern on its
back, six card symbols, a button, the shared 5x7 pixel font and short tones
for clicks, turns, pairs and the win. The pictures are white, so the game
tints them; edges are smoothed by sampling each pixel 4 x 4 times. Run it
again after changing it and commit the files it writes.

    python3 tools/make-ui-assets.py [output directory]
"""
import math
import os
import sys

import pixelart
import synth

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "examples", "ui")
SAMPLES = 4


def write_shape(name, width, height, inside, shade=lambda x, y: 1.0):
    """inside(x, y) tells whether a point of the picture, in pixels from its
    top left, has ink; shade(x, y) is the ink's brightness there."""
    def pixel(px, py):
        hits = sum(1 for i in range(SAMPLES) for j in range(SAMPLES)
                   if inside(px + (i + 0.5) / SAMPLES, py + (j + 0.5) / SAMPLES))
        v = int(255 * shade(px + 0.5, py + 0.5))
        return (v, v, v, 255 * hits // (SAMPLES * SAMPLES))

    pixelart.write_png(os.path.join(OUT, name + ".png"), width, height, pixel)


def rounded_rect(width, height, radius, inset=0.0):
    """A rectangle inset pixels inside the picture, its corners rounded by radius."""
    left, top, right, bottom = inset, inset, width - inset, height - inset

    def inside(x, y):
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return left <= x <= right and top <= y <= bottom and math.hypot(x - cx, y - cy) <= radius
    return inside


def panel(name, width, height, radius, rim):
    """A rounded rectangle with a darker rim rim pixels wide."""
    inner = rounded_rect(width, height, radius - rim, rim)
    write_shape(name, width, height, rounded_rect(width, height, radius),
                lambda x, y: 1.0 if inner(x, y) else 0.72)


def card_back(width, height, margin, cell):
    """A lattice of diamonds inside a border line, for the back of a card."""
    outer = rounded_rect(width, height, 8, margin)
    inner = rounded_rect(width, height, 6, margin + 3)

    def inside(x, y):
        if not outer(x, y):
            return False
        if not inner(x, y):
            return True
        u, v = (x - width / 2) / cell, (y - height / 2) / cell
        return abs(u - round(u)) + abs(v - round(v)) < 0.28
    write_shape("pattern", width, height, inside)


def polygon(points):
    """The even-odd rule: whether a ray to the right crosses an odd number of edges."""
    def inside(x, y):
        crossings = 0
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                crossings += 1
        return crossings % 2 == 1
    return inside


def symbols(size):
    c, r = size / 2, size / 2 - 2
    star = [(c + (r if i % 2 == 0 else r * 0.42) * math.sin(math.pi * i / 5),
             c - (r if i % 2 == 0 else r * 0.42) * math.cos(math.pi * i / 5)) for i in range(10)]
    arm = size * 0.17
    shapes = {
        "circle": lambda x, y: math.hypot(x - c, y - c) <= r,
        "square": lambda x, y: abs(x - c) <= r * 0.8 and abs(y - c) <= r * 0.8,
        "triangle": polygon([(c, c - r), (c + r, c + r * 0.8), (c - r, c + r * 0.8)]),
        "diamond": lambda x, y: abs(x - c) / 0.8 + abs(y - c) <= r,
        "star": polygon(star),
        "cross": lambda x, y: ((abs(x - c) <= arm and abs(y - c) <= r * 0.9)
                               or (abs(y - c) <= arm and abs(x - c) <= r * 0.9)),
    }
    for name, inside in shapes.items():
        write_shape(name, size, size, inside)


def notes(pitches, step, volume, decay):
    """A tone that climbs through pitches (Hz), step seconds each."""
    return synth.tone(step * len(pitches), lambda t: pitches[min(len(pitches) - 1, int(t / step))], volume, decay)


def sounds():
    for name, samples in {
        "click": synth.tone(0.05, lambda t: 1200, 0.3, 60),
        "turn": synth.tone(0.06, lambda t: 700 - 3000 * t, 0.3, 40),
        "pair": notes([660, 880], 0.08, 0.4, 8),
        "miss": synth.tone(0.25, lambda t: 260 - 300 * t, 0.35, 10),
        "win": notes([523, 659, 784, 1047], 0.1, 0.4, 3),
    }.items():
        synth.write_wav(os.path.join(OUT, name + ".wav"), samples)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    panel("card", 100, 130, 12, 4)
    card_back(100, 130, 9, 16)
    symbols(64)
    panel("button", 260, 64, 16, 4)
    pixelart.write_font(OUT, "tools/make-ui-assets.py")
    sounds()
