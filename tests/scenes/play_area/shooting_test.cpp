// The road of one touch: good hits, wrong shots and touches on empty ground; two
// robbers in one direction; overlapping zones; the flash and blood timing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scenes/game_globals.h"
#include "tests/helpers/shooting_fixture.h"

namespace {

using namespace shooting_test;
using play_area_test::at;

class ShootingTest : public ShootingFixture {};

/// The log and audio records from trace line `from` on, in order.
std::vector<std::string> logAndAudio(const std::vector<std::string>& since) {
    // Keeps the two channels interleaved as they happened, which separate calls to records() could
    // not show. The tab in each prefix makes the whole channel name match, and the prefix stays in
    // the result.
    std::vector<std::string> out;
    for (const auto& record : since)
        if (record.rfind("log\t", 0) == 0 || record.rfind("audio\t", 0) == 0) out.push_back(record);
    return out;
}

// Follows one touch in two stages, held and then released, because the shot takes effect on the
// press while the marker, the flags and the strike timer are dealt with only at the release.
TEST_F(ShootingTest, AGoodHitTakesTheRobberScoresSavesAndReArmsTheStrikeForTheNewCount) {
    Play_Area& a = quietGame();
    a.Positive_Count = 19;  // this hit makes 20, where the strike interval drops to 2.0 s
    sendRobber(a, Play_Area::Left);
    // Killer_1 and Killer_3 are now in play and Killer_2 is not; the hit must leave all three
    // hidden at the waiting place.
    sendRobber(a, Play_Area::Left, Play_Area::Group_Set);
    const std::size_t mark = trace.size();
    const Vec2 zone = zoneCentre(a, Play_Area::Left);

    press(zone);
    // The touch is still down during this update, so the checks below see the state before the
    // release.
    frames(1);
    for (engine::Sprite* robber : {a.Killer_1[Dir::Left], a.Killer_2[Dir::Left], a.Killer_3[Dir::Left]}) {
        EXPECT_FALSE(robber->isVisible());
        EXPECT_EQ(robber->position(), at(a, -310, 423));
    }
    EXPECT_FALSE(a.Cop_Idle->isVisible());
    for (int d = 0; d < Play_Area::kDirections; ++d) {
        EXPECT_EQ(a.Cop_Pose[d]->isVisible(), d == Dir::Left) << d;
        EXPECT_EQ(a.Blood[d]->isVisible(), d == Dir::Left) << d;
        EXPECT_EQ(a.Touch_Flag[d], d == Dir::Left ? 1 : 0) << d;
    }
    EXPECT_EQ(a.Blood[Dir::Left]->runningActions(), 1);
    EXPECT_EQ(a.Fire[Dir::Left]->runningActions(), 1) << "the flash blinks";
    EXPECT_EQ(a.Positive_Count, 20);
    // The score grows by 5 for the hit and is not derived from the count, which was preset to 19
    // without any score.
    EXPECT_EQ(a.Score, 5);
    EXPECT_EQ(a.Score_Label->string(), "05");
    EXPECT_EQ(a.Board_Score_Label->string(), "05");
    EXPECT_EQ(a.Board_Best_Label->string(), "05");
    EXPECT_EQ(a.Board_Kills_Label->string(), "20");
    EXPECT_EQ(eng->settings().getInt("Is_Score"), 5);
    // One hit updates the best in both places, the stored setting and the global.
    EXPECT_EQ(eng->settings().getInt("Is_High_Score"), 5);
    EXPECT_EQ(Is_High_Score, 5);
    ASSERT_NE(a.Points_Popup, nullptr);
    EXPECT_EQ(a.Points_Popup->name(), "Points_Popup");
    EXPECT_EQ(a.Points_Popup->imageFile(), "5_points.png");
    EXPECT_EQ(a.Points_Popup->zOrder(), 10);
    EXPECT_GT(a.Points_Popup->position().y, zone.y) << "the popup rises from the touch";
    EXPECT_EQ(a.Killer_5[Dir::Left]->scale(), 0.0f) << "the marker is reset only when the touch ends";
    EXPECT_FALSE(a.isScheduled(&Play_Area::Call_Kild_Cops)) << "the opening countdown is cancelled";

    release(zone);
    frames(1);
    EXPECT_EQ(a.Killer_5[Dir::Left]->scale(), 0.6f);
    for (int flag : a.Touch_Flag) EXPECT_EQ(flag, 0);
    EXPECT_DOUBLE_EQ(intervalOf(a, &Play_Area::Final_Call_Kild_Cops), 2.0);

    // The order matters here: the pose turns first, the count and the saves follow, the running
    // effects stop before the shot sounds, and the strike is armed last, after the touch has
    // ended.
    const std::vector<std::string> expected = {
        "log\tcall_Left_Cops",
        "log\tPositive_Count===20",
        "log\tIs_Score===5",
        "log\tIs_High_Score===5",
        "audio\teffects_stop_all",
        "audio\teffect_play\tShout_bulets.mp3",
        "log\tToched Ended...:Point(POSX*136,POSY*414)",
        "log\tcall_kild_cops()",
    };
    EXPECT_EQ(logAndAudio(since(mark)), expected);
}

TEST_F(ShootingTest, AShotWhereNoRobberStandsIsAWrongShot) {
    Play_Area& a = quietGame();
    const Vec2 zone = zoneCentre(a, Play_Area::Right);
    // Taken before the press, so the audio check below covers this shot alone.
    const std::size_t mark = trace.size();
    press(zone);
    frames(1);
    EXPECT_EQ(a.Negative_Count, 1);
    EXPECT_EQ(a.Positive_Count, 0);
    EXPECT_EQ(a.Score, 0);
    EXPECT_TRUE(a.Cop_Pose[Dir::Right]->isVisible());
    EXPECT_EQ(a.Fire[Dir::Right]->runningActions(), 1);
    for (engine::Sprite* blood : a.Blood) EXPECT_FALSE(blood->isVisible());
    EXPECT_EQ(a.Points_Popup, nullptr);
    ASSERT_NE(a.Wrong_Popup, nullptr);
    EXPECT_EQ(a.Wrong_Popup->imageFile(), "Worng_img.png");
    EXPECT_EQ(a.Wrong_Popup->zOrder(), 10);
    EXPECT_TRUE(a.Wrong_Img[0]->isVisible());
    EXPECT_FALSE(a.Wrong_Img[1]->isVisible());
    // has() tells a value that was never written from a stored 0, which getInt alone might not.
    EXPECT_FALSE(eng->settings().has("Is_Score")) << "a wrong shot saves nothing";
    EXPECT_EQ(records("audio", mark), (std::vector<std::string>{"effects_stop_all", "effect_play\tShout_bulets.mp3"}));
    release(zone);
    frames(1);
    EXPECT_EQ(a.Killer_5[Dir::Right]->scale(), 0.6f);
}

TEST_F(ShootingTest, ATouchOnEmptyGroundFiresNothingButHoldsOffAndReArmsTheStrike) {
    Play_Area& a = quietGame();
    const std::size_t mark = trace.size();
    press({300, 45});
    frames(1);
    // The press cancels the opening countdown and the release arms the later timer, so while a
    // finger is down neither strike is scheduled.
    EXPECT_FALSE(a.isScheduled(&Play_Area::Call_Kild_Cops));
    EXPECT_FALSE(a.isScheduled(&Play_Area::Final_Call_Kild_Cops));
    release({300, 45});
    frames(1);
    EXPECT_TRUE(a.Cop_Idle->isVisible());
    for (engine::Sprite* flash : a.Fire) EXPECT_FALSE(flash->isVisible());
    EXPECT_EQ(a.Positive_Count + a.Negative_Count + a.Score, 0);
    EXPECT_TRUE(records("audio", mark).empty());
    // The logged Y is padded to three places, hence the space before 45.
    EXPECT_EQ(records("log", mark),
              (std::vector<std::string>{"Toched Ended...:Point(POSX*300,POSY* 45)", "call_kild_cops()"}));
    // With no good hits the strike interval is 2.5 s, against 2.0 s at 20 hits.
    EXPECT_DOUBLE_EQ(intervalOf(a, &Play_Area::Final_Call_Kild_Cops), 2.5);
}

// One row per direction, used by the test below for the pose, the waiting place and the flash
// time.
struct Direction_Case {
    Dir d;
    const char* pose;        // the pose operation, as it logs itself
    const char* pose_image;
    // In design units. These differ from the set-up's start points at Top (850, not 870), Left_up
    // (590, not 609) and Right_up (610, not 626).
    float wait_x, wait_y;    // where the direction's robbers wait after a shot
    // 12 updates are 0.2 s, for Top only; the other directions use 18, which are 0.3 s.
    int flash_updates;       // the flash time in updates
};

class DirectionTest : public ShootingTest, public ::testing::WithParamInterface<Direction_Case> {};

// A good hit at each direction, with a robber of every set standing there.
TEST_P(DirectionTest, AShotTurnsTheCopMakesRobbersWaitAndFlashes) {
    const Direction_Case& c = GetParam();
    Play_Area& a = quietGame({2048, 1536});
    // With a robber of each set in the zone, the test shows that one hit sends all three sprites
    // to the waiting place.
    for (auto set : {Play_Area::Single_Set, Play_Area::Pair_Set, Play_Area::Group_Set}) sendRobber(a, c.d, set);
    const std::size_t mark = trace.size();
    const long shot = eng->frameNumber() + 1;
    shootAt(a, c.d);

    EXPECT_EQ(records("log", mark).front(), c.pose);
    for (int p = 0; p < Play_Area::kDirections; ++p) EXPECT_EQ(a.Cop_Pose[p]->isVisible(), p == c.d) << p;
    EXPECT_EQ(a.Cop_Pose[c.d]->imageFile(), c.pose_image);
    for (engine::Sprite* robber : {a.Killer_1[c.d], a.Killer_2[c.d], a.Killer_3[c.d]}) {
        EXPECT_FALSE(robber->isVisible()) << robber->name();
        EXPECT_EQ(robber->position(), at(a, c.wait_x, c.wait_y)) << robber->name();
    }
    EXPECT_EQ(a.Positive_Count, 1);

    // Runs to the 18th update of the shot, 0.3 s, when the blood timer is due; by then both timers
    // have fired in every direction.
    frames(int(shot + 17 - eng->frameNumber()));
    // Remove_Bolets after the flash time, Remove_Blood after 0.3 s: the same frame when both are 0.3 s.
    EXPECT_EQ(frameOf("log", "Die_of_Cops(...)", mark), shot + c.flash_updates - 1);
    const auto lines = records("log", mark);
    // Both timers log the same text, so the count of two is what shows that each fired once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Die_of_Cops(...)"), 2);
    EXPECT_FALSE(a.Fire[c.d]->isVisible());
    EXPECT_FALSE(a.Blood[c.d]->isVisible());
}

// The pose string doubles as the test name, which works because it holds only letters and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Poses, DirectionTest,
    ::testing::Values(Direction_Case{Dir::Top, "call_Top_Cops", "Top.png", 551, 850, 12},
                      Direction_Case{Dir::Down, "call_Down_Cops", "Front.png", 543, -210, 18},
                      Direction_Case{Dir::Left, "call_Left_Cops", "Left.png", -310, 423, 18},
                      Direction_Case{Dir::Left_up, "call_Left_up_Cops", "Left_Up.png", -310, 590, 18},
                      Direction_Case{Dir::Left_down, "call_Left_down_Cops", "Left_Down.png", -310, 192, 18},
                      Direction_Case{Dir::Right, "call_Right_Cops", "Right.png", 1230, 445, 18},
                      Direction_Case{Dir::Right_up, "call_Right_up_Cops", "Right_Up.png", 1230, 610, 18},
                      Direction_Case{Dir::Right_down, "call_Right_down_Cops", "Right_down.png", 1230, 172, 18}),
    [](const auto& p) { return std::string(p.param.pose); });

