// Robber waves: the tier table, the re-arming of pending waves, the first
// robber's timing, and where each pattern's robbers go.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/helpers/play_area_fixture.h"

namespace {

using play_area_test::at;
using play_area_test::kDirectionNames;
using play_area_test::PlayAreaFixture;
using Dir = Play_Area::Direction;

// These texts are matched against the trace's log records, so they must equal what the waves log,
// character for character. The shared start "Kill_of_Robber" is also the filter by which the tier
// test tells waves from other log lines.
constexpr const char* kSingle = "Kill_of_Robber(...)";
constexpr const char* kPair = "Kill_of_Robber_2(...)";
constexpr const char* kGroup = "Kill_of_Robber_3(...)";

/// A wave one-shot: the line its wave logs when it fires, and its delay.
struct Request {
    const char* wave;
    // In seconds from the tick that asks for the wave; at 60 updates a second, 0.7 is 42 updates.
    double delay;
};

struct Tier_Case {
    int good_hits;
    const char* line;  // null: the tick logs nothing more
    std::vector<Request> requests;  // in the order the tick asks for them
};
// GoogleTest picks this overload up to name the parameter in a failure; without it the struct
// would be printed as raw bytes.
void PrintTo(const Tier_Case& c, std::ostream* os) { *os << c.good_hits << " good hits"; }

class WaveTier : public PlayAreaFixture, public ::testing::WithParamInterface<Tier_Case> {};

// Runs one tick by hand at a chosen count of good hits, checks the lines logged at once, then lets
// time pass and compares the waves that fired with the row's requests, frame numbers included.
TEST_P(WaveTier, TickLogsItsTierAndArmsItsWavesInOrder) {
    const Tier_Case c = GetParam();
    Play_Area& area = play();
    area.unschedule(&Play_Area::Call_Kild_Rober);  // only this one tick's requests fire
    area.Positive_Count = c.good_hits;
    // Marks the end of the trace so far, so that whatever was logged while the play area was set
    // up stays out of both comparisons.
    const std::size_t from = trace.size();
    area.Call_Kild_Rober(0);

    std::vector<std::string> lines{"Call_Kild_Rober(...)"};
    if (c.line) lines.push_back(c.line);
    EXPECT_EQ(records("log", from), lines);

    // Each wave fires when its delay is up; waves due in the same update fire in
    // the order they were asked for, which also decides who draws the first pattern.
    std::vector<Request> due = c.requests;
    // Sorting by delay turns the order of asking into the order of firing. At 70 hits, pair 0.7,
    // single 0.5, group 1.5 becomes single, pair, group. The sort has to be stable, or waves with
    // the same delay could swap places.
    std::stable_sort(due.begin(), due.end(), [](const Request& a, const Request& b) { return a.delay < b.delay; });
    std::vector<std::string> expected;
    // The delay becomes an update number, 1.5 s giving 90. Rounding comes before the cast because
    // a product that lands just under a whole number would otherwise be cut to the update before.
    for (const Request& r : due)
        expected.push_back(std::to_string(updateFrame(int(std::lround(r.delay * 60)))) + " " + r.wave);
    // 150 frames are 2.5 s, longer than the longest delay in the table (2.0 s, 120 updates), so a
    // wave that is missing afterwards was not armed.
    frames(150);
    std::vector<std::string> fired;
    // Waves also log the pattern they drew, and the prefix test drops those lines. Frame and text
    // are joined in one string, so a wave on the wrong frame, an extra wave and a wrong order all
    // fail the same comparison.
    for (const testing_support::TraceRecord& record : testing_support::recordsOf(trace, "log", from))
        if (record.fields.rfind("Kill_of_Robber", 0) == 0)
            fired.push_back(std::to_string(record.frame) + " " + record.fields);
    EXPECT_EQ(fired, expected);
}

// The rows sit on both sides of the changes in delay. The group's delay does not simply shrink:
// 1.5 s at 70 hits, 0.7 at 100, 0.5 at 150, then 1.0 at 300 and 0.7 at 400. At 100001 the tick
// logs its own line and arms nothing.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, WaveTier,
    ::testing::Values(Tier_Case{0, "Positive_Count >= 0", {{kSingle, 2.0}}},
                      Tier_Case{9, "Positive_Count >= 0", {{kSingle, 2.0}}},
                      Tier_Case{10, "Positive_Count >= 10", {{kSingle, 1.5}}},
                      Tier_Case{19, "Positive_Count >= 10", {{kSingle, 1.5}}},
                      Tier_Case{20, "Positive_Count >= 20", {{kSingle, 1.0}, {kPair, 0.7}}},
                      Tier_Case{29, "Positive_Count >= 20", {{kSingle, 1.0}, {kPair, 0.7}}},
                      Tier_Case{30, "Positive_Count >= 30", {{kSingle, 0.7}, {kPair, 0.7}}},
                      Tier_Case{69, "Positive_Count >= 30", {{kSingle, 0.7}, {kPair, 0.7}}},
                      Tier_Case{70, "Positive_Count >= 70", {{kPair, 0.7}, {kSingle, 0.5}, {kGroup, 1.5}}},
                      Tier_Case{99, "Positive_Count >= 70", {{kPair, 0.7}, {kSingle, 0.5}, {kGroup, 1.5}}},
                      Tier_Case{100, "Positive_Count >= 100", {{kPair, 0.7}, {kSingle, 0.5}, {kGroup, 0.7}}},
                      Tier_Case{149, "Positive_Count >= 100", {{kPair, 0.7}, {kSingle, 0.5}, {kGroup, 0.7}}},
                      Tier_Case{150, "Positive_Count >= 125", {{kPair, 0.5}, {kSingle, 0.5}, {kGroup, 0.5}}},
                      Tier_Case{299, "Positive_Count >= 125", {{kPair, 0.5}, {kSingle, 0.5}, {kGroup, 0.5}}},
                      Tier_Case{300, "Positive_Count >= 125", {{kPair, 0.5}, {kSingle, 0.5}, {kGroup, 1.0}}},
                      Tier_Case{399, "Positive_Count >= 125", {{kPair, 0.5}, {kSingle, 0.5}, {kGroup, 1.0}}},
                      Tier_Case{400, "Positive_Count >= 125", {{kPair, 0.7}, {kSingle, 0.5}, {kGroup, 0.7}}},
                      Tier_Case{100000, "Positive_Count >= 125", {{kPair, 0.7}, {kSingle, 0.5}, {kGroup, 0.7}}},
                      Tier_Case{100001, nullptr, {}}),
    [](const auto& test_case) { return "hits_" + std::to_string(test_case.param.good_hits); });

