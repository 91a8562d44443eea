#!/usr/bin/env python3
"""Writes the images and sounds of the guide's example game (docs/guide/assets/), and
copies its vector font, the repository's DejaVu Sans (examples/arcade/DejaVuSans.ttf).

Standard library only: PNGs through tools/pixelart.py, WAVs through wave.
    python3 tools/make-guide-assets.py [output directory]
"""
import math
import os
import shutil
import struct
import sys
import wave

from pixelart import write_png

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = (sys.argv[1] if len(sys.argv) > 1
       else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "guide", "assets"))

# 5 x 7 glyphs, "#" is ink. Every glyph must have ink in each of its columns
# once its empty edge columns are cut, or the engine would cut it in two.
GLYPHS = {
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "# #  ", "  #  ", "  #  ", "  #  ", "#####"],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#### ", "    #", "    #", " ### ", "    #", "    #", "#### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": [" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "],
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ### "],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"],
    "J": ["#####", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    ":": ["     ", "  #  ", "  #  ", "     ", "  #  ", "  #  ", "     "],
    "!": ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "],
    "+": ["     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "],
}
# The order of the strip, which is also the glyphs string of the font entry.
STRIP = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ:!+"
FONT_SCALE = 4  # font pixels per glyph pixel
GAP = 1         # empty glyph-pixel columns between glyphs


def glyph_columns(char):
    """The glyph's rows with its empty edge columns cut away."""
    rows = GLYPHS[char]
    inked = [c for c in range(5) if any(r[c] == "#" for r in rows)]
    first, last = inked[0], inked[-1]
    if len(inked) != last - first + 1:
        raise SystemExit("glyph %r has an empty column inside it" % char)
    return [r[first:last + 1] for r in rows]


def strip_layout():
    """[(char, first column, rows)] in glyph pixels, and the strip's width."""
    layout, x = [], 0
    for char in STRIP:
        rows = glyph_columns(char)
        layout.append((char, x, rows))
        x += len(rows[0]) + GAP
    return layout, x - GAP


def font_pixel_source(scale):
    layout, width = strip_layout()
    ink = set()
    for _, x0, rows in layout:
        for gy, row in enumerate(rows):
            for gx, cell in enumerate(row):
                if cell == "#":
                    ink.add((x0 + gx, gy))
    return layout, width, ink


def write_font():
    _, width, ink = font_pixel_source(FONT_SCALE)
    s = FONT_SCALE
    write_png(os.path.join(OUT, "font.png"), width * s, 7 * s,
              lambda x, y: (255, 255, 255, 255) if (x // s, y // s) in ink else (0, 0, 0, 0))


def write_font_picture():
    """The first glyphs of the strip, magnified, on a grid: ink white, the transparent
    columns between glyphs red, other transparent pixels dark."""
    layout, _, ink = font_pixel_source(FONT_SCALE)
    shown = [g for g in layout if g[0] in "0123ABC"]
    last_char, last_x0, last_rows = shown[-1]
    columns = last_x0 + len(last_rows[0])
    gap_columns = set()
    for (_, x0, rows), (_, next_x0, _) in zip(layout, layout[1:]):
        gap_columns.update(range(x0 + len(rows[0]), next_x0))
    cell = 12

    def pixel(x, y):
        gx, gy = x // cell, y // cell
        if x % cell == 0 or y % cell == 0:
            return (90, 90, 90, 255)
        if (gx, gy) in ink:
            return (255, 255, 255, 255)
        if gx in gap_columns:
            return (200, 40, 40, 255)
        return (30, 30, 40, 255)

    write_png(os.path.join(OUT, "font-layout.png"), columns * cell + 1, 7 * cell + 1, pixel)


def write_ball(name, size):
    r = size / 2

    def pixel(x, y):
        dx, dy = x + 0.5 - r, y + 0.5 - r
        d = math.hypot(dx, dy)
        if d > r:
            return (0, 0, 0, 0)
        light = max(0.0, 1 - math.hypot(dx + r / 3, dy + r / 3) / (1.4 * r))
        return (int(255 * (0.6 + 0.4 * light)), int(255 * (0.3 + 0.5 * light)), 40, 255)

    write_png(os.path.join(OUT, name), size, size, pixel)


def write_paddle():
    w, h = 160, 24

    def pixel(x, y):
        edge = min(x, w - 1 - x, y, h - 1 - y)
        return (60, 170, 255, 255) if edge > 2 else (220, 240, 255, 255)

    write_png(os.path.join(OUT, "paddle.png"), w, h, pixel)


def write_wav(name, notes):
    """notes: [(frequency, seconds)], a decaying sine each, 16-bit mono at 22050 Hz."""
    rate = 22050
    frames = bytearray()
    for freq, seconds in notes:
        n = int(rate * seconds)
        for i in range(n):
            t = i / rate
            value = math.sin(2 * math.pi * freq * t) * math.exp(-5 * t / seconds) * 0.5
            frames += struct.pack("<h", int(value * 32767))
    with wave.open(os.path.join(OUT, name), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(bytes(frames))


def main():
    os.makedirs(OUT, exist_ok=True)
    write_font()
    write_font_picture()
    write_ball("ball.png", 32)
    write_ball("ball_2x.png", 64)
    write_paddle()
    write_wav("catch.wav", [(880, 0.08), (1320, 0.12)])
    write_wav("miss.wav", [(220, 0.3)])
    shutil.copyfile(os.path.join(ROOT, "examples", "arcade", "DejaVuSans.ttf"), os.path.join(OUT, "DejaVuSans.ttf"))


if __name__ == "__main__":
    main()
