/*
 * Checks tracks, which hold one audio source for life and play a queue of samples through it while
 * they are in an active scene. Scripts record play, pause, stop and rewind requests, and krAudioGC
 * applies them, so most tests run a chunk, update, and then read the state and offset of the
 * source. Queue changes and field writes take effect without an update. The queue exists twice, as
 * buffers in OpenAL and as the track's own list that keeps the samples alive, and the tests hold
 * the two to the same length.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "audio_test.h"

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

namespace {

// A track t over an active layer, with samples of known lengths: short
// (0.3 s), long (4 s), blip (0.05 s) and stereo (0.5 s, another format).
class TrackTest : public AudioTest {
 protected:
  void SetUp() override {
    write("short.wav", tone_wav(2400));
    write("long.wav", tone_wav(32000));
    write("blip.wav", tone_wav(400));
    copy_fixture("stereo.ogg");
    load("'short', 'long', 'blip', 'stereo'");
    ASSERT_EQ(lua.run("layer = kr.Layer(); layer:Activate(); t = kr.Track()"), "");
  }

  // Looks the track up through the Lua global t at each call, so a test that clears t must save
  // the pointer first.
  KRAudioSource* source() { return track("t")->source; }
  ALuint id() { return source()->id; }
  ALint state() { return source_state(id()); }
  ALint offset() { return source_int(id(), AL_SAMPLE_OFFSET); }
  // Passes t to the named kr function and parses the printed result; std::stoi throws if that is
  // not a number.
  int count(const char* function) { return std::stoi(lua.eval(std::string("kr.") + function + "(t)")); }
  // An ASSERT in a helper returns from the helper only: the test is marked as failed but carries
  // on with its next line.
  void run(const std::string& chunk) { ASSERT_EQ(lua.run(chunk), "") << chunk; }

  // Plays t in the layer until its first sample has been played.
  void play_past_first_sample() {
    // The long sample behind the short one keeps the track playing once the first entry is done,
    // so callers start with 1 entry played and the source still running.
    run("kr.QueueSampleInTrack(t, samples.short); kr.QueueSampleInTrack(t, samples.long)");
    run("kr.InsertLayerFront(layer, t); kr.PlayTrack(t)");
    krAudioGC();
    ASSERT_TRUE(wait_until([&] { return count("TrackNumPlayed") == 1; }));
  }
};

}  // namespace

TEST_F(TrackTest, FieldsReachTheSource) {
  // Positional arguments are gain, pitch and loop; the table form may leave fields out, and pitch
  // is then 1.
  run("a = kr.Track(0.5, 2, true); b = kr.Track{loop = true, gain = 0.25}");
  EXPECT_EQ(lua.eval("a.gain .. ' ' .. a.pitch .. ' ' .. tostring(a.loop)"), "0.5 2 true");
  EXPECT_EQ(lua.eval("b.gain .. ' ' .. b.pitch .. ' ' .. tostring(b.loop)"), "0.25 1 true");
  ALuint a = track("a")->source->id;
  EXPECT_FLOAT_EQ(source_float(a, AL_GAIN), 0.5f);
  EXPECT_FLOAT_EQ(source_float(a, AL_PITCH), 2);
  EXPECT_EQ(source_int(a, AL_LOOPING), AL_TRUE);
  run("a.gain = 0.125; a.pitch = 0.75; a.loop = false");
  EXPECT_FLOAT_EQ(source_float(a, AL_GAIN), 0.125f);
  EXPECT_FLOAT_EQ(track("a")->source->gain, 0.125f);
  EXPECT_FLOAT_EQ(source_float(a, AL_PITCH), 0.75f);
  EXPECT_EQ(lua.eval("a.loop"), "false");
  // Loop follows Lua's truth rules, in which nil and false are the only false values, so 0 and
  // 'no' both turn it on.
  struct Case {
    const char* value;
    const char* loop;
  } cases[] = {{"true", "true"}, {"nil", "false"}, {"0", "true"}, {"false", "false"}, {"'no'", "true"}};
  for (const Case& c : cases) {
    run(std::string("kr.SetTrackLoop(a, ") + c.value + ")");
    EXPECT_EQ(lua.eval("a.loop"), c.loop) << c.value;
  }
  EXPECT_EQ(lua.eval("a.type .. ' ' .. tostring(a.is['kr.SceneNode'])"), "kr.Track true");
}

TEST_F(TrackTest, RefusedValuesAreLoggedAndLeaveTheSourceAsItWas) {
  LogCapture log;
  // OpenAL refuses a negative pitch, and the field must go on reporting 1.5, the value the source
  // still has.
  run("t.pitch = 1.5; t.pitch = -1");
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_THAT(log.captured()[0], testing::MatchesRegex(".*kraudio\\.cpp:[0-9]+: OpenAL error: AL_INVALID_VALUE"));
  EXPECT_EQ(lua.eval("t.pitch"), "1.5");
}

TEST_F(TrackTest, TrackFunctionsCheckTheirArguments) {
  // The argument count is checked before the types, and an explicit nil counts as an argument:
  // PlayTrack() is told about the count, TrackNumPending(nil) about the type.
  struct Case {
    const char* chunk;
    const char* error;
  } cases[] = {
      {"kr.PlayTrack()", "Expecting at least 1 args, got 0."},
      {"kr.PauseTrack(samples.short)", "Expecting a value of type kr.Track at position 1"},
      {"kr.StopTrack(layer)", "Expecting a value of type kr.Track at position 1"},
      {"kr.RewindTrack({})", "Expecting a value of type kr.Track at position 1"},
      {"kr.QueueSampleInTrack(t)", "Expecting at least 2 args, got 1."},
      {"kr.QueueSampleInTrack(t, t)", "Expecting a value of type kr.Sample at position 2"},
      {"kr.QueueSampleInTrack(t, samples.short, 'twice')", "bad argument #3"},
      {"kr.SetTrackLoop(t)", "Expecting at least 2 args, got 1."},
      {"kr.TrackQueueSize(1)", "Expecting a value of type kr.Track at position 1"},
      {"kr.TrackNumPlayed()", "Expecting at least 1 args, got 0."},
      {"kr.TrackNumPending(nil)", "Expecting a value of type kr.Track at position 1"},
      {"kr.TrackDequeuePlayed(t, 'all')", "bad argument #2"},
  };
  for (const Case& c : cases) EXPECT_THAT(lua.run(c.chunk), HasSubstr(c.error)) << c.chunk;
  // The chunk with 'twice' names a valid track and sample, so this also shows that a bad count is
  // refused before anything is queued.
  EXPECT_EQ(count("TrackQueueSize"), 0);
}

TEST_F(TrackTest, QueueingCountsCopiesAndEachHoldsItsSample) {
  run("kr.QueueSampleInTrack(t, samples.short, 3)");
  EXPECT_EQ(count("TrackQueueSize"), 3);
  EXPECT_EQ(count("TrackNumPending"), 3);
  EXPECT_EQ(count("TrackNumPlayed"), 0);
  // Counts of zero or less queue nothing and raise no error.
  run("kr.QueueSampleInTrack(t, samples.short, 0); kr.QueueSampleInTrack(t, samples.short, -2)");
  EXPECT_EQ(count("TrackQueueSize"), 3);
  run("kr.QueueSampleInTrack(t, samples.blip)");
  EXPECT_EQ(count("TrackQueueSize"), 4);
  EXPECT_EQ(track("t")->queue.size(), 4u);
  ALuint buffer = sample("samples.short")->buffer;
  // Drops the script's references, leaving the queue as the holder of the sample under test.
  run("samples = nil");
  lua.collect();
  EXPECT_THAT(krAudioBuffersToDelete(), testing::Not(testing::Contains(buffer))) << "the queue keeps its samples alive";
  // Buffers of dead samples are listed first and deleted by the update, so the buffer has to
  // survive this step as well.
  krAudioGC();
  EXPECT_TRUE(alIsBuffer(buffer));
}

TEST_F(TrackTest, ABufferOfAnotherFormatIsNotQueued) {
  // The first buffer fixes the format of an OpenAL queue. This one is mono, so the stereo buffer
  // is refused, and neither the AL queue nor the track's list may grow.
  run("kr.QueueSampleInTrack(t, samples.short)");
  LogCapture log;
  run("kr.QueueSampleInTrack(t, samples.stereo, 2)");
  ASSERT_EQ(log.captured().size(), 1u) << "the first refusal ends the call";
  EXPECT_THAT(log.captured()[0], HasSubstr("OpenAL error: AL_INVALID_OPERATION"));
  EXPECT_EQ(count("TrackQueueSize"), 1);
  EXPECT_EQ(track("t")->queue.size(), 1u);
}

TEST_F(TrackTest, PlayBeforeActivationStartsWithIt) {
  run("kr.QueueSampleInTrack(t, samples.long); kr.PlayTrack(t)");
  krAudioGC();
  EXPECT_EQ(state(), AL_INITIAL) << "silent outside an active scene";
  // The request is remembered in this flag until the track enters an active scene; the update that
  // starts it clears the flag.
  EXPECT_TRUE(track("t")->play_on_activate);
  run("kr.InsertLayerFront(layer, t)");
  EXPECT_EQ(state(), AL_INITIAL) << "applied by the next update";
  krAudioGC();
  EXPECT_EQ(state(), AL_PLAYING);
  EXPECT_FALSE(track("t")->play_on_activate);
}

TEST_F(TrackTest, DeactivationPausesAndActivationPlaysOnFromThere) {
  run("kr.QueueSampleInTrack(t, samples.long); kr.InsertLayerFront(layer, t); kr.PlayTrack(t)");
  krAudioGC();
  // 1600 samples are 0.2 s at 8000 Hz, far enough in that a restart from 0 would be visible in the
  // offset.
  ASSERT_TRUE(wait_until([&] { return offset() > 1600; }));
  run("kr.RemoveFromLayer(layer, t)");
  krAudioGC();
  EXPECT_EQ(state(), AL_PAUSED);
  ALint paused_at = offset();
  // A source still running would advance about 480 samples in 60 ms, so an unchanged offset shows
  // a real pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(offset(), paused_at);
  run("kr.InsertLayerFront(layer, t)");
  krAudioGC();
  EXPECT_EQ(state(), AL_PLAYING);
  EXPECT_GE(offset(), paused_at) << "not from the start";
  ASSERT_TRUE(wait_until([&] { return offset() > paused_at; }));
}

TEST_F(TrackTest, APausedTrackStaysPausedAcrossDeactivation) {
  run("kr.QueueSampleInTrack(t, samples.long); kr.InsertLayerFront(layer, t); kr.PlayTrack(t)");
  krAudioGC();
  run("kr.PauseTrack(t)");
  krAudioGC();
  EXPECT_EQ(state(), AL_PAUSED);
  // Leaving and returning within one step, and below the same by way of the layer, must not turn a
  // pause by the script into playing.
  run("kr.RemoveFromLayer(layer, t); kr.InsertLayerFront(layer, t)");
  krAudioGC();
  EXPECT_EQ(state(), AL_PAUSED);
  run("layer:Deactivate(); layer:Activate()");
  krAudioGC();
  EXPECT_EQ(state(), AL_PAUSED);
}

TEST_F(TrackTest, DequeueRemovesPlayedEntriesFromTheHead) {
  // Three blips of 0.05 s make 0.15 s of playback, and the entries stay queued after they have
  // played until they are dequeued.
  run("kr.QueueSampleInTrack(t, samples.blip, 3); kr.TrackDequeuePlayed(t)");
  EXPECT_EQ(count("TrackQueueSize"), 3) << "nothing played, nothing removed";
  run("kr.InsertLayerFront(layer, t); kr.PlayTrack(t)");
  krAudioGC();
  ASSERT_TRUE(wait_until([&] { return count("TrackNumPlayed") == 3; }));
  run("kr.TrackDequeuePlayed(t, 1)");
  EXPECT_EQ(count("TrackQueueSize"), 2);
  EXPECT_EQ(count("TrackNumPlayed"), 2);
  EXPECT_EQ(track("t")->queue.size(), 2u);
  // Zero and negative counts remove nothing, whereas a nil count, like none at all, removes all
  // played entries.
  run("kr.TrackDequeuePlayed(t, 0); kr.TrackDequeuePlayed(t, -1)");
  EXPECT_EQ(count("TrackQueueSize"), 2);
  // The buffer id is read while the sample can still be reached, since the next chunk drops the
  // last references to it.
  ALuint buffer = sample("samples.blip")->buffer;
  run("kr.TrackDequeuePlayed(t, nil); samples.blip = nil");
  EXPECT_EQ(count("TrackQueueSize"), 0);
  EXPECT_TRUE(track("t")->queue.empty());
  lua.collect();
  krAudioGC();
  EXPECT_FALSE(alIsBuffer(buffer)) << "the references went with the entries";
}

TEST_F(TrackTest, StopRewindsSoThatPlayStartsAtTheHead) {
  play_past_first_sample();
  run("kr.StopTrack(t)");
  krAudioGC();
  EXPECT_NE(state(), AL_PLAYING);
  // The update performs the rewind and clears its flag, so that a later update does not rewind
  // again.
  EXPECT_FALSE(source()->stop_rewind);
  run("kr.PlayTrack(t)");
  krAudioGC();
  EXPECT_EQ(state(), AL_PLAYING);
  EXPECT_EQ(count("TrackNumPlayed"), 0) << "the short sample plays again";
}

TEST_F(TrackTest, RewindRestartsAPlayingTrackAtTheNextUpdate) {
  play_past_first_sample();
  run("kr.RewindTrack(t)");
  // The count stays at 1 until the update, then returns to 0 while the source goes on playing.
  EXPECT_EQ(count("TrackNumPlayed"), 1) << "applied by the next update";
  krAudioGC();
  EXPECT_EQ(state(), AL_PLAYING);
  EXPECT_EQ(count("TrackNumPlayed"), 0);
}

TEST_F(TrackTest, RequestsWithinAStepLeaveOnlyTheLast) {
  run("kr.QueueSampleInTrack(t, samples.long); kr.InsertLayerFront(layer, t)");
  run("kr.PlayTrack(t); kr.PauseTrack(t); kr.PlayTrack(t)");
  krAudioGC();
  EXPECT_EQ(state(), AL_PLAYING);
  ASSERT_TRUE(wait_until([&] { return offset() > 0; }));
  run("kr.PauseTrack(t); kr.PlayTrack(t); kr.PauseTrack(t)");
  krAudioGC();
  EXPECT_EQ(state(), AL_PAUSED);
  EXPECT_GT(offset(), 0);
  // The pause replaces the stop as the wanted state, but the rewind is kept apart from it and
  // still happens. Pausing a rewound source has no effect in OpenAL, so the test asks for a source
  // that is not playing and finds AL_PAUSED in applied_state.
  run("kr.StopTrack(t); kr.PauseTrack(t)");
  krAudioGC();
  EXPECT_NE(state(), AL_PLAYING);
  EXPECT_EQ(offset(), 0) << "the stop's rewind is still performed";
  EXPECT_EQ(source()->applied_state, AL_PAUSED);
}

TEST_F(TrackTest, ADestroyedTrackReturnsItsSourceToThePool) {
  run("kr.QueueSampleInTrack(t, samples.long); kr.InsertLayerFront(layer, t); kr.PlayTrack(t)");
  krAudioGC();
  KRAudioSource* held = source();
  EXPECT_FALSE(held->available);
  EXPECT_FALSE(held->one_shot);
  // The track has to leave the layer first, or the layer would keep it alive after t is cleared.
  run("kr.RemoveFromLayer(layer, t); t = nil");
  lua.collect();
  // Destruction stops the source, empties its queue and frees it at once, without an update. The
  // one-shot below then reuses it, and the pool stays at 1.
  EXPECT_TRUE(held->available);
  EXPECT_EQ(source_state(held->id), AL_STOPPED);
  EXPECT_EQ(source_int(held->id, AL_BUFFERS_QUEUED), 0);
  run("kr.PlaySampleOnce(samples.blip)");
  EXPECT_EQ(krAudioSources().size(), 1u);
  EXPECT_FALSE(held->available);
  EXPECT_TRUE(held->one_shot);
}