struct Stop {
    float x, y;
};
// Stop points of singles and pairs; groups differ at the two upper corners.
const Stop kStops[Play_Area::kDirections] = {{551, 650}, {543, 160}, {174, 423}, {183, 609},
                                             {188, 192}, {855, 445}, {867, 626}, {867, 172}};
// Looks a direction up in `kStops` by its enum value, so the rows there must keep the order of
// `Direction`. The two exceptions come first: a group's robber at the upper left stops at y 570, a
// single or paired one at 609.
Stop stopOf(Play_Area::Robber_Set set, Dir d) {
    if (set == Play_Area::Group_Set && d == Play_Area::Left_up) return {183, 570};
    if (set == Play_Area::Group_Set && d == Play_Area::Right_up) return {867, 580};
    return kStops[d];
}

class Waves : public PlayAreaFixture {
protected:
    /// The directions of the next `count` single robbers the area sends.
    static std::vector<int> singles(Play_Area& area, int count) {
        std::vector<int> picked;
        for (int i = 0; i < count; ++i) {
            // Calling the wave directly needs no frames to pass, so the picks depend on the draws
            // alone and not on when the timers would have fired.
            area.Kill_of_Robber(0);
            // Has to be read before the next call, which overwrites it with its own draw.
            picked.push_back(area.Random_Img);
        }
        return picked;
    }
};

// Plays one seed in three games and expects the same 24 robbers from each. With eight directions
// to draw from, 24 equal picks in a row do not come about by chance.
TEST_F(Waves, AGameSendsTheRobbersOfItsSeedWhateverSessionItIsPlayedIn) {
    Play_Area& first = play();
    // The seed and the picks are copied into locals before the restarts below, so nothing later
    // reads through `first`.
    const std::uint32_t seed = first.Game_Seed;
    const std::vector<int> sent = singles(first, 24);

    for (std::uint32_t session : {1u, 2u}) {
        SCOPED_TRACE(session);
        start({1024, 768}, "", session);
        eng->createSurface("My Game");
        eng->random().next();  // whatever the session drew before
        // Must come before the scene is created, because the new play area takes its seed then.
        // The draw just above moves the session's own generator on, so picks that leaned on it
        // would differ here.
        eng->setNextRoundSeed(seed);
        eng->runWithScene(Play_Area::createScene(*eng));
        Play_Area* again = layer<Play_Area>();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Game_Seed, seed);
        EXPECT_EQ(singles(*again, 24), sent);
    }
    // A game the session seeds by itself draws another seed.
    start({1024, 768}, "", 2);
    eng->createSurface("My Game");
    eng->runWithScene(Play_Area::createScene(*eng));
    EXPECT_NE(layer<Play_Area>()->Game_Seed, seed);
}