TEST_F(ShootingTest, OneGoodHitTakesEveryRobberOfTheDirectionAndCountsOnce) {
    Play_Area& a = quietGame();
    sendRobber(a, Play_Area::Top);
    sendRobber(a, Play_Area::Top, Play_Area::Pair_Set);
    // Stops the test if either robber is missing, since a single robber would also give one hit
    // and 5 points.
    ASSERT_TRUE(a.Killer_1[Dir::Top]->isVisible() && a.Killer_2[Dir::Top]->isVisible());
    shootAt(a, Play_Area::Top);
    EXPECT_EQ(a.Positive_Count, 1);
    EXPECT_EQ(a.Score, 5);
    for (engine::Sprite* robber : {a.Killer_1[Dir::Top], a.Killer_2[Dir::Top]}) {
        EXPECT_FALSE(robber->isVisible());
        EXPECT_EQ(robber->position(), at(a, 551, 850)) << "not the set-up's start point (551, 870)";
    }
}

TEST_F(ShootingTest, ATouchInTwoZonesFiresAtBothInDirectionOrderAndOnlyTheLastFlagSurvives) {
    Play_Area& a = quietGame();
    sendRobber(a, Play_Area::Left);
    // Remembered so that the zone can be put back before the last shot, which must touch Left
    // alone.
    const Vec2 home = a.Killer_4[Dir::Right]->position();
    a.Killer_4[Dir::Right]->setPosition(a.Killer_4[Dir::Left]->position());  // the two zones now overlap
    const Vec2 zone = zoneCentre(a, Play_Area::Left);
    const std::size_t mark = trace.size();

    press(zone);
    frames(1);
    // Left has a robber and Right has none, so the same touch yields one good hit and one wrong
    // shot.
    EXPECT_EQ(a.Positive_Count, 1);
    EXPECT_EQ(a.Negative_Count, 1);
    EXPECT_TRUE(a.Cop_Pose[Dir::Right]->isVisible());
    EXPECT_EQ(a.Touch_Flag[Dir::Left], 0);
    EXPECT_EQ(a.Touch_Flag[Dir::Right], 1);
    // Two records for each shot: one stops the running effects, one plays the gunshot.
    EXPECT_EQ(records("audio", mark).size(), 4u) << "each shot has its own sound";
    // Left comes before Right in direction order. The count is logged after the wrong shot too,
    // still 1, but nothing is saved for it.
    const std::vector<std::string> shots = {"call_Left_Cops", "Positive_Count===1", "Is_Score===5",
                                            "Is_High_Score===5", "call_Right_Cops", "Positive_Count===1"};
    EXPECT_EQ(records("log", mark), shots);

    release(zone);
    frames(1);
    EXPECT_EQ(a.Killer_5[Dir::Right]->scale(), 0.6f);
    EXPECT_EQ(a.Killer_5[Dir::Left]->scale(), 0.0f) << "only the last direction hit is cleared";

    // With the zones apart again, the shot at Left hits one zone only. No robber is sent anew:
    // Left's marker is still at scale 0, and the shot counts as a good hit.
    a.Killer_4[Dir::Right]->setPosition(home);
    shootAt(a, Play_Area::Left);
    EXPECT_EQ(a.Positive_Count, 2) << "the robber the flag moved away from is still there to be hit";
}

