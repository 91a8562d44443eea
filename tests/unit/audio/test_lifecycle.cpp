/*
 * Checks how suspension, resumption and teardown act on sounding, paused and waiting sources of a
 * real OpenAL device. Scripts only request a state and krAudioGC applies it, so a test runs that
 * update between a script step and a look at the source. What the runtime records is compared with
 * what OpenAL reports, directly while the context is current and through peek while the device is
 * suspended.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <AL/alc.h>

#include "audio_test.h"

namespace {

// Suspension leaves no context current; the test looks at OpenAL's side
// through the context it saved.
class LifecycleTest : public AudioTest {
 protected:
  void SetUp() override {
    write("long.wav", tone_wav(32000));
    write("blip.wav", tone_wav(400));
    load("'long', 'blip'");
    context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override {
    // The suspended mark survives a teardown of the device, so a test that stopped halfway would
    // otherwise hand it on to the next one.
    if (krAudioIsSuspended()) krAudioResume();
  }

  // For use while suspended only: it ends with no context current, which is the state suspension
  // left but would break a running device.
  template <class F>
  auto peek(F&& query) {
    alcMakeContextCurrent(context);
    auto value = query();
    alcMakeContextCurrent(nullptr);
    return value;
  }

  // A one-shot of the long sample, played until it has advanced.
  KRAudioSource* playing_one_shot() {
    EXPECT_EQ(lua.run("kr.PlaySampleOnce(samples.long)"), "");
    krAudioGC();
    // The callers start with an empty pool, so the last source is the one just taken.
    KRAudioSource* source = krAudioSources().back();
    // Past offset 400 the source has really advanced, so a later restart from zero would show up
    // as a smaller offset.
    EXPECT_TRUE(wait_until([&] { return source_int(source->id, AL_SAMPLE_OFFSET) > 400; }));
    return source;
  }

  ALCcontext* context = nullptr;
};

}  // namespace

TEST_F(LifecycleTest, SuspensionPausesWhatSoundsAndResumptionPlaysItOn) {
  KRAudioSource* one_shot = playing_one_shot();
  LogCapture log;
  krAudioSuspend();
  EXPECT_TRUE(krAudioIsSuspended());
  EXPECT_EQ(alcGetCurrentContext(), nullptr);
  EXPECT_EQ(peek([&] { return source_state(one_shot->id); }), AL_PAUSED);
  ALint paused_at = peek([&] { return source_int(one_shot->id, AL_SAMPLE_OFFSET); });
  krAudioGC();
  // A source that was still running would move on in this time, so an equal offset afterwards
  // proves the pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  krAudioGC();
  EXPECT_FALSE(one_shot->available) << "not reclaimed while suspended";
  EXPECT_EQ(peek([&] { return source_int(one_shot->id, AL_SAMPLE_OFFSET); }), paused_at);
  krAudioResume();
  EXPECT_FALSE(krAudioIsSuspended());
  EXPECT_EQ(alcGetCurrentContext(), context);
  EXPECT_EQ(source_state(one_shot->id), AL_PLAYING);
  EXPECT_GE(source_int(one_shot->id, AL_SAMPLE_OFFSET), paused_at) << "from where it was";
  EXPECT_THAT(log.captured(), testing::IsEmpty());
}

TEST_F(LifecycleTest, SuspendingTwiceIsSuspendingOnce) {
  KRAudioSource* one_shot = playing_one_shot();
  krAudioResume();
  EXPECT_FALSE(krAudioIsSuspended()) << "nothing to resume";
  EXPECT_EQ(source_state(one_shot->id), AL_PLAYING);
  krAudioSuspend();
  // Suspensions are not counted: the single resume below undoes both, and the one after it changes
  // nothing.
  krAudioSuspend();
  EXPECT_EQ(peek([&] { return source_state(one_shot->id); }), AL_PAUSED);
  krAudioResume();
  EXPECT_EQ(source_state(one_shot->id), AL_PLAYING);
  krAudioResume();
  EXPECT_EQ(source_state(one_shot->id), AL_PLAYING);
}

TEST_F(LifecycleTest, PausedAndStoppedSourcesKeepTheirState) {
  // Three tracks for three histories: one played and then paused, one never started, and one whose
  // start is requested only during the suspension.
  ASSERT_EQ(lua.run("layer = kr.Layer(); layer:Activate()\n"
                    "paused, stopped, later = kr.Track(), kr.Track(), kr.Track()\n"
                    "for _, t in ipairs{paused, stopped, later} do\n"
                    "  kr.QueueSampleInTrack(t, samples.long); kr.InsertLayerFront(layer, t)\n"
                    "end\n"
                    "kr.PlayTrack(paused)"),
            "");
  // This update starts the track, so that the pause requested next meets a playing source.
  krAudioGC();
  ASSERT_EQ(lua.run("kr.PauseTrack(paused)"), "");
  krAudioGC();
  ALuint paused = track("paused")->source->id, stopped = track("stopped")->source->id;
  ALuint later = track("later")->source->id;
  krAudioSuspend();
  ASSERT_EQ(lua.run("kr.PlayTrack(later)"), "") << "a request while suspended";
  krAudioGC();
  EXPECT_EQ(peek([&] { return source_state(later); }), AL_INITIAL);
  krAudioResume();
  EXPECT_EQ(source_state(paused), AL_PAUSED);
  EXPECT_EQ(source_state(stopped), AL_INITIAL);
  EXPECT_EQ(source_state(later), AL_INITIAL) << "applied by the first update after resumption";
  krAudioGC();
  EXPECT_EQ(source_state(later), AL_PLAYING);
  EXPECT_EQ(source_state(paused), AL_PAUSED);
}

TEST_F(LifecycleTest, TeardownDeletesEverythingAndTheDeviceOpensAgain) {
  playing_one_shot();
  ASSERT_EQ(lua.run("kr.PlaySampleOnce(samples.blip); t = kr.Track(); samples, t = nil, nil"), "");
  lua.collect();
  // Two one-shots and the track hold one source each.
  EXPECT_EQ(krAudioSources().size(), 3u);
  // Both samples are collected, but no update has run since, so their buffers still wait for
  // deletion when the teardown comes.
  EXPECT_EQ(krAudioBuffersToDelete().size(), 2u);
  krAudioSuspend();
  LogCapture log;
  krAudioTeardown();
  EXPECT_THAT(log.captured(), testing::IsEmpty()) << "also while suspended";
  EXPECT_TRUE(krAudioSources().empty());
  EXPECT_TRUE(krAudioBuffersToDelete().empty());
  EXPECT_EQ(alcGetCurrentContext(), nullptr);
  EXPECT_TRUE(krAudioIsSuspended()) << "the mark outlives the device";
  krAudioInit();
  // Opening the device does not clear the mark; only this call does.
  krAudioResume();
  EXPECT_FALSE(krAudioIsSuspended());
  load("'long'");
  ASSERT_EQ(lua.run("kr.PlaySampleOnce(samples.long)"), "");
  krAudioGC();
  EXPECT_EQ(source_state(krAudioSources()[0]->id), AL_PLAYING);
}
