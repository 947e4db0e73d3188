// SDL_mixer audio on SDL's dummy device (no sound card needed): effects load
// once, missing files are logged once and skipped, no device means silence,
// the device is parked while nothing can be heard, and a music that arrives late starts
// when it arrives (or, never arriving, is one line and silence).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/engine/log.h"
#include "platform/engine/sdl/sdl_audio.h"
#include "tests/helpers/log_capture.h"
#include "tests/helpers/scoped_env.h"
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
    testing_support::setEnv("SDL_AUDIODRIVER", "dummy");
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

// Decoded whole, an effect takes 176 KB a second: a file past 1 MB, or one that plays
// past 30 s (a small file at a low rate), is one line and silence, never decoded.
TEST_F(SdlAudioTest, AnEffectTooLargeOrTooLongIsOneLineAndSilence) {
    testing_support::setEnv("SDL_AUDIODRIVER", "dummy");
    struct Case { const char* file; int samples; std::uint32_t rate; const char* said; };
    const Case cases[] = {
        {"large.wav", 600'000, 44100, "larger than any sound effect, over 1 MB"},  // 1.2 MB, 14 s
        {"long.wav", 31 * 8000, 8000, "plays 31 s, longer than any sound effect (over 30 s)"},  // 496 KB
        {"fine.wav", 29 * 8000, 8000, nullptr},
    };
    for (const Case& c : cases) testing_support::writeSilentWav(folder / c.file, c.samples, c.rate);
    engine::sdl::SdlAudio audio(folder.path().string());
    ASSERT_TRUE(audio.isOpen());
    for (const Case& c : cases) {
        audio.preloadEffect(c.file);
        audio.playEffect(c.file);
        audio.playEffect(c.file);
        EXPECT_EQ(Mix_Playing(-1), c.said ? 0 : 2) << c.file << ": both shots heard, or none";
        audio.stopAllEffects();
        if (c.said) {
            EXPECT_EQ(linesMentioning(c.file), 1) << c.file;
            EXPECT_EQ(linesMentioning(c.said), 1) << c.file;
        } else {
            EXPECT_EQ(linesMentioning(c.file), 0) << c.file;
        }
    }
}

TEST_F(SdlAudioTest, NoDeviceMeansOneLineAndSilence) {
    testing_support::setEnv("SDL_AUDIODRIVER", "no-such-driver");
    engine::sdl::SdlAudio audio(folder.path().string());
    testing_support::setEnv("SDL_AUDIODRIVER", "dummy");
    EXPECT_FALSE(audio.isOpen());
    EXPECT_EQ(linesMentioning("audio"), 1);
    audio.playMusic("menu.mp3", true);
    audio.setMusicVolume(1.0f);
    audio.preloadEffect("shot.wav");
    audio.playEffect("shot.wav");
    audio.stopAllEffects();
    EXPECT_EQ(log.lines.size(), 1u) << "silent audio reports nothing more";
}

/// Counts the mixer's passes: each is one wake of the device's thread.
std::atomic<int> mixes{0};
void countMix(void*, Uint8*, int) { ++mixes; }

/// How often SDL's audio threads have gone to sleep and woken (Linux keeps the count).
long audioThreadWakeups() {
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (testing_support::readFile((task.path() / "comm").string()).rfind("SDLAudio", 0) != 0) continue;
        for (const auto& line : testing_support::linesOf(testing_support::readFile((task.path() / "status").string())))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(24));
    }
    return total;
}

/// True once the device's thread has mixed again (a generous wait: it mixes every 12 ms).
bool mixesAgain() {
    const int before = mixes.load();
    for (int i = 0; i < 200 && mixes.load() == before; ++i) SDL_Delay(10);
    return mixes.load() != before;
}

