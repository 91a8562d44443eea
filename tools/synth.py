"""The sound the example generators share: short synthesised tones written as
16-bit mono WAV files. Imported by tools/make-*-assets.py.
"""
import math
import struct
import wave

RATE = 22050


def write_wav(path, samples):
    """samples: numbers from -1 to 1, RATE of them a second."""
    with wave.open(path, "wb") as w:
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
