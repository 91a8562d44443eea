/*
 * Exercises samples end to end from Lua against a live OpenAL device: sound files go into a
 * temporary directory, kr.LoadSamples turns them into the Lua table called samples, and
 * kr.PlaySampleOnce plays them. A play call only takes a source from the shared pool and records
 * the state it should reach. krAudioGC is the update that starts it, and a later krAudioGC takes
 * it back once it has run out. The tests therefore go in the order load, play, update, wait,
 * update, and compare the pool's fields with OpenAL's own source state between those steps.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/kralcheck.h"
#include "audio_test.h"

using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

class SampleTest : public AudioTest {
 protected:
  // The sources one-shots hold, in pool order.
  std::vector<KRAudioSource*> one_shots() const {
    // The pointers are the pool's own, not copies, so a test can keep one and watch its fields
    // change over later updates. A released source drops out of the next call's result.
    std::vector<KRAudioSource*> held;
    for (KRAudioSource* source : krAudioSources()) {
      if (!source->available && source->one_shot) held.push_back(source);
    }
    return held;
  }
  // A source that has not started yet also counts as stopped, and so does an empty pool. Run
  // krAudioGC after the play calls and before waiting on this, or the wait ends at once.
  bool all_stopped() const {
    for (const KRAudioSource* source : one_shots()) {
      if (source_state(source->id) == AL_PLAYING) return false;
    }
    return true;
  }
};

}  // namespace

TEST(ALCheckTest, ErrorCodesAreNamed) {
  struct Case {
    ALenum code;
    const char* name;
  } cases[] = {
      {AL_INVALID_NAME, "AL_INVALID_NAME"},           {AL_INVALID_ENUM, "AL_INVALID_ENUM"},
      {AL_INVALID_VALUE, "AL_INVALID_VALUE"},         {AL_INVALID_OPERATION, "AL_INVALID_OPERATION"},
      {AL_OUT_OF_MEMORY, "AL_OUT_OF_MEMORY"},         {0x1234, "unknown"},
  };
  for (const Case& c : cases) EXPECT_STREQ(krALErrorName(c.code), c.name);
  // Device errors need their own table and function because the two sets share numbers: 0xA001 is
  // AL_INVALID_NAME for a source call but ALC_INVALID_DEVICE for a device call.
  Case device_cases[] = {
      {ALC_INVALID_DEVICE, "ALC_INVALID_DEVICE"}, {ALC_INVALID_CONTEXT, "ALC_INVALID_CONTEXT"},
      {ALC_INVALID_ENUM, "ALC_INVALID_ENUM"},     {ALC_INVALID_VALUE, "ALC_INVALID_VALUE"},
      {ALC_OUT_OF_MEMORY, "ALC_OUT_OF_MEMORY"},   {0x1234, "unknown"},
  };
  for (const Case& c : device_cases) EXPECT_STREQ(krALCErrorName(c.code), c.name);
}

TEST_F(SampleTest, LoadSamplesMapsEachLoadedNameToItsSample) {
  copy_fixture("tone.ogg");
  write("pcm.wav", tone_wav(100, 1, 11025));
  copy_fixture("stereo.ogg");
  // The two files called both differ in rate, 22050 in the Ogg and 11025 in the WAV, so the
  // frequency read back tells which one was loaded.
  dir.write("both.ogg", read_file(audio_fixture("stereo.ogg")));
  write("both.wav", tone_wav(100, 1, 11025));
  write("7.wav", tone_wav(30));
  LogCapture log;
  // The 7 is a Lua number, not a string. It is accepted as a name, finds 7.wav, and is stored
  // under the string key '7'.
  load("'tone', 'pcm', 'both', 'missing', 7");
  EXPECT_EQ(lua.eval("samples.tone.type"), "kr.Sample");
  EXPECT_EQ(lua.eval("kr.SampleFrequency(samples.pcm)"), "11025");
  EXPECT_EQ(lua.eval("kr.SampleFrequency(samples.both)"), "22050") << "the Ogg file wins";
  EXPECT_EQ(lua.eval("kr.SampleNumDataPoints(samples['7'])"), "30");
  EXPECT_EQ(lua.eval("samples.missing"), "nil");
  // Five names go in and four keys come out: tone, pcm, both and 7. The missing one adds no entry
  // and does not stop the names after it.
  EXPECT_EQ(lua.eval("(function() local n = 0 for _ in pairs(samples) do n = n + 1 end return n end)()"), "4");
  // One line for a name with neither file: the WAV is the last one tried, and the absent Ogg is
  // not reported, here or for pcm.
  EXPECT_THAT(log.captured(), ElementsAre("Unable to open resource " + dir.file("missing.wav")));
  EXPECT_EQ(sample("samples.tone")->name, "tone");
  EXPECT_EQ(sample("samples['7']")->name, "7");
}

TEST_F(SampleTest, SamplesReportTheirBuffersShape) {
  write("long.wav", tone_wav(44100, 2, 22050));
  WavLayout eight;
  eight.bits = 8;
  eight.rate = 11025;
  eight.data = std::string(5512, '\x80');
  write("eight.wav", eight.bytes());
  copy_fixture("tone.ogg");
  load("'long', 'eight', 'tone'");
  EXPECT_EQ(lua.eval("kr.SampleNumDataPoints(samples.long)"), "44100");
  EXPECT_EQ(lua.eval("kr.SampleFrequency(samples.long)"), "22050");
  // Data points are frames, not single channel values: 44100 stereo frames at 22050 Hz last 2
  // seconds, where counting both channels would give 4.
  EXPECT_EQ(lua.eval("kr.SampleLength(samples.long)"), "2");
  EXPECT_EQ(lua.eval("kr.SampleNumDataPoints(samples.eight)"), "5512");
  // 5512 / 11025, not rounded to half a second; the digits are those Lua prints for the number.
  EXPECT_EQ(lua.eval("kr.SampleLength(samples.eight)"), "0.49995464852608");
  EXPECT_EQ(lua.eval("kr.SampleLength(samples.tone)"), "0.25");
  KRAudioSample* s = sample("samples.long");
  // 44100 frames of 2 channels at 2 bytes each.
  EXPECT_EQ(s->bytes(), 44100 * 4);
  EXPECT_EQ(s->bits_per_data_point(), 16);
  EXPECT_EQ(s->channels(), 2);
}

// What OpenAL holds for the formats converted on loading: 16-bit buffers of
// the file's shape, which play for the file's length.
TEST_F(SampleTest, WideAndFloatWavFilesBecome16BitBuffers) {
  auto wav = [](uint32_t format, uint32_t channels, uint32_t bits, const std::string& fmt_extra) {
    WavLayout layout;
    layout.format = format;
    layout.channels = channels;
    layout.bits = bits;
    layout.rate = 44100;
    layout.fmt_extra = fmt_extra;
    // The byte count follows the width in the file, such as 4410 * 2 * 24 / 8 = 26460 for int24,
    // while the buffer made from it must hold 4410 * 2 * 2 = 17640.
    layout.data = std::string(4410 * channels * bits / 8, '\x10');  // a tenth of a second
    return layout.bytes();
  };
  write("int24.wav", wav(1, 2, 24, ""));
  write("int32.wav", wav(1, 1, 32, ""));
  write("float.wav", wav(3, 1, 32, le(0, 2)));
  write("extensible.wav", wav(0xFFFE, 2, 32, extensible_tail(3, 32, 3)));
  load("'int24', 'int32', 'float', 'extensible'");
  struct Case {
    const char* name;
    int channels;
  } cases[] = {{"int24", 2}, {"int32", 1}, {"float", 1}, {"extensible", 2}};
  for (const Case& c : cases) {
    KRAudioSample* s = sample(std::string("samples.") + c.name);
    ASSERT_NE(s, nullptr) << c.name;
    ALint bits = 0, channels = 0, size = 0, frequency = 0;
    // The shape is asked of OpenAL itself, not of the sample's fields, so a buffer filled with
    // unconverted data would show here as a wrong size or length.
    alGetBufferi(s->buffer, AL_BITS, &bits);
    alGetBufferi(s->buffer, AL_CHANNELS, &channels);
    alGetBufferi(s->buffer, AL_SIZE, &size);
    alGetBufferi(s->buffer, AL_FREQUENCY, &frequency);
    EXPECT_EQ(bits, 16) << c.name;
    EXPECT_EQ(channels, c.channels) << c.name;
    EXPECT_EQ(size, 4410 * 2 * c.channels) << c.name;
    EXPECT_EQ(frequency, 44100) << c.name;
    EXPECT_EQ(lua.eval(std::string("kr.SampleLength(samples.") + c.name + ")"), "0.1") << c.name;
  }
  ASSERT_EQ(lua.run("kr.PlaySampleOnce(samples.extensible)"), "");
  krAudioGC();
  ASSERT_EQ(one_shots().size(), 1u);
  ALuint id = one_shots()[0]->id;
  EXPECT_EQ(source_state(id), AL_PLAYING);
  // Waits for AL_STOPPED itself, which a source that never started would not report, so this shows
  // the converted buffer played through.
  EXPECT_TRUE(wait_until([&] { return source_state(id) == AL_STOPPED; }));
}

TEST_F(SampleTest, LoadSamplesTakesAnyArrayOfNames) {
  copy_fixture("tone.ogg");
  EXPECT_EQ(lua.eval("next(kr.LoadSamples({}))"), "nil");
  load("");
  // The proxy has no entries of its own; they come from __index, and index 2 gives nil. Names must
  // be read with metamethods and the reading must end at the first nil, or this array would look
  // empty.
  ASSERT_EQ(lua.run("proxy = setmetatable({}, {__index = function(_, i) if i == 1 then return 'tone' end end})"),
            "");
  EXPECT_EQ(lua.eval("kr.LoadSamples(proxy).tone.type"), "kr.Sample");
  // The bad entry follows a good one, so an error in the middle of the array fails the whole call.
  EXPECT_THAT(lua.run("kr.LoadSamples({'tone', {}})"), EndsWith("Expecting an array of strings."));
  EXPECT_THAT(lua.run("kr.LoadSamples({'tone', true})"), EndsWith("Expecting an array of strings."));
  EXPECT_THAT(lua.run("kr.LoadSamples()"), EndsWith("Expecting at least 1 args, got 0."));
}

// What OpenAL would refuse (half a frame, a rate of 0) is settled by the
// reader: the half frame is dropped, the rate refused with the file's name.
TEST_F(SampleTest, WhatOpenALWouldRefuseNeverReachesIt) {
  WavLayout odd;
  odd.bits = 8;
  odd.channels = 2;
  // Stereo 8-bit frames are 2 bytes, so 11 bytes make five frames and one byte left over.
  odd.data = std::string(11, '\x80');
  write("odd.wav", odd.bytes());
  WavLayout still;
  still.rate = 0;
  still.data = sine_pcm16(10, 1, 440, 8000);
  write("still.wav", still.bytes());
  LogCapture log;
  load("'odd', 'still'");
  EXPECT_EQ(lua.eval("samples.odd.type"), "kr.Sample");
  EXPECT_EQ(lua.eval("samples.still"), "nil");
  EXPECT_THAT(log.captured(), ElementsAre(AllOf(StartsWith("Sample rate of 0 in "), EndsWith("still.wav"))));
  lua.collect();
  krAudioGC();
}

TEST_F(SampleTest, ScriptsCannotConstructSamples) {
  // Compared in full, so the error must also carry the position of the calling chunk.
  EXPECT_EQ(lua.run("kr.Sample()"), "[string \"kr.Sample()\"]:1: Don't create a sample directly. Use kr.LoadSamples instead.");
}

TEST_F(SampleTest, SampleFunctionsCheckTheirArguments) {
  copy_fixture("tone.ogg");
  load("'tone'");
  struct Case {
    const char* chunk;
    const char* error;
  } cases[] = {
      {"kr.PlaySampleOnce()", "Expecting at least 1 args, got 0."},
      {"kr.PlaySampleOnce(5)", "Expecting a value of type kr.Sample at position 1"},
      {"kr.PlaySampleOnce(kr.Layer())", "Expecting a value of type kr.Sample at position 1"},
      {"kr.PlaySampleOnce(samples.tone, 'high')", "bad argument #2"},
      {"kr.PlaySampleOnce(samples.tone, 1, {})", "bad argument #3"},
      {"kr.SampleLength()", "Expecting at least 1 args, got 0."},
      {"kr.SampleFrequency('tone')", "Expecting a value of type kr.Sample at position 1"},
      {"kr.SampleNumDataPoints(nil)", "Expecting a value of type kr.Sample at position 1"},
  };
  for (const Case& c : cases) EXPECT_THAT(lua.run(c.chunk), HasSubstr(c.error)) << c.chunk;
  // Nothing was played before, so an empty pool shows that arguments are checked before a source
  // is taken. The calls with a good sample and a bad pitch or gain are the ones that could leave
  // one behind.
  EXPECT_TRUE(krAudioSources().empty()) << "no failed call took a source";
}

TEST_F(SampleTest, OneShotsStartAtTheNextUpdateWithTheirPitchAndGain) {
  copy_fixture("tone.ogg");
  load("'tone'");
  struct Case {
    const char* call;
    float pitch, gain;
  } cases[] = {
      {"kr.PlaySampleOnce(samples.tone)", 1, 1},
      {"kr.PlaySampleOnce(samples.tone, 2)", 2, 1},
      {"kr.PlaySampleOnce(samples.tone, 0.5, 0.25)", 0.5f, 0.25f},
      {"kr.PlaySampleOnce(samples.tone, nil, 0.75)", 1, 0.75f},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(lua.run(c.call), "");
    // No update runs inside the loop, so no earlier source is released and each call adds one at
    // the end of the pool; back() is the newest.
    KRAudioSource* source = one_shots().back();
    EXPECT_EQ(source->requested_state, AL_PLAYING) << c.call;
    EXPECT_EQ(source_state(source->id), AL_INITIAL) << c.call << ": nothing plays before the update";
    EXPECT_FLOAT_EQ(source_float(source->id, AL_PITCH), c.pitch) << c.call;
    EXPECT_FLOAT_EQ(source_float(source->id, AL_GAIN), c.gain) << c.call;
    // The gain is kept in the pool's record as well as set on the OpenAL source, and the two must
    // agree.
    EXPECT_FLOAT_EQ(source->gain, c.gain) << c.call;
    EXPECT_EQ(source_int(source->id, AL_BUFFERS_QUEUED), 1) << c.call;
  }
  krAudioGC();
  for (KRAudioSource* source : one_shots()) {
    EXPECT_EQ(source->applied_state, AL_PLAYING);
    EXPECT_EQ(source_state(source->id), AL_PLAYING);
  }
}

TEST_F(SampleTest, FinishedOneShotsReturnToThePool) {
  copy_fixture("tone.ogg");
  load("'tone'");
  ASSERT_EQ(lua.run("for i = 1, 3 do kr.PlaySampleOnce(samples.tone) end"), "");
  ASSERT_EQ(krAudioSources().size(), 3u) << "one source for each";
  krAudioGC();
  ASSERT_TRUE(wait_until([&] { return all_stopped(); }));
  // The sources have run out, yet they stay taken until krAudioGC looks at them.
  EXPECT_EQ(num_available(), 0) << "released only by an update";
  krAudioGC();
  EXPECT_EQ(num_available(), 3);
  // A source must come back with default settings, because the next user may set none: a pitch of
  // 2 left behind would speed up a later plain call.
  for (const KRAudioSource* source : krAudioSources()) {
    EXPECT_FALSE(source->one_shot);
    EXPECT_EQ(source_int(source->id, AL_BUFFERS_QUEUED), 0) << "no buffers stay attached";
    EXPECT_EQ(source_int(source->id, AL_LOOPING), AL_FALSE);
    EXPECT_FLOAT_EQ(source_float(source->id, AL_PITCH), 1);
    EXPECT_FLOAT_EQ(source_float(source->id, AL_GAIN), 1);
  }
  std::vector<KRAudioSource*> first = krAudioSources();
  ASSERT_EQ(lua.run("for i = 1, 3 do kr.PlaySampleOnce(samples.tone, 2) end"), "");
  // Compares pointers and their order, so the same three records are in use again, not equal
  // replacements.
  EXPECT_EQ(krAudioSources(), first) << "the pool does not grow";
  EXPECT_EQ(num_available(), 0);
}

TEST_F(SampleTest, ReleasedSourcesAreReusedLowestFirst) {
  copy_fixture("tone.ogg");
  write("long.wav", tone_wav(80000));
  load("'tone', 'long'");
  ASSERT_EQ(lua.run("kr.PlaySampleOnce(samples.long); kr.PlaySampleOnce(samples.tone); kr.PlaySampleOnce(samples.long)"),
            "");
  krAudioGC();
  // The second call took the second source. It ends first while its neighbours still play, which
  // leaves a gap in the middle of the pool.
  KRAudioSource* short_one = krAudioSources()[1];
  ASSERT_TRUE(wait_until([&] { return source_state(short_one->id) != AL_PLAYING; }));
  krAudioGC();
  EXPECT_TRUE(short_one->available);
  EXPECT_FALSE(krAudioSources()[0]->available);
  ASSERT_EQ(lua.run("kr.PlaySampleOnce(samples.tone)"), "");
  EXPECT_FALSE(short_one->available);
  EXPECT_EQ(krAudioSources().size(), 3u);
}

// The buffer outlives its sample for as long as a source plays it.
TEST_F(SampleTest, ACollectedSampleSoundsToItsEnd) {
  copy_fixture("tone.ogg");
  load("'tone'");
  // The id is read now because the sample that holds it is gone after the collection.
  ALuint buffer = sample("samples.tone")->buffer;
  ASSERT_EQ(lua.run("kr.PlaySampleOnce(samples.tone); samples = nil"), "");
  krAudioGC();
  lua.collect();
  // Collecting the sample only queues its buffer; the deletion is left to krAudioGC.
  EXPECT_THAT(krAudioBuffersToDelete(), ElementsAre(buffer));
  KRAudioSource* source = krAudioSources()[0];
  krAudioGC();
  EXPECT_TRUE(alIsBuffer(buffer)) << "still attached to its source";
  EXPECT_EQ(source_state(source->id), AL_PLAYING);
  ASSERT_TRUE(wait_until([&] { return source_state(source->id) != AL_PLAYING; }));
  // One update does both steps, and their order matters: OpenAL refuses to delete a buffer that is
  // attached to a source, so the source has to let go of it first.
  krAudioGC();
  EXPECT_TRUE(source->available);
  EXPECT_FALSE(alIsBuffer(buffer)) << "deleted by the update that released the source";
  EXPECT_TRUE(krAudioBuffersToDelete().empty());
}

TEST_F(SampleTest, OpenALErrorsAreLoggedWithThePlaceAndIgnored) {
  copy_fixture("tone.ogg");
  load("'tone'");
  LogCapture log;
  // A negative pitch passes the Lua argument check, since it is a number, and is refused by
  // OpenAL.
  ASSERT_EQ(lua.run("kr.PlaySampleOnce(samples.tone, -1)"), "");
  ASSERT_EQ(log.captured().size(), 1u);
  // The pattern leaves the line number open, so edits to kraudio.cpp do not break it.
  EXPECT_THAT(log.captured()[0], testing::MatchesRegex(".*kraudio\\.cpp:[0-9]+: OpenAL error: AL_INVALID_VALUE"));
  EXPECT_EQ(one_shots().size(), 1u) << "the one-shot goes on";
  krAudioGC();
  EXPECT_EQ(source_state(one_shots()[0]->id), AL_PLAYING);
}
