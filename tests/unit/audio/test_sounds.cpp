/*
 * Drives sound handles from Lua and checks the outcome on the OpenAL source itself. A script call
 * such as kr.PlaySampleOnce records a request, and krAudioGC is the update that starts it and
 * later returns a finished one-shot's source to the pool. The assertions therefore read two sides:
 * the handle's Lua fields and the AL state of the entries in krAudioSources. Where a test needs a
 * playback to end, the order is to wait on the device, then update, then look at the source.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "audio/krsound.h"
#include "audio_test.h"

using testing::HasSubstr;

// Sound handles over the real device: what each call does to the OpenAL
// source while the playback lasts, and that it does nothing once the
// source is no longer the handle's.

namespace {
class SoundTest : public AudioTest {
 protected:
  void SetUp() override {
    // At tone_wav's default 8000 Hz, 80000 frames last 10 s, so this sample is still playing when
    // a test checks it, while the 400 frames of the short one end after 0.05 s and can be waited
    // for.
    write("long.wav", tone_wav(80000));
    write("short.wav", tone_wav(400));
    load("'long', 'short'");
  }
  KRSound* sound(const std::string& expression) { return lua.object<KRSound>(expression); }
  // The one pool source, which every test's first play takes.
  KRAudioSource* first_source() { return krAudioSources().at(0); }
};
}  // namespace

TEST_F(SoundTest, PlayReturnsAHandleThatPlaysAtOnceAfterTheUpdate) {
  ASSERT_EQ(lua.run("s = kr.PlaySampleOnce(samples.long, 2, 0.5, -0.5)"), "");
  EXPECT_EQ(lua.eval("s.type"), "kr.Sound");
  EXPECT_EQ(lua.eval("s.playing"), "true") << "a requested play counts";
  EXPECT_EQ(lua.eval("s.gain .. ' ' .. s.pitch .. ' ' .. s.pan"), "0.5 2 -0.5");
  // Starting is left to the update, although s.playing already reads true before it.
  krAudioGC();
  KRAudioSource* source = first_source();
  EXPECT_EQ(source_state(source->id), AL_PLAYING);
  EXPECT_EQ(source_int(source->id, AL_SOURCE_RELATIVE), AL_TRUE);
  ALfloat x = 0, y = 0, z = 0;
  alGetSource3f(source->id, AL_POSITION, &x, &y, &z);
  EXPECT_FLOAT_EQ(x, -0.5f);
  // Pan moves the source along a circle of radius 1 around the listener, so it changes direction
  // but not distance: with x = -0.5, z * z must be 0.75.
  EXPECT_FLOAT_EQ(x * x + z * z, 1) << "the distance of a source at the listener";
  // No update follows before the checks: unlike the start of a playback, field writes reach a live
  // source directly.
  ASSERT_EQ(lua.run("s.gain = 0.25; s.pitch = 1.5; s.pan = 3"), "");
  EXPECT_FLOAT_EQ(source_float(source->id, AL_GAIN), 0.25f);
  EXPECT_FLOAT_EQ(source_float(source->id, AL_PITCH), 1.5f);
  EXPECT_EQ(lua.eval("s.pan"), "1") << "held to the right edge";
  }

TEST_F(SoundTest, StopSilencesAtOnceAndGivesTheSourceBack) {
  ASSERT_EQ(lua.run("s = kr.PlaySampleOnce(samples.long)"), "");
  krAudioGC();
  ASSERT_EQ(source_state(first_source()->id), AL_PLAYING);
  ASSERT_EQ(lua.run("s:Stop()"), "");
  EXPECT_NE(source_state(first_source()->id), AL_PLAYING) << "before any update";
  EXPECT_TRUE(first_source()->available);
  EXPECT_EQ(lua.eval("s.playing"), "false");
  EXPECT_EQ(lua.run("s:Stop(); s:Pause(); s:Resume(); s.gain = 0"), "") << "a finished handle does nothing";
  EXPECT_EQ(lua.eval("s.gain"), "0") << "but remembers what it was told";
}

TEST_F(SoundTest, APausedOneShotWaitsForItsResume) {
  ASSERT_EQ(lua.run("s = kr.PlaySampleOnce(samples.short)"), "");
  krAudioGC();
  ASSERT_EQ(lua.run("s:Pause()"), "");
  // The handle reports the pause as soon as it is asked for; the source follows with the next
  // update.
  EXPECT_EQ(lua.eval("s.playing"), "false");
  krAudioGC();
  EXPECT_EQ(source_state(first_source()->id), AL_PAUSED);
  // A paused source is not playing either, so repeated updates must tell it from a finished one
  // and not reclaim it.
  for (int i = 0; i < 5; ++i) krAudioGC();
  EXPECT_FALSE(first_source()->available) << "kept while paused";
  ASSERT_EQ(lua.run("s:Resume()"), "");
  EXPECT_EQ(lua.eval("s.playing"), "true");
  krAudioGC();
  EXPECT_EQ(source_state(first_source()->id), AL_PLAYING);
  ASSERT_TRUE(wait_until([&] { return source_state(first_source()->id) != AL_PLAYING; }));
  // Reaching the end does not free the source by itself; this update does.
  krAudioGC();
  EXPECT_TRUE(first_source()->available) << "finished and released";
  EXPECT_EQ(lua.eval("s.playing"), "false");
}

TEST_F(SoundTest, AHandleLeavesASourceThatServesAnotherPlaybackAlone) {
  ASSERT_EQ(lua.run("old = kr.PlaySampleOnce(samples.short)"), "");
  krAudioGC();
  ASSERT_TRUE(wait_until([&] { return source_state(first_source()->id) != AL_PLAYING; }));
  krAudioGC();
  ASSERT_EQ(lua.run("new = kr.PlaySampleOnce(samples.long, 1, 0.5)"), "");
  // A pool that had grown to 2 would mean that the handles do not share a source, and the rest of
  // the test would prove nothing.
  ASSERT_EQ(krAudioSources().size(), 1u) << "the new playback took the old one's source";
  krAudioGC();
  // The gain and pitch written here differ from the new playback's 0.5 and 1, so a write leaking
  // through the old handle would show.
  ASSERT_EQ(lua.run("old:Stop(); old:Pause(); old.gain = 0; old.pitch = 3; old.pan = 1"), "");
  krAudioGC();
  KRAudioSource* source = first_source();
  EXPECT_EQ(source_state(source->id), AL_PLAYING);
  EXPECT_FLOAT_EQ(source_float(source->id, AL_GAIN), 0.5f);
  EXPECT_FLOAT_EQ(source_float(source->id, AL_PITCH), 1);
  EXPECT_EQ(lua.eval("tostring(old.playing) .. ' ' .. tostring(new.playing)"), "false true");
}

TEST_F(SoundTest, ACollectedHandleReleasesItsPausedOneShotOnly) {
  ASSERT_EQ(lua.run("a = kr.PlaySampleOnce(samples.long); b = kr.PlaySampleOnce(samples.long)"), "");
  krAudioGC();
  // Collection alone has to free the paused source, as no update runs before the checks. Sources 0
  // and 1 belong to a and b, in the order they were played.
  ASSERT_EQ(lua.run("a:Pause(); a = nil; b = nil; collectgarbage()"), "");
  EXPECT_TRUE(krAudioSources()[0]->available) << "nothing could resume it";
  EXPECT_FALSE(krAudioSources()[1]->available) << "still playing on its own";
}

TEST_F(SoundTest, TheMasterVolumeIsTheListenersGain) {
  EXPECT_EQ(lua.eval("kr.GetMasterVolume()"), "1");
  ASSERT_EQ(lua.run("kr.SetMasterVolume(0.25)"), "");
  ALfloat gain = 0;
  alGetListenerf(AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 0.25f);
  EXPECT_EQ(lua.eval("kr.GetMasterVolume()"), "0.25");
  // In Lua 0/0 is NaN and 1/0 is infinity, so the check has to refuse more than negative numbers.
  // A refused call leaves the earlier 0.25 in place.
  for (const char* bad : {"kr.SetMasterVolume(-1)", "kr.SetMasterVolume(0/0)", "kr.SetMasterVolume(1/0)"}) {
    EXPECT_THAT(lua.run(bad), HasSubstr("Master volume must be a number of 0 or more")) << bad;
  }
  EXPECT_EQ(lua.eval("kr.GetMasterVolume()"), "0.25");
  krAudioTeardown();
  krAudioInit();
  alGetListenerf(AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 0.25f) << "a new device keeps the volume";
  // The volume outlives the device, as just shown, so it is put back to 1 for the tests that
  // follow.
  ASSERT_EQ(lua.run("kr.SetMasterVolume(1)"), "");
}

TEST_F(SoundTest, TracksTakeAPan) {
  ASSERT_EQ(lua.run("t = kr.Track{pan = 0.5}"), "");
  EXPECT_EQ(lua.eval("t.pan"), "0.5");
  KRTrack* t = track("t");
  ALfloat x = 0, y = 0, z = 0;
  // The track is in no layer and no update has run, so the pan must be applied when the track is
  // made.
  alGetSource3f(t->source->id, AL_POSITION, &x, &y, &z);
  EXPECT_FLOAT_EQ(x, 0.5f);
}

TEST_F(SoundTest, ScriptsCannotMakeSoundsThemselves) {
  EXPECT_THAT(lua.run("kr.Sound()"), HasSubstr("Sounds come from playing a sample"));
  // Taking the method from the metatable allows a call with a foreign object as self, which the
  // type check on argument 1 must catch.
  EXPECT_THAT(lua.run("kr_metatables['kr.Sound'].Stop(samples.long)"),
              HasSubstr("Expecting a value of type kr.Sound at position 1"));
}

TEST_F(SoundTest, SuspensionKeepsAPausedSoundPausedAndPlaysThePlayingOneOn) {
  ASSERT_EQ(lua.run("paused = kr.PlaySampleOnce(samples.long); playing = kr.PlaySampleOnce(samples.long)"), "");
  krAudioGC();
  ASSERT_EQ(lua.run("paused:Pause()"), "");
  krAudioGC();
  krAudioSuspend();
  // Neither source is playing normally during the suspension, which an update could mistake for
  // finished one-shots.
  krAudioGC();
  EXPECT_FALSE(krAudioSources()[0]->available) << "a suspended update reclaims nothing";
  krAudioResume();
  krAudioGC();
  EXPECT_EQ(source_state(krAudioSources()[0]->id), AL_PAUSED) << "paused by its handle, it stays so";
  EXPECT_EQ(source_state(krAudioSources()[1]->id), AL_PLAYING) << "it plays on";
  EXPECT_EQ(lua.eval("tostring(paused.playing) .. ' ' .. tostring(playing.playing)"), "false true");
  ASSERT_EQ(lua.run("paused:Resume()"), "");
  krAudioGC();
  EXPECT_EQ(source_state(krAudioSources()[0]->id), AL_PLAYING);
}