TEST_F(SdlAudioTest, TheDeviceIsParkedExactlyWhileNothingCanBeHeard) {
    testing_support::setEnv("SDL_AUDIODRIVER", "dummy");
    // Long enough to play through every case, and within what an effect may be (1 MB, 30 s).
    testing_support::writeSilentWav(folder / "long.wav", 8000 * 20, 8000);
    engine::sdl::SdlAudio audio(folder.path().string());
    ASSERT_TRUE(audio.isOpen());
    Mix_SetPostMix(countMix, nullptr);

    audio.poll();
    ASSERT_TRUE(audio.parked()) << "nothing plays yet";
    const long atPark = audioThreadWakeups();
    SDL_Delay(100);  // unparked, the dummy device's thread wakes every 12 ms
    EXPECT_LE(audioThreadWakeups() - atPark, 1) << "a parked device's thread sleeps";

    struct Case {
        const char* what;
        float musicVolume, effectsVolume;
        bool music, effect, heard;
    };
    const Case cases[] = {
        {"music", 1, 1, true, false, true},
        {"music at volume 0", 0, 1, true, false, false},
        {"an effect", 0, 1, false, true, true},
        {"an effect at volume 0", 1, 0, false, true, false},
        {"an effect over silent music", 0, 1, true, true, true},
        {"silent music and a silent effect", 0, 0, true, true, false},
    };
    for (const Case& c : cases) {
        Mix_HaltMusic();
        audio.stopAllEffects();
        audio.setMusicVolume(c.musicVolume);
        audio.setEffectsVolume(c.effectsVolume);
        if (c.music) audio.playMusic("long.wav", true);
        if (c.effect) audio.playEffect("long.wav");
        audio.poll();
        EXPECT_EQ(audio.parked(), !c.heard) << c.what;
        if (c.heard) {
            EXPECT_TRUE(mixesAgain()) << c.what;
        }
    }
    audio.stopAllEffects();
    Mix_HaltMusic();
    audio.poll();
    EXPECT_TRUE(audio.parked()) << "an effect stopped leaves nothing to hear";
    Mix_SetPostMix(nullptr, nullptr);
}

TEST_F(SdlAudioTest, SilentMusicGoesOnWhileTheDeviceIsParked) {
    testing_support::setEnv("SDL_AUDIODRIVER", "dummy");
    engine::sdl::SdlAudio audio(VANTRELL_SOURCE_ASSETS);
    ASSERT_TRUE(audio.isOpen());
    audio.setMusicVolume(0.0f);
    audio.playMusic("Music_Background.mp3", true);
    audio.poll();
    ASSERT_TRUE(audio.parked());
    SDL_Delay(400);
    audio.setMusicVolume(1.0f);
    EXPECT_FALSE(audio.parked());
    // Parked right away, the music would stand at its start had it not been moved on.
    EXPECT_GE(Mix_GetMusicPosition(nullptr), 0.35);
}

/// Answers for "late.wav" as `state` says, and "here" for every other file.
engine::sdl::SdlAudio::ArrivalCheck lateWav(const engine::sdl::SdlAudio::Arrival& state) {
    return [&state](const std::string& file) {
        return file == "late.wav" ? state : engine::sdl::SdlAudio::Arrival{};
    };
}

/// True once the device has mixed `count` more passes (about 12 ms of sound each).
bool mixesPass(int count) {
    const int until = mixes.load() + count;
    for (int i = 0; i < 500 && mixes.load() < until; ++i) SDL_Delay(10);
    return mixes.load() >= until;
}

using Arrival = engine::sdl::SdlAudio::Arrival;

