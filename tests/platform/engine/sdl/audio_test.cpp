// SDL_mixer audio on SDL's dummy device (no sound card needed): effects load
// once, missing files are logged once and skipped, no device means silence.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/sdl/sdl_audio.h"
#include "tests/helpers/log_capture.h"
#include "tests/helpers/temp_folder.h"
#include "tests/helpers/wav_fixture.h"

namespace {

class SdlAudioTest : public ::testing::Test {
protected:
    int linesMentioning(const std::string& text) const {
        int n = 0;
        for (const auto& line : log.lines) n += line.find(text) != std::string::npos;
        return n;
    }

    testing_support::TempFolder folder{"sdl-audio"};
    testing_support::LogCapture log;
};

TEST_F(SdlAudioTest, EffectsPlayAndMissingFilesAreLoggedOnce) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing_support::writeSilentWav(folder / "shot.wav");
    engine::sdl::SdlAudio audio(folder.path().string());
    ASSERT_TRUE(audio.isOpen()) << log.lines.size();
    audio.preloadEffect("shot.wav");
    audio.setEffectsVolume(0.5f);
    audio.playEffect("shot.wav");
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_EQ(Mix_Volume(-1, -1), 64) << "half the mixer's volume on every channel";
    audio.stopAllEffects();
    EXPECT_EQ(Mix_Playing(-1), 0);

    audio.preloadEffect("gone.wav");
    audio.playEffect("gone.wav");
    audio.playEffect("gone.wav");
    audio.playMusic("gone.mp3", true);
    audio.playMusic("gone.mp3", true);
    EXPECT_EQ(linesMentioning("gone.wav"), 1);
    EXPECT_EQ(linesMentioning("gone.mp3"), 1);
    EXPECT_EQ(linesMentioning("shot.wav"), 0);
}

TEST_F(SdlAudioTest, NoDeviceMeansOneLineAndSilence) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    engine::sdl::SdlAudio audio(folder.path().string());
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_FALSE(audio.isOpen());
    EXPECT_EQ(linesMentioning("audio"), 1);
    audio.playMusic("menu.mp3", true);
    audio.setMusicVolume(1.0f);
    audio.preloadEffect("shot.wav");
    audio.playEffect("shot.wav");
    audio.stopAllEffects();
    EXPECT_EQ(log.lines.size(), 1u) << "silent audio reports nothing more";
}

TEST(MixerVolume, ZeroToOneIsClampedOntoTheMixerScale) {
    EXPECT_EQ(engine::sdl::mixerVolume(0.0f), 0);
    EXPECT_EQ(engine::sdl::mixerVolume(0.5f), MIX_MAX_VOLUME / 2);
    EXPECT_EQ(engine::sdl::mixerVolume(1.0f), MIX_MAX_VOLUME);
    EXPECT_EQ(engine::sdl::mixerVolume(3.0f), MIX_MAX_VOLUME);
    EXPECT_EQ(engine::sdl::mixerVolume(-1.0f), 0);
}

}  // namespace