// The 150 is the first tick on update 30 plus the 2.0 s delay of the lowest tier, 120 updates. The
// run to the stop point then takes six updates, 0.1 s.
TEST_F(Waves, FirstSingleRobberComesOnThe150thUpdateAndStandsSixUpdatesLater) {
    Play_Area& area = play();
    runToUpdate(149);
    EXPECT_EQ(frameOf("log", "Kill_of_Robber(...)"), -1);
    frames(1);
    ASSERT_EQ(frameOf("log", "Kill_of_Robber(...)"), updateFrame(150));

    const int d = area.Random_Img;
    // The drawn index is used below for the robbers, the names and the stop points, so the test
    // stops here if it is out of range.
    ASSERT_GE(d, 0);
    ASSERT_LT(d, Play_Area::kDirections);
    SCOPED_TRACE(kDirectionNames[d]);
    EXPECT_EQ(frameOf("log", "Random img ====" + std::to_string(d)), updateFrame(150));
    engine::Sprite& robber = *area.Killer_1[d];
    EXPECT_TRUE(robber.isVisible());
    const Stop stop = stopOf(Play_Area::Single_Set, Dir(d));
    runToUpdate(155);
    // One update before the end the robber must still be on its way; together with the check on
    // update 156 this pins the length of the run from both sides.
    EXPECT_NE(robber.position(), at(area, stop.x, stop.y));
    runToUpdate(156);
    EXPECT_EQ(robber.position(), at(area, stop.x, stop.y));
    EXPECT_EQ(robber.runningActions(), 0);
    for (int other = 0; other < Play_Area::kDirections; ++other)
        EXPECT_EQ(area.Attack_Flag[other], other == d ? 1 : 0) << kDirectionNames[other];
}

// A request for a wave that is already pending must not change its delay. Had the new tier
// shortened it to 1.5 s, the single would have come on update 120, 90 after the tick on update 30;
// the log has to stay empty until update 149.
TEST_F(Waves, PendingSingleKeepsItsSlowerDelayWhenTheTierChanges) {
    Play_Area& area = play();
    runToUpdate(30);  // the first tick arms the single at 2.0 s
    ASSERT_EQ(intervalOf(area, &Play_Area::Kill_of_Robber), 2.0);
    area.Positive_Count = 10;
    runToUpdate(149);
    EXPECT_EQ(intervalOf(area, &Play_Area::Kill_of_Robber), 2.0);
    EXPECT_EQ(frameOf("log", "Kill_of_Robber(...)"), -1);
    frames(1);
    EXPECT_EQ(frameOf("log", "Kill_of_Robber(...)"), updateFrame(150));
    runToUpdate(180);  // the next tick arms the faster delay
    EXPECT_EQ(intervalOf(area, &Play_Area::Kill_of_Robber), 1.5);
}

// --- patterns ------------------------------------------------------------------------

struct Pattern_Case {
    // Decides which wave function is called, which robber array is looked at and which stop points
    // apply.
    Play_Area::Robber_Set set;
    int index;
    // Where robbers must show up; in the other directions they must stay hidden.
    std::vector<Dir> directions;
};
void PrintTo(const Pattern_Case& c, std::ostream* os) { *os << "set " << c.set << " pattern " << c.index; }

class WavePattern : public PlayAreaFixture, public ::testing::WithParamInterface<Pattern_Case> {};

