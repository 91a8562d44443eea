/*
 * Runs the same sample and track calls with the audio device closed, where they must keep their
 * Lua-visible results and log no OpenAL errors. Loading still reads the files and records their
 * shape but makes no buffer, one-shots take no source, and tracks keep their queue, fields and
 * pooled source. Updates are called between the steps, as in a running program, to show that they
 * too work without a context.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <AL/alc.h>

#include "audio_test.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// The device is closed before each case, so every call runs without a
// context, as on a machine with no sound card.
class SilentTest : public AudioTest {
 protected:
  // A failed assertion here makes GoogleTest skip the test body, so no case runs with a device
  // still open.
  void SetUp() override {
    krAudioTeardown();
    ASSERT_FALSE(krAudioAvailable());
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
  }
  // ASSERT_EQ leaves only this helper, so a failing chunk is reported and the calling test goes
  // on.
  void run(const std::string& chunk) { ASSERT_EQ(lua.run(chunk), "") << chunk; }
};

}  // namespace

TEST_F(SilentTest, SamplesLoadWithTheShapeOfTheirFiles) {
  write("long.wav", tone_wav(44100, 2, 22050));
  WavLayout eight;
  eight.bits = 8;
  eight.rate = 11025;
  eight.data = std::string(5512, '\x80');
  write("eight.wav", eight.bytes());
  copy_fixture("tone.ogg");
  LogCapture log;
  load("'long', 'eight', 'tone', 'missing'");
  EXPECT_THAT(log.captured(), ElementsAre("Unable to open resource " + dir.file("missing.wav")));
  struct Case {
    const char* expression;
    const char* value;
  } cases[] = {
      {"kr.SampleNumDataPoints(samples.long)", "44100"}, {"kr.SampleFrequency(samples.long)", "22050"},
      {"kr.SampleLength(samples.long)", "2"},           {"kr.SampleNumDataPoints(samples.eight)", "5512"},
      {"kr.SampleFrequency(samples.eight)", "11025"},   {"kr.SampleLength(samples.tone)", "0.25"},
      {"samples.tone.type", "kr.Sample"},               {"samples.missing", "nil"},
  };
  for (const Case& c : cases) EXPECT_EQ(lua.eval(c.expression), c.value) << c.expression;
  KRAudioSample* s = sample("samples.long");
  // The shape below comes from the sample's own fields, since buffer 0 holds nothing to ask OpenAL
  // about.
  EXPECT_EQ(s->buffer, 0u);
  EXPECT_EQ(s->bytes(), 44100 * 4);
  EXPECT_EQ(s->bits_per_data_point(), 16);
  EXPECT_EQ(s->channels(), 2);
  run("samples = nil");
  lua.collect();
  // Buffer 0 must not be queued when its sample is collected.
  EXPECT_TRUE(krAudioBuffersToDelete().empty()) << "no buffer to give back";
}

TEST_F(SilentTest, OneShotsAreNoOps) {
  copy_fixture("tone.ogg");
  load("'tone'");
  LogCapture log;
  run("kr.PlaySampleOnce(samples.tone); kr.PlaySampleOnce(samples.tone, 2, 0.5)");
  krAudioGC();
  EXPECT_TRUE(krAudioSources().empty());
  // The check comes before the early return for a missing device, so a script's mistake shows on
  // such machines too.
  EXPECT_THAT(lua.run("kr.PlaySampleOnce(samples.tone, 'high')"), HasSubstr("bad argument #2"))
      << "arguments are still checked";
  EXPECT_THAT(log.captured(), IsEmpty());
}

TEST_F(SilentTest, TracksKeepTheirQueueAndFieldsAsBuilt) {
  copy_fixture("tone.ogg");
  load("'tone'");
  LogCapture log;
  run("layer = kr.Layer(); layer:Activate()\n"
      "t = kr.Track{gain = 0.5, pitch = 2, loop = true}\n"
      "kr.QueueSampleInTrack(t, samples.tone, 3); kr.InsertLayerFront(layer, t); kr.PlayTrack(t)");
  krAudioGC();
  run("kr.PauseTrack(t); kr.RewindTrack(t); kr.RemoveFromLayer(layer, t)");
  krAudioGC();
  run("kr.InsertLayerFront(layer, t); kr.PlayTrack(t); kr.TrackDequeuePlayed(t); kr.StopTrack(t)");
  krAudioGC();
  run("t.pitch = 0.75; kr.SetTrackLoop(t, false)");
  // Size, played and pending: playing and dequeuing moved nothing, so all 3 queued samples are
  // still pending.
  EXPECT_EQ(lua.eval("kr.TrackQueueSize(t) .. ' ' .. kr.TrackNumPlayed(t) .. ' ' .. kr.TrackNumPending(t)"), "3 0 3");
  EXPECT_EQ(lua.eval("t.gain .. ' ' .. t.pitch .. ' ' .. tostring(t.loop)"), "0.5 0.75 false");
  EXPECT_EQ(track("t")->queue.size(), 3u);
  EXPECT_EQ(track("t")->source->applied_state, AL_STOPPED);
  // The track leaves its layer before t is cleared, so that no reference through the layer can
  // keep it from being collected.
  run("kr.RemoveFromLayer(layer, t); t = nil");
  lua.collect();
  // Unlike a one-shot, a track takes a pool entry even without a device.
  ASSERT_EQ(krAudioSources().size(), 1u);
  EXPECT_TRUE(krAudioSources()[0]->available) << "a collected track gives its source back";
  EXPECT_THAT(log.captured(), IsEmpty());
}
