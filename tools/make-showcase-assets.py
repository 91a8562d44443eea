#!/usr/bin/env python3
"""Writes the art of examples/showcase: the crystal model (an OBJ file with
flat-shaded faces), the floor tile model and the bitmap font (the arcade
example's 5x7 glyphs). Everything is computed here; run it again after
changing it and commit the files it writes.

    python3 tools/make-showcase-assets.py [output directory]
"""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "examples", "showcase")

# The pixel font and the PNG writer are the arcade example's.
_spec = importlib.util.spec_from_file_location("arcade_assets", os.path.join(HERE, "make-arcade-assets.py"))
arcade = importlib.util.module_from_spec(_spec)
_saved_argv, sys.argv = sys.argv, sys.argv[:1]
_spec.loader.exec_module(arcade)
sys.argv = _saved_argv
arcade.OUT = OUT


def write_obj(name, comment, triangles):
    """triangles: list of three (x, y, z) corners, counter-clockwise seen from outside;
    each face gets its own normal, so the model is shaded facet by facet."""
    lines = ["# Written by tools/make-showcase-assets.py: " + comment]
    vertices, normals, faces = [], [], []
    for a, b, c in triangles:
        u = [b[i] - a[i] for i in range(3)]
        v = [c[i] - a[i] for i in range(3)]
        n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        length = math.sqrt(sum(x * x for x in n))
        normals.append([x / length for x in n])
        base = len(vertices)
        vertices.extend([a, b, c])
        faces.append((base + 1, base + 2, base + 3, len(normals)))
    lines += ["v %.5f %.5f %.5f" % tuple(p) for p in vertices]
    lines += ["vn %.5f %.5f %.5f" % tuple(n) for n in normals]
    lines += ["f %d//%d %d//%d %d//%d" % (a, n, b, n, c, n) for a, b, c, n in faces]
    with open(os.path.join(OUT, name), "w") as f:
        f.write("\n".join(lines) + "\n")


def crystal():
    """A six-sided bipyramid standing on the z = 0 plane, its tip at z = 1."""
    sides, radius, waist, top = 6, 0.28, 0.32, 1.0
    ring = [(radius * math.cos(2 * math.pi * i / sides), radius * math.sin(2 * math.pi * i / sides), waist)
            for i in range(sides)]
    tip, foot = (0.0, 0.0, top), (0.0, 0.0, 0.0)
    triangles = []
    for i in range(sides):
        a, b = ring[i], ring[(i + 1) % sides]
        triangles.append((a, b, tip))
        triangles.append((b, a, foot))
    write_obj("crystal.obj", "a six-sided crystal, 1 unit high", triangles)


def font():
    order = arcade.FONT_ORDER
    columns = []
    for ch in order:
        rows = arcade.GLYPHS[ch]
        for x in range(len(rows[0])):
            columns.append([rows[y][x] == "1" for y in range(7)])
        columns.append([False] * 7)
    arcade.write_png("font.png", len(columns), 7,
                     lambda x, y: (255, 255, 255, 255) if columns[x][y] else (0, 0, 0, 0))
    with open(os.path.join(OUT, "glyphs.lua"), "w") as f:
        f.write("-- Written by tools/make-showcase-assets.py: the characters of font.png, left to right.\n")
        f.write("return %r\n" % order)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    crystal()
    font()
