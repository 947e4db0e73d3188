// Rounds of play: the seed each one gets, when it begins and ends, and the input the
// application hears of while one runs.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/helpers/engine_test_support.h"

using engine::InputEvent;
using engine_test::EngineTest;

namespace {

using Strings = std::vector<std::string>;

class Listener final : public engine::RoundObserver {
public:
    void roundStarted(long frame, std::uint32_t seed) override {
        heard.push_back(std::to_string(frame) + " start " + std::to_string(seed));
    }
    void roundInput(long frame, const InputEvent& event) override {
        heard.push_back(std::to_string(frame) + " " + engine::kindName(event.kind));
    }
    void roundEnded(long frame, std::string_view result) override {
        heard.push_back(std::to_string(frame) + " end " + std::string(result));
    }
    Strings heard;
};

class Rounds : public EngineTest {
protected:
    Rounds() { eng->setRoundObserver(&listener); }
    /// A probe scene made for a round and handed to the engine to enter next frame.
    std::uint32_t roundSceneNext(double fade = 0) {
        const std::uint32_t seed = eng->startRound();
        auto scene = engine::Scene::create(*eng);
        scene->add(std::make_unique<engine_test::Probe>(*eng))->listen();
        eng->replaceScene(std::move(scene), fade);
        return seed;
    }
    void otherSceneNext() { eng->replaceScene(engine::Scene::create(*eng)); }
    Listener listener;
};

TEST_F(Rounds, EachDrawsItsSeedFromTheSessionUnlessOneIsGiven) {
    std::mt19937 session(5489u);  // the engine's default seed
    runProbeScene();
    const auto first = std::uint32_t(session()), second = std::uint32_t(session());
    EXPECT_EQ(eng->startRound(), first);
    eng->setNextRoundSeed(77);
    EXPECT_EQ(eng->startRound(), 77u);
    EXPECT_EQ(eng->startRound(), second) << "a given seed takes no draw, and serves one round only";
}

TEST_F(Rounds, BeginWithTheirSceneAndHearOnlyWhatTheEngineHandsThem) {
    runProbeScene();
    tap(10, 10);
    frames(1);  // frame 1: no round runs
    const std::uint32_t seed = roundSceneNext(1.0);
    tap(10, 10);
    frames(1);  // frame 2: the round's scene enters; its touches are dropped while it fades in
    EXPECT_TRUE(eng->inRound());
    frames(60);  // the fade is over
    tap(10, 10);
    queued.push_back({InputEvent::Kind::Background, 0, {0, 0}});
    frames(1);  // frame 63
    touch(InputEvent::Kind::Began, 10, 10);  // dropped in the background
    queued.push_back({InputEvent::Kind::Foreground, 0, {0, 0}});
    frames(1);  // frame 64
    eng->endRound("25\t5\t0\tstrike");
    eng->endRound("0\t0\t0\twrong");
    tap(10, 10);
    frames(1);  // after the end
    EXPECT_FALSE(eng->inRound());
    EXPECT_EQ(listener.heard, (Strings{"2 start " + std::to_string(seed), "63 began", "63 ended", "63 background",
                                       "64 foreground", "64 end 25\t5\t0\tstrike"}));
    EXPECT_EQ(records("result"), (Strings{"64 25\t5\t0\tstrike"})) << "a round ends once";
}

TEST_F(Rounds, AnotherSceneEndsARoundLeftUnfinished) {
    runProbeScene();
    roundSceneNext();
    frames(1);
    otherSceneNext();
    frames(1);
    EXPECT_FALSE(eng->inRound());
    tap(10, 10);
    frames(1);
    eng->endRound("1\t1\t1\tstrike");
    EXPECT_EQ(listener.heard.size(), 1u) << ::testing::PrintToString(listener.heard);
    EXPECT_TRUE(records("result").empty());
}

}  // namespace
