#!/usr/bin/env python3
"""Writes the sounds of examples/beacon: a hum that loops, a rising charge and
a zap. Everything is computed here; run it again after changing it and
commit the files it writes.

    python3 tools/make-beacon-assets.py [output directory]
"""
import math
import os
import sys

import synth

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "examples", "beacon")
RATE = synth.RATE


def hum():
    """One second of a low chord: whole periods of each tone, so it loops without a click."""
    return [0.25 * math.sin(2 * math.pi * 110 * i / RATE) + 0.12 * math.sin(2 * math.pi * 165 * i / RATE)
            for i in range(RATE)]


os.makedirs(OUT, exist_ok=True)
synth.write_wav(os.path.join(OUT, "hum.wav"), hum())
synth.write_wav(os.path.join(OUT, "charge.wav"), synth.tone(2.0, lambda t: 200 + 400 * t, 0.3, 0.3))
synth.write_wav(os.path.join(OUT, "zap.wav"), synth.tone(0.25, lambda t: 1400 - 4000 * t, 0.45, 10))
