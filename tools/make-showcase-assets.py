#!/usr/bin/env python3
"""Writes the art of examples/showcase: the crystal model (an OBJ file with
flat-shaded faces), the floor tile model and the bitmap font (the shared
5x7 glyphs of tools/pixelart.py). Everything is computed here; run it again after
changing it and commit the files it writes.

    python3 tools/make-showcase-assets.py [output directory]
"""
import math
import os
import sys

import pixelart

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "examples", "showcase")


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


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    crystal()
    pixelart.write_font(OUT, "tools/make-showcase-assets.py")
