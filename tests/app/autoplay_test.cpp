// The built-in player: how soon and how it taps, and long runs of whole games.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "tests/helpers/shooting_fixture.h"

namespace {

using namespace shooting_test;

class AutoplayTest : public ShootingFixture {
protected:
    /// Runs n frames with the player's taps as the only input.
    void playFor(app::Autoplay& player, int n) {
        for (int i = 0; i < n; ++i) {
            player.collect(eng->frameNumber() + 1, *eng, queued);
            frames(1);
        }
    }
    /// Frames of the touch records of one kind ("began", "ended") from trace line `from` on.
    std::vector<long> touchFrames(std::size_t from, const std::string& kind) const {
        std::vector<long> out;
        for (const testing_support::TraceRecord& record : testing_support::recordsOf(trace, "touch", from))
            if (record.fields.rfind(kind + "\t", 0) == 0) out.push_back(record.frame);
        return out;
    }
    std::ptrdiff_t count(const std::string& kind, const std::string& fields) const {
        const auto all = records(kind);
        return std::count(all.begin(), all.end(), fields);
    }
    /// A launched app (main menu first) with a seed, played for n frames.
    void launchAndPlay(std::uint32_t seed, int n) {
        eng.reset();
        trace.clear();
        start({1024, 768}, "", seed);
        app = std::make_unique<AppDelegate>();
        ASSERT_TRUE(eng->launch(*app));
        app::Autoplay player;
        playFor(player, n);
    }
};

struct Reaction_Case {
    int ms;
    long frames;  // the reaction time in frames
};

class ReactionTest : public AutoplayTest, public ::testing::WithParamInterface<Reaction_Case> {};

TEST_P(ReactionTest, ShootsAStandingRobberAfterItsReactionTimeWithOneShortTap) {
    const Reaction_Case& c = GetParam();
    Play_Area& a = quietGame();
    app::Autoplay player(c.ms);
    playFor(player, 30);
    EXPECT_TRUE(records("touch").empty()) << "nothing to shoot, no strike: no tap";

    const std::size_t mark = trace.size();
    const long sent = eng->frameNumber() + 1;
    a.Enter_Robber(Play_Area::Single_Set, Play_Area::Left);
    playFor(player, 120);
    const std::vector<long> began = touchFrames(mark, "began");
    const std::vector<long> ended = touchFrames(mark, "ended");
    ASSERT_EQ(began.size(), 1u);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_GE(began[0] - sent, c.frames) << "not before the reaction time";
    EXPECT_LE(began[0] - sent, c.frames + c.frames / 2) << "and not much after it";
    EXPECT_GE(ended[0] - began[0], 1);
    EXPECT_LE(ended[0] - began[0], 2);
    EXPECT_EQ(a.Positive_Count, 1);
    EXPECT_EQ(a.Negative_Count, 0);
}

INSTANTIATE_TEST_SUITE_P(Delays, ReactionTest,
                         ::testing::Values(Reaction_Case{0, 0}, Reaction_Case{250, 15}, Reaction_Case{500, 30}),
                         [](const auto& p) { return std::to_string(p.param.ms) + "ms"; });

TEST_F(AutoplayTest, TouchesOnlyStandingRobbersNotEvenWhenTheStrikeComes) {
    Play_Area& a = quietGame();
    tapAt({300, 45});  // arms the strike: 2.5 s, then the 0.3 s countdown
    const std::size_t mark = trace.size();
    app::Autoplay player(0);  // the quickest player: it would tap at once
    playFor(player, 180);
    EXPECT_TRUE(records("touch", mark).empty()) << "the strike is no robber standing in a zone";
    EXPECT_NE(a.Score_Board, nullptr) << "and the cop dies of it";
}

TEST_F(AutoplayTest, ALongRunPlaysGameAfterGameWithRisingTiersAndMilestones) {
    launchAndPlay(7, 90000);  // 25 minutes of play
    EXPECT_GE(count("scene", "Play_Area"), 3) << "from the menu, then try again after each game";
    EXPECT_GE(count("log", "call_tryagain"), 2);
    EXPECT_GE(long(touchFrames(0, "began").size()), 2000);
    // The tiers come in order within a game: each first shows after the one below it.
    long last = -1;
    for (const char* tier : {"Positive_Count >= 0", "Positive_Count >= 10", "Positive_Count >= 20",
                             "Positive_Count >= 30"}) {
        const long at = frameOf("log", tier);
        EXPECT_GT(at, last) << tier;
        last = at;
    }
    EXPECT_NE(frameOf("log", "Kild 10 Rober"), -1);
    EXPECT_NE(frameOf("log", "Kild 25 Rober"), -1);
}

TEST_F(AutoplayTest, TheSameSeedPlaysTheSameRun) {
    launchAndPlay(3, 6000);
    const std::vector<std::string> first = trace;
    ASSERT_GE(count("scene", "Play_Area"), 1);
    launchAndPlay(3, 6000);
    EXPECT_EQ(trace, first);
}

}  // namespace
