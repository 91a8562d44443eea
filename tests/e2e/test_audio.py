"""Sound from the real binary: OpenAL Soft's wave output writes the mix to a
file, which the tests read back and measure."""
import math
import os
import shutil
import struct
import unittest
from unittest import mock

from karvel_e2e import Game, GameTestCase

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "script", "audio")
SOUND_FIXTURES = os.path.join(HERE, "..", "fixtures", "sound")
CONFIG = 'kr.config.short_name = "e2eaudio"\n'
RATE = 22050
WINDOW = RATE // 100  # 10 ms


def tone_wav(seconds, frequency, rate=8000, channels=1):
    """A 16-bit WAV file of a sine tone, the same in every channel."""
    frames = int(seconds * rate)
    data = b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * frequency * i / rate))) * channels
                    for i in range(frames))
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * 2 * channels, 2 * channels, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def read_mix(path):
    """The 16-bit samples of the wave output, channels interleaved."""
    with open(path, "rb") as f:
        data = f.read()
    at = 12
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if chunk == b"data":
            body = data[at + 8:at + 8 + size]
            return struct.unpack("<%dh" % (len(body) // 2), body[:len(body) // 2 * 2])
        at += 8 + size + (size & 1)
    raise AssertionError("no data chunk in " + path)


class Segment:
    def __init__(self, samples):
        self.samples = samples
        self.seconds = len(samples) / RATE
        self.peak = max(abs(s) for s in samples)
        # Crossings between two levels, so dither near zero does not count;
        # timed from the first to the last, so the edges do not count either.
        level = self.peak / 4
        crossings, side = [], 0
        for i, s in enumerate(samples):
            if abs(s) > level:
                if side and (s > 0) != (side > 0):
                    crossings.append(i)
                side = s
        span = (crossings[-1] - crossings[0]) / RATE if len(crossings) > 1 else 0
        self.frequency = (len(crossings) - 1) / 2 / span if span else 0


def sounding(samples, threshold=300):
    """The stretches of the mix that are not silent, split at 30 ms of silence."""
    loud = [max(abs(s) for s in samples[i:i + WINDOW]) > threshold
            for i in range(0, len(samples) - WINDOW + 1, WINDOW)]
    segments, start, quiet = [], None, 0
    for w, is_loud in enumerate(loud + [False] * 3):
        if is_loud:
            if start is None:
                start = w
            quiet = 0
        elif start is not None:
            quiet += 1
            if quiet == 3:
                segments.append(Segment(samples[start * WINDOW:(w - 2) * WINDOW]))
                start = None
    return segments


# Runs kr.Advance's steps through a table of step number -> function.
SCHEDULE = """
local advance, steps = kr.Advance, 0
function kr.Advance(dt)
  advance(dt)
  steps = steps + 1
  if at[steps] then at[steps]() end
end
"""


def tone_level(samples, frequency):
    """The amplitude of one frequency in the samples (Goertzel's filter)."""
    coefficient = 2 * math.cos(2 * math.pi * frequency / RATE)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + coefficient * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - coefficient * s1 * s2
    return 2 * math.sqrt(max(power, 0)) / len(samples)


class AudioTest(GameTestCase):
    def play(self, files, main, channels="mono"):
        """Runs the game to its end on the wave output; its log and its mix
        (for stereo, the left and the right channel)."""
        out = os.path.join(self.scratch, "mix.wav")
        conf = os.path.join(self.scratch, "alsoft.conf")
        with open(conf, "w") as f:
            f.write("[general]\nchannels = %s\nsample-type = int16\nfrequency = %d\n"
                    "[wave]\nfile = %s\n" % (channels, RATE, out))
        files = dict(files, **{"config.lua": CONFIG, "main.lua": main + SCHEDULE})
        with mock.patch.dict(os.environ, {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf}):
            with Game(self.game("audio", files)) as game:
                self.assertEqual(game.wait_exit(), 0, "\n".join(game.lines()))
                lines = game.lines()
        mix = read_mix(out)
        return lines, (mix if channels == "mono" else (mix[0::2], mix[1::2]))

    def fixture(self, name):
        with open(os.path.join(FIXTURES, name), "rb") as f:
            return f.read()

    def test_one_shots_reach_the_output_at_their_pitch_and_gain(self):
        main = """
local s = kr.LoadSamples{"tone", "cut", "noise", "huge"}
log("loaded " .. tostring(s.tone ~= nil) .. " " .. tostring(next(s, "tone") == nil))
at = {
  [1] = function() s.tone:Play() end,
  [40] = function() s.tone:Play(2, 0.5) end,
  [80] = function() s = nil; collectgarbage() end,
  [100] = kr.Quit,
}
"""
        huge = bytearray(tone_wav(0.01, 440))
        huge[40:44] = struct.pack("<I", 0xFFFFFF00)
        files = {"tone.ogg": self.fixture("tone.ogg"), "cut.wav": self.fixture("cut.wav"),
                 "noise.ogg": self.fixture("noise.ogg"), "huge.wav": bytes(huge)}
        lines, mix = self.play(files, main)
        self.assertTrue(any(l.endswith("loaded true true") for l in lines), lines)
        for message in ("cut.wav: end of file reached", "Unable to decode vorbis file",
                        "huge.wav: end of file reached"):
            self.assertTrue(any(message in l for l in lines), "%s not in %s" % (message, lines))
        segments = sounding(mix)
        self.assertEqual(len(segments), 2, [s.seconds for s in segments])
        first, second = segments
        self.assertAlmostEqual(first.seconds, 0.25, delta=0.03)
        self.assertAlmostEqual(first.frequency, 440, delta=15)
        self.assertAlmostEqual(second.seconds, 0.125, delta=0.03)
        self.assertAlmostEqual(second.frequency, 880, delta=25)
        self.assertAlmostEqual(second.peak / first.peak, 0.5, delta=0.1)

    def test_a_track_pauses_with_its_scene_and_plays_on(self):
        main = """
local s = kr.LoadSamples{"second"}
local t = kr.Track()
t:Queue(s.second, 2)
at = {
  [1] = function() kr.root.child = t; t:Play() end,
  [20] = function() kr.root.child = nil end,
  [60] = function() log("played " .. t:NumPlayed()); kr.root.child = t end,
  [240] = function() log("played " .. t:NumPlayed()); kr.Quit() end,
}
"""
        lines, mix = self.play({"second.wav": tone_wav(1.0, 330)}, main)
        played = [l.rsplit(" ", 1)[1] for l in lines if " played " in l]
        self.assertEqual(played, ["0", "2"])
        segments = sounding(mix)
        self.assertEqual(len(segments), 2, [s.seconds for s in segments])
        self.assertAlmostEqual(sum(s.seconds for s in segments), 2.0, delta=0.05)
        for segment in segments:
            self.assertAlmostEqual(segment.frequency, 330, delta=15)

    def test_a_stopped_one_shot_falls_silent_within_one_mix_period(self):
        # The stopped tone plays on the left; a marker starts on the right in
        # the same step as the stop, so its start is where the tone must end.
        main = """
local s = kr.LoadSamples{"long", "marker"}
local tone
at = {
  [1] = function() tone = s.long:Play(1, 1, -1) end,
  [40] = function() tone:Stop(); s.marker:Play(1, 1, 1) end,
  [90] = kr.Quit,
}
"""
        files = {"long.wav": tone_wav(3.0, 330), "marker.wav": tone_wav(0.3, 660)}
        lines, (left, right) = self.play(files, main, "stereo")
        tone = sounding(left, threshold=2000)
        self.assertEqual(len(tone), 1, [t.seconds for t in tone])
        self.assertLess(tone[0].seconds, 1.5, "the tone was cut, not played to its end")
        tone_end = max(i for i, v in enumerate(left) if abs(v) > 2000) / RATE
        first_loud = next(i for i, v in enumerate(right) if abs(v) > 2000) / RATE
        # OpenAL Soft's wave output mixes 1024 frames at a time: 46 ms here.
        self.assertLess(abs(tone_end - first_loud), 0.05)

    # The game's steps never run ahead of real time but may fall behind it
    # on a busy machine: a change made 30 steps after a play lands at least
    # half a second into the sound, and well before the end of a 3 s tone.
    def first_and_last(self, *channels):
        """The first and the last 0.3 s of the sound in the channels."""
        loud = [i for channel in channels for i, v in enumerate(channel) if abs(v) > 2000]
        start, end, span = min(loud), max(loud), int(RATE * 0.3)
        return slice(start, start + span), slice(end - span, end)

    def test_gain_and_the_master_volume_scale_tracks_and_one_shots(self):
        main = """
local s = kr.LoadSamples{"low", "high"}
local t = kr.Track()
t:Queue(s.low)
local one
at = {
  [1] = function() kr.root.child = t; t:Play(); one = s.high:Play() end,
  [30] = function() one.gain = 0.5; kr.SetMasterVolume(0.5) end,
  [250] = kr.Quit,
}
"""
        files = {"low.wav": tone_wav(3.0, 440), "high.wav": tone_wav(3.0, 660)}
        lines, mix = self.play(files, main)
        before, after = self.first_and_last(mix)
        track = tone_level(mix[after], 440) / tone_level(mix[before], 440)
        one_shot = tone_level(mix[after], 660) / tone_level(mix[before], 660)
        self.assertAlmostEqual(track, 0.5, delta=0.05, msg="the master volume halves the track")
        self.assertAlmostEqual(one_shot, 0.25, delta=0.03, msg="and the one-shot, whose gain went to a half")

    def test_pan_moves_a_sound_between_the_channels(self):
        # A mono tone goes from left to right, a stereo one from right to
        # left, and a centred mono tone stays in the middle.
        main = """
local s = kr.LoadSamples{"low", "high", "wide"}
local moving, wide
at = {
  [1] = function() moving = s.low:Play(1, 1, -1); s.high:Play(1, 1, 0); wide = s.wide:Play(1, 1, 1) end,
  [30] = function() moving.pan = 1; wide.pan = -1 end,
  [250] = kr.Quit,
}
"""
        files = {"low.wav": tone_wav(3.0, 440), "high.wav": tone_wav(3.0, 660), "wide.wav": tone_wav(3.0, 550, channels=2)}
        lines, (left, right) = self.play(files, main, "stereo")
        before, after = self.first_and_last(left, right)

        def balance(part, frequency):
            return tone_level(left[part], frequency) / tone_level(right[part], frequency)
        self.assertGreater(balance(before, 440), 5, "mono, panned left")
        self.assertLess(balance(after, 440), 0.2, "then right")
        self.assertLess(balance(before, 550), 0.2, "stereo, panned right")
        self.assertGreater(balance(after, 550), 5, "then left")
        for part in (before, after):
            self.assertAlmostEqual(balance(part, 660), 1, delta=0.1, msg="the middle")

    def test_without_an_audio_device_the_game_runs_on_silent(self):
        main = """
local s = kr.LoadSamples{"tone", "cut"}
log("samples " .. tostring(s.tone ~= nil) .. " " .. tostring(s.cut))
log("tone " .. kr.SampleNumDataPoints(s.tone) .. " " .. kr.SampleFrequency(s.tone) .. " " .. kr.SampleLength(s.tone))
local t = kr.Track{gain = 0.5, pitch = 2, loop = true}
t:Queue(s.tone, 3)
at = {
  [1] = function() s.tone:Play(); kr.PlaySampleOnce(s.tone, 2, 0.5); kr.root.child = t; t:Play() end,
  [5] = function() t:Pause(); t:Rewind(); kr.root.child = nil end,
  [8] = function() kr.root.child = t; t:Play(); t:Dequeue(); t:Stop() end,
  [10] = function()
    log("track " .. t:NumQueued() .. " " .. t:NumPlayed() .. " " .. t:NumPending() .. " "
        .. t.gain .. " " .. t.pitch .. " " .. tostring(t.loop))
    kr.Quit()
  end,
}
"""
        files = {"tone.ogg": self.fixture("tone.ogg"), "cut.wav": self.fixture("cut.wav")}
        files = dict(files, **{"config.lua": CONFIG, "main.lua": main + SCHEDULE})
        with mock.patch.dict(os.environ, {"ALSOFT_DRIVERS": "nosuchoutput"}):
            game_dir = self.game("silent", files)
            with Game(game_dir) as game:
                self.assertEqual(game.wait_exit(), 0, "\n".join(game.lines()))
                lines = game.lines()
        # The file's own values; a silent track keeps its queue as built.
        self.assertEqual([l.split(": ", 1)[-1] for l in lines], [
            "Unable to open audio device",
            "end of file reached",
            "samples true nil",
            "tone 2000 8000 0.25",
            "track 3 0 3 0.5 2 true",
        ])
        self.assertIn("Unable to read all bytes in %s: end of file reached" % os.path.join(game_dir, "cut.wav"), lines)

    def test_sound_files_from_sox_ffmpeg_and_oggenc_load_in_a_game(self):
        names = sorted(os.path.splitext(n)[0] for n in os.listdir(SOUND_FIXTURES)
                       if n.endswith((".wav", ".ogg")))
        files = {}
        for name in os.listdir(SOUND_FIXTURES):
            if name.endswith((".wav", ".ogg")):
                with open(os.path.join(SOUND_FIXTURES, name), "rb") as f:
                    files[name] = f.read()
        main = """
local names = {%s}
local s = kr.LoadSamples(names)
for _, name in ipairs(names) do
  local sample = s[name]
  log("sound " .. name .. " " .. (sample and (kr.SampleNumDataPoints(sample) .. " " .. kr.SampleFrequency(sample)) or "missing"))
end
kr.Quit()
""" % ", ".join('"%s"' % n for n in names)
        with mock.patch.dict(os.environ, {"ALSOFT_DRIVERS": "nosuchoutput"}):
            game_dir = self.game("fixtures", dict(files, **{"config.lua": CONFIG, "main.lua": main}))
            with Game(game_dir) as game:
                self.assertEqual(game.wait_exit(), 0, "\n".join(game.lines()))
                lines = game.lines()
        found = dict(l.split(": sound ", 1)[1].split(" ", 1) for l in lines if ": sound " in l)
        self.assertEqual(found, {
            "ffmpeg-bext": "80 8000", "ffmpeg-f32": "441 44100", "ffmpeg-odd-u8": "101 8000",
            "ffmpeg-pipe": "80 8000", "ffmpeg-s16": "80 8000", "metadata-after-data": "80 8000",
            "oggenc": "220 22050", "oggenc-id3v1": "220 22050", "sox-float": "110 11025",
            "sox-odd-u8": "101 8000", "sox-s24-stereo": "220 22050", "sox-stream": "80 8000",
            "chained-bad-link": "missing",
        })
        self.assertEqual([l for l in lines if ": sound " not in l],
                         ["Unable to open audio device",
                          "Unable to decode vorbis file %s" % os.path.join(game_dir, "chained-bad-link.ogg")])


if __name__ == "__main__":
    unittest.main()