TEST_F(SdlAudioTest, AMusicOnItsWayStartsWhenItArrivesLoopingAtTheVolumeLastSet) {
    testing_support::setEnv("SDL_AUDIODRIVER", "dummy");
    testing_support::writeSilentWav(folder / "long.wav", 8000 * 20, 8000);
    engine::sdl::SdlAudio audio(folder.path().string());
    ASSERT_TRUE(audio.isOpen());
    Arrival late{Arrival::State::OnItsWay, ""};
    audio.awaitLateFiles(lateWav(late));
    Mix_SetPostMix(countMix, nullptr);

    audio.playMusic("long.wav", true);
    audio.playMusic("late.wav", true);
    EXPECT_EQ(Mix_PlayingMusic(), 0) << "the music asked for last replaces the one before, here or not";
    audio.setMusicVolume(0.5f);
    for (int frame = 0; frame < 3; ++frame) audio.poll();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_TRUE(audio.parked()) << "nothing to hear while the music is on its way";
    EXPECT_EQ(linesMentioning("late.wav"), 0) << "a music on its way is not missing";

    testing_support::writeSilentWav(folder / "late.wav", 4410);  // 0.1 s
    late.state = Arrival::State::Here;
    audio.poll();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_FALSE(audio.parked());
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2) << "at the volume set while it was on its way";
    EXPECT_TRUE(mixesPass(30)) << "the device mixes it";  // 0.35 s, past its length
    EXPECT_EQ(Mix_PlayingMusic(), 1) << "it loops, as it was asked to";
    EXPECT_EQ(linesMentioning("has arrived"), 1);
    Mix_HaltMusic();
    Mix_SetPostMix(nullptr, nullptr);
}

// Silent, it is parked at once; its place counts from its arrival, not from when it was asked for.
TEST_F(SdlAudioTest, AMusicThatArrivesWhileTheSoundIsOffStartsItsClockOnArrival) {
    testing_support::setEnv("SDL_AUDIODRIVER", "dummy");
    engine::sdl::SdlAudio audio(folder.path().string());
    ASSERT_TRUE(audio.isOpen());
    Arrival late{Arrival::State::OnItsWay, ""};
    audio.awaitLateFiles(lateWav(late));
    audio.setMusicVolume(0.0f);
    audio.playMusic("late.wav", true);
    audio.poll();
    ASSERT_TRUE(audio.parked());
    SDL_Delay(400);

    testing_support::writeSilentWav(folder / "late.wav", 44100 * 2);
    late.state = Arrival::State::Here;
    audio.poll();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_TRUE(audio.parked()) << "at volume 0 nothing can be heard";
    audio.setMusicVolume(1.0f);
    EXPECT_FALSE(audio.parked());
    EXPECT_LT(Mix_GetMusicPosition(nullptr), 0.3) << "it stands near its start, not 0.4 s on";
    Mix_HaltMusic();
}

TEST_F(SdlAudioTest, AMusicThatNeverArrivesIsOneLineAndSilence) {
    testing_support::setEnv("SDL_AUDIODRIVER", "dummy");
    engine::sdl::SdlAudio audio(folder.path().string());
    ASSERT_TRUE(audio.isOpen());
    Arrival late{Arrival::State::OnItsWay, ""};
    audio.awaitLateFiles(lateWav(late));
    audio.playMusic("late.wav", true);
    audio.poll();
    late = {Arrival::State::Failed, "the server answered 404"};
    for (int frame = 0; frame < 3; ++frame) audio.poll();
    audio.playMusic("late.wav", true);  // the menu shown again
    audio.poll();
    EXPECT_EQ(linesMentioning("late.wav"), 1);
    EXPECT_EQ(linesMentioning("did not arrive (the server answered 404)"), 1);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_TRUE(audio.parked());
}

TEST(MixerVolume, ZeroToOneIsClampedOntoTheMixerScale) {
    EXPECT_EQ(engine::sdl::mixerVolume(0.0f), 0);
    EXPECT_EQ(engine::sdl::mixerVolume(0.5f), MIX_MAX_VOLUME / 2);
    EXPECT_EQ(engine::sdl::mixerVolume(1.0f), MIX_MAX_VOLUME);
    EXPECT_EQ(engine::sdl::mixerVolume(3.0f), MIX_MAX_VOLUME);
    EXPECT_EQ(engine::sdl::mixerVolume(-1.0f), 0);
}

}  // namespace
