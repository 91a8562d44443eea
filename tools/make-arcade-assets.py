#!/usr/bin/env python3
"""Writes the pictures and sounds of examples/arcade: a 5x7 pixel font, the
ball, a spark for particles, and short synthesised sound effects. Everything
is drawn or computed here; run it again after changing it and commit the
files it writes.

    python3 tools/make-arcade-assets.py [output directory]
"""
import math
import os
import random
import struct
import sys
import wave
import zlib

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "examples", "arcade")

# --- pictures ---


def write_png(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), y from the top."""
    rows = b""
    for y in range(height):
        rows += b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
                + chunk(b"IEND", b""))


# Each glyph is 7 rows of equal width; every column has ink, so the engine's
# glyph cutter, which splits the strip at empty columns, finds each one whole.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["111", "010", "010", "010", "010", "010", "111"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["1000", "1000", "1000", "1000", "1000", "1000", "1111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "0": ["01110", "10011", "10101", "10101", "10101", "11001", "01110"],
    "1": ["010", "110", "010", "010", "010", "010", "111"],
    "2": ["01110", "10001", "00001", "00110", "01000", "10000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["01110", "10000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00001", "01110"],
    ":": ["0", "1", "1", "0", "1", "1", "0"],
    "!": ["1", "1", "1", "1", "1", "0", "1"],
}
FONT_ORDER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:!"


def font():
    columns = []  # the strip, column by column, one empty column between glyphs
    for ch in FONT_ORDER:
        rows = GLYPHS[ch]
        width = len(rows[0])
        assert all(len(r) == width for r in rows) and len(rows) == 7, ch
        for x in range(width):
            column = [rows[y][x] == "1" for y in range(7)]
            assert any(column), "column %d of %r has no ink" % (x, ch)
            columns.append(column)
        columns.append([False] * 7)
    write_png("font.png", len(columns), 7,
              lambda x, y: (255, 255, 255, 255) if columns[x][y] else (0, 0, 0, 0))
    with open(os.path.join(OUT, "glyphs.lua"), "w") as f:
        f.write("-- Written by tools/make-arcade-assets.py: the characters of font.png, left to right.\n")
        f.write("return %r\n" % FONT_ORDER)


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

RATE = 22050


def write_wav(name, samples):
    with wave.open(os.path.join(OUT, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32000)) for s in samples))


def tone(seconds, frequency, volume=0.5, decay=8.0):
    """A square-ish tone; frequency(t) in Hz, fading out."""
    phase, out = 0.0, []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        phase += 2 * math.pi * frequency(t) / RATE
        wave_ = math.copysign(1, math.sin(phase)) * 0.6 + math.sin(phase) * 0.4
        out.append(volume * wave_ * math.exp(-decay * t))
    return out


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
font()
disc("ball.png", 16, 1.5)
disc("spark.png", 12, 2)
sounds()