TEST_F(ShootingTest, ACancelledTouchNeverEndsSoItsFlagAndTheHeldStrikeWaitForTheNextTouchToEnd) {
    Play_Area& a = quietGame();
    sendRobber(a, Play_Area::Left);
    const Vec2 zone = zoneCentre(a, Play_Area::Left);
    press(zone);
    frames(1);
    const std::size_t mark = trace.size();
    touch(InputEvent::Kind::Cancelled, zone.x, zone.y);
    // The opening countdown is 5 s, or 300 updates, so 400 would show a strike if the press had
    // not cancelled it or if the cancelled touch had armed one.
    frames(400);  // longer than the opening countdown
    EXPECT_EQ(records("log", mark), (std::vector<std::string>{"Die_of_Cops(...)", "Die_of_Cops(...)"}))
        << "the flash and the blood go; no touch-ended line, no strike, no death";
    EXPECT_EQ(a.Touch_Flag[Dir::Left], 1);
    EXPECT_EQ(a.Killer_5[Dir::Left]->scale(), 0.0f);
    EXPECT_FALSE(a.isScheduled(&Play_Area::Final_Call_Kild_Cops));
    EXPECT_EQ(a.Score_Board, nullptr);

    // The release acts on the flag left set by the earlier touch, not on the place tapped, so
    // Left's marker returns to 0.6 although the tap is far from that zone.
    tapAt({300, 45});  // on empty ground: its end clears what the cancelled touch left
    EXPECT_EQ(a.Touch_Flag[Dir::Left], 0);
    EXPECT_EQ(a.Killer_5[Dir::Left]->scale(), 0.6f);
    EXPECT_TRUE(a.isScheduled(&Play_Area::Final_Call_Kild_Cops));
}

