// The robber strike: the opening countdown, the strike interval, which robber
// strikes and what is left of the flags, and the death countdown after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/helpers/play_area_fixture.h"

namespace {

using play_area_test::kDirectionNames;
using play_area_test::PlayAreaFixture;
using Dir = Play_Area::Direction;

constexpr int kStrikeFrames = 150;  // the strike interval at no good hits, 2.5 s
constexpr int kDeathFrames = 18;    // the death countdown, 0.3 s

class Strike : public PlayAreaFixture {
protected:
    /// A play area without waves, so that only the test sets the strike flags.
    Play_Area& quietPlay() {
        Play_Area& area = play();
        area.unschedule(&Play_Area::Call_Kild_Rober);
        return area;
    }
    /// What one touch does to the strike: its beginning cancels both timers, its end re-arms the strike.
    static void touchAndLift(Play_Area& area) {
        area.unschedule(&Play_Area::Call_Kild_Cops);
        area.unschedule(&Play_Area::Final_Call_Kild_Cops);
        area.call_kild_cops();
    }
    static std::vector<int> flags(const Play_Area& area) {
        return std::vector<int>(std::begin(area.Attack_Flag), std::end(area.Attack_Flag));
    }
    /// The single robbers running an action (the pulse), by direction.
    static std::vector<int> pulsing(const Play_Area& area) {
        std::vector<int> out;
        for (int d = 0; d < Play_Area::kDirections; ++d)
            if (area.Killer_1[d]->runningActions() > 0) out.push_back(d);
        return out;
    }
};

TEST_F(Strike, WithoutATouchTheCopDiesOnThe300thUpdate) {
    play();
    runToUpdate(299);
    EXPECT_EQ(frameOf("log", "Call_Kild_Cops(...)"), -1);
    frames(1);
    EXPECT_EQ(frameOf("log", "Call_Kild_Cops(...)"), updateFrame(300));
    EXPECT_TRUE(eng->isPaused());
}

struct Interval_Case {
    int good_hits;
    double interval;
};
void PrintTo(const Interval_Case& c, std::ostream* os) { *os << c.good_hits << " good hits"; }

class StrikeInterval : public Strike, public ::testing::WithParamInterface<Interval_Case> {};

TEST_P(StrikeInterval, ShrinksWithTheGoodHitsButForTheSlowTierAt300) {
    Play_Area& area = play();
    area.Positive_Count = GetParam().good_hits;
    const std::size_t from = trace.size();
    area.call_kild_cops();
    EXPECT_EQ(records("log", from), (std::vector<std::string>{"call_kild_cops()"}));
    EXPECT_EQ(intervalOf(area, &Play_Area::Final_Call_Kild_Cops), GetParam().interval);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, StrikeInterval,
                         ::testing::Values(Interval_Case{0, 2.5}, Interval_Case{19, 2.5}, Interval_Case{20, 2.0},
                                           Interval_Case{29, 2.0}, Interval_Case{30, 1.7}, Interval_Case{69, 1.7},
                                           Interval_Case{70, 1.5}, Interval_Case{79, 1.5}, Interval_Case{80, 1.0},
                                           Interval_Case{99, 1.0}, Interval_Case{100, 0.5}, Interval_Case{199, 0.5},
                                           Interval_Case{200, 0.3}, Interval_Case{299, 0.3}, Interval_Case{300, 1.7},
                                           Interval_Case{399, 1.7}, Interval_Case{400, 0.5}, Interval_Case{449, 0.5},
                                           Interval_Case{450, 0.3}, Interval_Case{100000, 0.3}),
                         [](const auto& test_case) { return "hits_" + std::to_string(test_case.param.good_hits); });

struct Flag_Case {
    const char* label;
    std::vector<Dir> set;
    int striker;  // -1: nobody
    std::vector<int> after;
};
void PrintTo(const Flag_Case& c, std::ostream* os) { *os << c.label; }

class StrikeFlags : public Strike, public ::testing::WithParamInterface<Flag_Case> {};

TEST_P(StrikeFlags, FirstFlaggedRobberPulsesAndTheCopDiesAfterTheCountdown) {
    const Flag_Case& c = GetParam();
    Play_Area& area = quietPlay();
    for (Dir d : c.set) area.Attack_Flag[d] = 1;
    touchAndLift(area);

    frames(kStrikeFrames - 1);
    EXPECT_FALSE(area.isScheduled(&Play_Area::Call_Kild_Cops)) << "struck early";
    frames(1);
    const long strike = eng->frameNumber();
    EXPECT_EQ(intervalOf(area, &Play_Area::Call_Kild_Cops), 0.3);
    EXPECT_EQ(flags(area), c.after);
    const std::vector<int> expected_pulse = c.striker < 0 ? std::vector<int>{} : std::vector<int>{c.striker};
    EXPECT_EQ(pulsing(area), expected_pulse);

    if (c.striker >= 0) {
        frames(12);
        EXPECT_FLOAT_EQ(area.Killer_1[c.striker]->scale(), 1.2f);
    }
    frames(int(strike + kDeathFrames - 1 - eng->frameNumber()));
    EXPECT_EQ(frameOf("log", "Call_Kild_Cops(...)"), -1);
    frames(1);
    EXPECT_EQ(frameOf("log", "Call_Kild_Cops(...)"), strike + kDeathFrames);
    if (c.striker >= 0) {
        EXPECT_FLOAT_EQ(area.Killer_1[c.striker]->scale(), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrikeFlags,
    ::testing::Values(Flag_Case{"LeftAndRight", {Play_Area::Left, Play_Area::Right}, Play_Area::Left,
                                {0, 0, 1, 0, 0, 0, 0, 0}},
                      Flag_Case{"OnlyRightUp", {Play_Area::Right_up}, Play_Area::Right_up, {0, 0, 0, 0, 0, 0, 0, 0}},
                      Flag_Case{"OnlyTop", {Play_Area::Top}, Play_Area::Top, {1, 0, 0, 0, 0, 0, 0, 0}},
                      Flag_Case{"NoFlag", {}, -1, {0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const auto& test_case) { return std::string(test_case.param.label); });

TEST_F(Strike, AtTheFastestIntervalTheNextStrikeLeavesTheCountdownRunning) {
    Play_Area& area = quietPlay();
    area.Positive_Count = 200;  // strikes every 0.3 s, as long as the countdown
    area.Attack_Flag[Play_Area::Left] = 1;
    touchAndLift(area);
    const long lifted = eng->frameNumber();

    frames(kDeathFrames);
    ASSERT_EQ(pulsing(area), (std::vector<int>{Play_Area::Left}));
    // The second strike comes in the very update the countdown runs out: asking for
    // the countdown again must not start it afresh, or the cop would never die.
    frames(kDeathFrames - 1);
    EXPECT_EQ(frameOf("log", "Call_Kild_Cops(...)"), -1);
    frames(1);
    EXPECT_EQ(frameOf("log", "Call_Kild_Cops(...)"), lifted + 2 * kDeathFrames);
}

TEST_F(Strike, OnceTopHasStruckItStrikesEveryTime) {
    Play_Area& area = quietPlay();
    area.Attack_Flag[Play_Area::Top] = 1;
    touchAndLift(area);
    frames(kStrikeFrames);
    ASSERT_EQ(pulsing(area), (std::vector<int>{Play_Area::Top}));

    for (Dir later : {Play_Area::Left, Play_Area::Right_down}) {
        SCOPED_TRACE(kDirectionNames[later]);
        frames(kDeathFrames - 1);  // a touch in the countdown's last frame saves the cop
        area.Attack_Flag[later] = 1;
        touchAndLift(area);
        frames(kStrikeFrames);
        EXPECT_EQ(pulsing(area), (std::vector<int>{Play_Area::Top}));
        EXPECT_EQ(area.Attack_Flag[later], 0);
    }
    EXPECT_EQ(frameOf("log", "Call_Kild_Cops(...)"), -1);
}

TEST_F(Strike, ASecondFingerLiftedLaterLeavesTheFirstLiftsCountdownRunning) {
    Play_Area& area = quietPlay();
    // Two fingers on empty ground, away from every zone and the pause area.
    const engine::Vec2 first = play_area_test::at(area, 300, 45), second = play_area_test::at(area, 340, 45);
    using Kind = engine::InputEvent::Kind;
    touch(Kind::Began, first.x, first.y, 0);
    frames(1);
    touch(Kind::Began, second.x, second.y, 1);
    frames(1);
    touch(Kind::Ended, first.x, first.y, 0);
    frames(1);
    const long firstLift = eng->frameNumber();
    frames(60);  // the second finger stays down a second longer, and the strike's count goes on
    touch(Kind::Ended, second.x, second.y, 1);
    frames(1);
    const std::vector<std::string> log = records("log");
    ASSERT_EQ(std::count(log.begin(), log.end(), "call_kild_cops()"), 2) << "each lift asks for the strike";
    ASSERT_EQ(area.Negative_Count, 0);

    // The frame a finger lifts in updates after its input: the count has its first update there.
    const long death = firstLift + kStrikeFrames + kDeathFrames - 1;
    frames(int(death - 1 - eng->frameNumber()));
    EXPECT_EQ(frameOf("log", "Call_Kild_Cops(...)"), -1);
    frames(1);
    EXPECT_EQ(frameOf("log", "Call_Kild_Cops(...)"), death);
}

}  // namespace
