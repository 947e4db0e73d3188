// The audio device opens in the background, beside the window's first frame:
// what the game asked for meanwhile takes effect once it is open.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/sdl/sdl_audio.h"
#include "tests/helpers/log_capture.h"
#include "tests/helpers/scoped_env.h"
#include "tests/helpers/temp_folder.h"
#include "tests/helpers/wav_fixture.h"

namespace {

using engine::sdl::SdlAudio;

// Each test builds an SdlAudio over a temporary folder, makes requests of it, and drives it from
// the test's own thread with poll or decodeNextPreload. The outcome is read from SDL_mixer's
// global state and from the captured log lines. SDL_AUDIODRIVER has to be set before the SdlAudio
// is built, since SDL reads it when its audio starts. Both WAV files are rewritten before each
// test, so failures in the log come from the driver or from files a test adds itself.
class BackgroundAudio : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::writeSilentWav(folder / "shot.wav");
        testing_support::writeSilentWav(folder / "tune.wav");
    }
    /// Polls as the frame loop does, until the device work is done (or two seconds pass).
    static void pollUntilSettled(SdlAudio& audio, bool expectOpen) {
        // When expectOpen is false and the device is not open, the loop ends at once and the poll
        // after it is the only one.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (audio.isOpen() != expectOpen && std::chrono::steady_clock::now() < end) {
            audio.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        audio.poll();
    }
    const testing_support::TempFolder folder{"audio-bg"};
    testing_support::LogCapture log;
};

TEST_F(BackgroundAudio, WhatWasAskedForMeanwhileTakesEffectOnceOpen) {
    testing_support::setEnv("SDL_AUDIODRIVER", "dummy");
    SdlAudio audio(folder.path().string(), SdlAudio::Opening::InBackground);
    audio.preloadEffect("shot.wav");
    audio.setMusicVolume(0.5f);
    // At volume 0 an effect still takes a mixer channel, so Mix_Playing can count it below while
    // the channel volume reads 0.
    audio.setEffectsVolume(0.0f);
    audio.playMusic("tune.wav", true);
    pollUntilSettled(audio, true);
    ASSERT_TRUE(audio.isOpen());
    EXPECT_EQ(Mix_PlayingMusic(), 1) << "the music asked for before the device opened plays";
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    audio.playEffect("shot.wav");
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_EQ(Mix_Volume(-1, -1), 0);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(BackgroundAudio, NoDeviceIsReportedOnceFromTheFrameLoopAndPlaysSilent) {
    testing_support::setEnv("SDL_AUDIODRIVER", "no-such-driver");
    SdlAudio audio(folder.path().string(), SdlAudio::Opening::InBackground);
    audio.playMusic("tune.wav", true);
    audio.preloadEffect("shot.wav");
    // isOpen() is false both while opening and after failing, so polling cannot wait for the
    // failure; this pause gives the background attempt time to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pollUntilSettled(audio, false);
    testing_support::setEnv("SDL_AUDIODRIVER", "dummy");
    audio.playEffect("shot.wav");
    audio.stopAllEffects();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines.front().find("no audio device"), std::string::npos) << log.lines.front();
}

// In the browser the effects are decoded after the first frame, one a frame: nothing
// at preload, each in its turn, and one played before its turn at once (and only once).
TEST_F(BackgroundAudio, DeferredPreloadsAreDecodedOneACallOrWhenPlayedFirst) {
    testing_support::setEnv("SDL_AUDIODRIVER", "dummy");
    // Neither file can be decoded, so each attempt leaves a log line naming it: the log shows when
    // decoding happens.
    std::ofstream(folder / "torn-a.wav") << "RIFF and nothing a sound is made of";
    std::ofstream(folder / "torn-b.wav") << "RIFF and nothing a sound is made of";
    SdlAudio audio(folder.path().string(), SdlAudio::Opening::Now);
    ASSERT_TRUE(audio.isOpen());
    audio.deferPreloads();
    for (const char* file : {"torn-a.wav", "torn-b.wav", "shot.wav"}) audio.preloadEffect(file);
    EXPECT_TRUE(log.lines.empty()) << "decoded at preload: " << log.lines.front();

    audio.playEffect("torn-b.wav");
    ASSERT_EQ(log.lines.size(), 1u) << "an effect played before its turn is decoded then";
    EXPECT_NE(log.lines[0].find("torn-b.wav"), std::string::npos) << log.lines[0];

    // The result tells whether more are queued: torn-a gives true, torn-b true without a second
    // line, shot false as the last, and the empty queue false again.
    EXPECT_TRUE(audio.decodeNextPreload());
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].find("torn-a.wav"), std::string::npos) << log.lines[1];
    EXPECT_TRUE(audio.decodeNextPreload()) << "torn-b.wav's turn: already tried, not said again";
    EXPECT_FALSE(audio.decodeNextPreload()) << "shot.wav was the last";
    EXPECT_FALSE(audio.decodeNextPreload());
    EXPECT_EQ(log.lines.size(), 2u);
    audio.playEffect("shot.wav");
    EXPECT_EQ(Mix_Playing(-1), 1);
}

}  // namespace