TEST_F(ShootingTest, ASingleShotLeavesNoFlashBehind) {
    Play_Area& a = quietGame();
    const std::size_t mark = trace.size();
    const long shot = eng->frameNumber() + 1;
    shootAt(a, Play_Area::Top);
    // The shot itself took two updates, so this reaches the 11th, one short of the 12 of the flash
    // time.
    frames(9);
    EXPECT_EQ(frameOf("log", "Die_of_Cops(...)", mark), -1);
    frames(1);
    // The blink and Remove_Bolets end on the shot's 12th update (0.2 s), the blink first.
    EXPECT_EQ(frameOf("log", "Die_of_Cops(...)", mark), shot + 11);
    EXPECT_EQ(a.Fire[Dir::Top]->runningActions(), 0);
    EXPECT_FALSE(a.Fire[Dir::Top]->isVisible());
}

TEST_F(ShootingTest, ASecondShotWithinOneFlashTimeKeepsItsFlashUntilALaterShot) {
    Play_Area& a = quietGame();
    sendRobber(a, Play_Area::Left);
    sendRobber(a, Play_Area::Right);
    const std::size_t mark = trace.size();
    const long first = eng->frameNumber() + 1;
    shootAt(a, Play_Area::Left);
    frames(4);
    // The second shot falls on frame first + 6, while both timers of the first are still pending.
    shootAt(a, Play_Area::Right);  // 6 frames after the first
    ASSERT_TRUE(a.Blood[Dir::Right]->isVisible());

    frames(int(first + 17 - eng->frameNumber()));
    // The first shot's deadlines hold: both timers fire 0.3 s after it.
    EXPECT_EQ(frameOf("log", "Die_of_Cops(...)", mark), first + 17);
    EXPECT_FALSE(a.Blood[Dir::Right]->isVisible()) << "the second blood goes with the first one's timer";
    EXPECT_EQ(a.Fire[Dir::Right]->runningActions(), 1) << "the second flash is still blinking";

    // The second blink needs only 6 more updates, so it is long over; with no timer left from the
    // first shot, nothing hides the flash.
    frames(60);
    EXPECT_TRUE(a.Fire[Dir::Right]->isVisible()) << "the blink ended by showing the flash again";

    shootAt(a, Play_Area::Top);
    // Together with the two updates of shootAt this makes 12, the flash time of Top, so that
    // shot's Remove_Bolets has just run.
    frames(10);
    EXPECT_FALSE(a.Fire[Dir::Right]->isVisible()) << "a later shot's Remove_Bolets hides every flash";
    EXPECT_FALSE(a.Fire[Dir::Top]->isVisible());
}

}  // namespace