// Forces the wave's next draw to the wanted pattern, calls the wave, gives the robbers six frames
// to arrive and then looks at all eight directions, so that a robber too many fails as well as one
// missing.
TEST_P(WavePattern, SendsItsRobbersToTheirStopPoints) {
    const Pattern_Case& c = GetParam();
    // A screen twice as wide at the same height makes the two scales differ, 2 across and 1 up, so
    // mixing up the axes or using one factor for both would show.
    Play_Area& area = play({2048, 768});
    area.Killer_4[Play_Area::Left]->setScale(5);  // whatever the zones had before, an entry resets them all
    const std::size_t from = trace.size();
    engine::Sprite** robbers = nullptr;
    switch (c.set) {
        case Play_Area::Single_Set:
            // The 8 is the number of patterns the single wave draws from; the pair wave has 4 and
            // the group wave 3. A bound that does not match the wave's own would make the forced
            // index come out as another pattern.
            seedNextPick(area, 8, std::uint32_t(c.index));
            area.Kill_of_Robber(0);
            robbers = area.Killer_1;
            EXPECT_EQ(records("log", from), (std::vector<std::string>{"Kill_of_Robber(...)",
                                                                    "Random img ====" + std::to_string(c.index)}));
            break;
        case Play_Area::Pair_Set:
            seedNextPick(area, 4, std::uint32_t(c.index));
            area.Kill_of_Robber_2(0);
            robbers = area.Killer_2;
            EXPECT_EQ(records("log", from), (std::vector<std::string>{"Kill_of_Robber_2(...)",
                                                                    "Random img_2 ====" + std::to_string(c.index)}));
            break;
        case Play_Area::Group_Set:
            seedNextPick(area, 3, std::uint32_t(c.index));
            area.Kill_of_Robber_3(0);
            robbers = area.Killer_3;
            EXPECT_EQ(records("log", from), (std::vector<std::string>{"Kill_of_Robber_3(...)",
                                                                    "Random img_3 ====" + std::to_string(c.index)}));
            break;
    }
    EXPECT_EQ(area.Random_Img, c.index);
    frames(6);

    for (int i = 0; i < Play_Area::kDirections; ++i) {
        const Dir d = Dir(i);
        SCOPED_TRACE(kDirectionNames[d]);
        const bool sent = std::find(c.directions.begin(), c.directions.end(), d) != c.directions.end();
        EXPECT_EQ(robbers[d]->isVisible(), sent);
        if (sent) {
            const Stop stop = stopOf(c.set, d);
            EXPECT_EQ(robbers[d]->position(), at(area, stop.x, stop.y));
            EXPECT_EQ(area.Killer_5[d]->scaleX(), 0.0f);
            EXPECT_EQ(area.Killer_5[d]->scaleY(), 0.0f);
        } else {
            // Killer_5 shrinks to zero just where a robber was sent; a wave that zeroed the other
            // directions too would be caught here.
            EXPECT_NE(area.Killer_5[d]->scaleX(), 0.0f);
        }
        // Only singles mark a robber that may strike.
        EXPECT_EQ(area.Attack_Flag[d], c.set == Play_Area::Single_Set && sent ? 1 : 0);
        // The zones take the design scale 0.6, so they cover the robbers on any screen.
        EXPECT_FLOAT_EQ(area.Killer_4[d]->scaleX(), 0.6f * 2);
        // Up and down the screen factor is 1, so the value is 0.6, against 1.2 across. Left was
        // set to 5 beforehand and must be back at these values even when the pattern sends nobody
        // there.
        EXPECT_FLOAT_EQ(area.Killer_4[d]->scaleY(), 0.6f * 1);
    }
}

// Builds 15 cases: eight singles, four pairs and three groups. A row's position is the index the
// wave draws, so rows cannot be reordered freely. The pairs use each direction once between them,
// and so do the groups, which is why the last group has two robbers and not three.
std::vector<Pattern_Case> patternCases() {
    std::vector<Pattern_Case> cases;
    for (int i = 0; i < Play_Area::kDirections; ++i) cases.push_back({Play_Area::Single_Set, i, {Dir(i)}});
    const std::vector<std::vector<Dir>> pairs = {{Play_Area::Top, Play_Area::Right_down},
                                                 {Play_Area::Left, Play_Area::Right},
                                                 {Play_Area::Left_down, Play_Area::Right_up},
                                                 {Play_Area::Down, Play_Area::Left_up}};
    for (int i = 0; i < 4; ++i) cases.push_back({Play_Area::Pair_Set, i, pairs[i]});
    const std::vector<std::vector<Dir>> groups = {{Play_Area::Top, Play_Area::Right_down, Play_Area::Left},
                                                  {Play_Area::Left_down, Play_Area::Right_up, Play_Area::Right},
                                                  {Play_Area::Down, Play_Area::Left_up}};
    for (int i = 0; i < 3; ++i) cases.push_back({Play_Area::Group_Set, i, groups[i]});
    return cases;
}

std::string patternName(const ::testing::TestParamInfo<Pattern_Case>& test_case) {
    // Indexed by the enum value of the set, so the names must stay in the order single, pair,
    // group. The third pair becomes "pair_2"; GoogleTest needs these names to be unique and free
    // of spaces.
    const char* set_names[] = {"single", "pair", "group"};
    return std::string(set_names[test_case.param.set]) + "_" + std::to_string(test_case.param.index);
}

INSTANTIATE_TEST_SUITE_P(AllPatterns, WavePattern, ::testing::ValuesIn(patternCases()), patternName);

}  // namespace
