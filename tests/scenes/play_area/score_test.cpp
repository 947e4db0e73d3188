// What shots earn: the wrong-shot markers and the end they lead to, the best
// score, and the milestone banners.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "scenes/game_globals.h"
#include "tests/helpers/shooting_fixture.h"

namespace {

using namespace shooting_test;
using play_area_test::at;

using ScoreTest = ShootingFixture;

// Each shootAt runs two updates, so the fourth shot still falls inside the 0.2 s delay (12 updates
// at 60 a second) that the third one starts. The end must be asked for once, a later shot may only
// raise the count, and the delay must still run from the third shot.
TEST_F(ScoreTest, TheThirdWrongShotEndsTheGameOnItsTwelfthUpdateAndAFourthAddsNothing) {
    Play_Area& a = quietGame();
    shootAt(a, Play_Area::Right);
    shootAt(a, Play_Area::Right);
    EXPECT_TRUE(a.Wrong_Img[0]->isVisible());
    EXPECT_TRUE(a.Wrong_Img[1]->isVisible());
    EXPECT_FALSE(a.Wrong_Img[2]->isVisible());

    // The trace only grows, so its size taken here lets the lookups below skip what the first two
    // shots recorded.
    const std::size_t mark = trace.size();
    // A press is handled on the next update, so the third shot belongs to the frame after the
    // current one.
    const long third = eng->frameNumber() + 1;
    shootAt(a, Play_Area::Right);
    EXPECT_TRUE(a.Wrong_Img[2]->isVisible());
    EXPECT_TRUE(a.isScheduled(&Play_Area::Game_Over));
    shootAt(a, Play_Area::Left);  // a fourth, within the 0.2 s
    EXPECT_EQ(a.Negative_Count, 4);
    EXPECT_EQ(a.Score_Board, nullptr);

    // The last two shots used four updates and reached third + 3, so eight more lead to third +
    // 11, the twelfth update when the shot's own is counted.
    frames(int(third + 11 - eng->frameNumber()));
    EXPECT_EQ(frameOf("log", "Game Over", mark), third);
    const auto lines = records("log", mark);
    // The line is logged when the end is asked for, not when it comes; a second one would mean
    // that the fourth shot had asked again.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Game Over"), 1);
    EXPECT_EQ(frameOf("engine", "pause", mark), third + 11) << "Game_Over comes 0.2 s after the third shot";
    ASSERT_NE(a.Score_Board, nullptr);
    EXPECT_TRUE(a.Pause_Bg->isVisible());
    EXPECT_TRUE(a.Board_Score_Label->isVisible());
    EXPECT_EQ(a.Board_Score_Label->string(), "00");
    EXPECT_EQ(a.Board_Kills_Label->string(), "00");

    // With the count past 3 no touch asks for Game_Over again.
    tapAt({300, 45});
    EXPECT_FALSE(a.isScheduled(&Play_Area::Game_Over));
}

struct Popup_Case {
    const char* what;
    bool robber;  // a robber stands in the zone: a good hit, else a wrong shot
    // A pointer to member lets one test body read either popup field, through a.*c.popup.
    engine::Sprite* Play_Area::*popup;
    const char* image;
};

class PopupTest : public ScoreTest, public ::testing::WithParamInterface<Popup_Case> {};

// On a screen twice the design size the rise is 50 + 2 screen units, not 50 x 2.
TEST_P(PopupTest, APopupRisesFiftyPlusScaleYFromTheTouchThenVanishesAndStays) {
    const Popup_Case& c = GetParam();
    Play_Area& a = quietGame({2048, 1536});
    const Vec2 touch = zoneCentre(a, Play_Area::Left);
    if (c.robber) sendRobber(a, Play_Area::Left);
    press(touch);
    frames(1);
    // The pointer is kept because the next shot of the same kind overwrites the field, while the
    // old sprite is still examined after that.
    engine::Sprite* first = a.*c.popup;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->imageFile(), c.image);
    EXPECT_EQ(first->parent(), &a);
    EXPECT_EQ(first->zOrder(), 10);
    EXPECT_EQ(first->opacity(), 255);
    release(touch);
    frames(29);  // the 30th update since the touch ends the rise
    EXPECT_EQ(first->position(), (Vec2{touch.x, touch.y + 52}));
    EXPECT_EQ(first->opacity(), 0);

    // The first hit took the robber away; without a new one the second shot would be a wrong shot
    // and would not replace Points_Popup.
    if (c.robber) sendRobber(a, Play_Area::Left);
    shootAt(a, Play_Area::Left);
    EXPECT_NE(a.*c.popup, first) << "each shot makes a new popup";
    EXPECT_EQ(first->parent(), &a) << "the finished one stays in the layer";
}

INSTANTIATE_TEST_SUITE_P(Shots, PopupTest,
                         ::testing::Values(Popup_Case{"GoodHit", true, &Play_Area::Points_Popup, "5_points.png"},
                                           Popup_Case{"WrongShot", false, &Play_Area::Wrong_Popup, "Worng_img.png"}),
                         [](const auto& p) { return std::string(p.param.what); });

// The best in memory and the stored best are set separately; stored_after is what both must hold
// after one good hit.
struct Best_Case {
    const char* what;
    int best_in_memory;
    int best_stored;
    int stored_after;  // the score of the game is 5
};

class BestScoreTest : public ScoreTest, public ::testing::WithParamInterface<Best_Case> {};

// The rule compares with the best in memory and writes or only re-reads the store;
// letting the two differ shows which one it did.
TEST_P(BestScoreTest, TheBoardShowsTheStoredBest) {
    const Best_Case& c = GetParam();
    Play_Area& a = quietGame();
    Is_High_Score = c.best_in_memory;
    eng->settings().setInt("Is_High_Score", c.best_stored);
    sendRobber(a, Play_Area::Left);
    shootAt(a, Play_Area::Left);
    // With 5 in memory and 3 stored, a score of 5 leaves 5 in the store, so an equal score does
    // write. With 10 in memory and 3 stored, the store keeps 3 and memory drops from 10 to 3, so
    // the value was read back.
    EXPECT_EQ(eng->settings().getInt("Is_High_Score"), c.stored_after);
    EXPECT_EQ(Is_High_Score, c.stored_after);

    endWithWrongShots(a);
    ASSERT_NE(a.Score_Board, nullptr);
    char best[8];
    // The labels pad to two digits, so a best of 3 is expected as "03".
    std::snprintf(best, sizeof best, "%02d", c.stored_after);
    EXPECT_EQ(a.Board_Best_Label->string(), best);
    EXPECT_EQ(a.Board_Score_Label->string(), "05");
    EXPECT_EQ(a.Board_Kills_Label->string(), "01");
}

// gtest takes only letters, digits and underscores in a test name, so the first five characters
// are used: above, equal, below.
INSTANTIATE_TEST_SUITE_P(Scores, BestScoreTest,
                         ::testing::Values(Best_Case{"above the best: stored", 0, 0, 5},
                                           Best_Case{"equal to the best: written again", 5, 3, 5},
                                           Best_Case{"below the best: only re-read", 10, 3, 3}),
                         [](const auto& p) { return std::string(p.param.what).substr(0, 5); });

TEST_F(ScoreTest, TheTenthGoodHitFliesTheFirstBannerAcrossTheScreenInOneAndAHalfSeconds) {
    Play_Area& a = quietGame({2048, 1536});
    // One short of the milestone, so that a single good hit makes 10.
    a.Positive_Count = 9;
    sendRobber(a, Play_Area::Left);
    const std::size_t mark = trace.size();
    shootAt(a, Play_Area::Left);
    EXPECT_NE(frameOf("log", "Kild 10 Rober", mark), -1);

    frames(40);
    const std::size_t again = trace.size();
    tapAt({300, 45});  // still 10 good hits: the banner is asked to fly again, on its way
    EXPECT_NE(frameOf("log", "Kild 10 Rober", again), -1);
    // The shot and the tap take two updates each: 2 + 40 + 2 + 45 = 89. The flight lasts 90, so
    // one more update must end it; a flight restarted by the tap would still be under way.
    frames(45);  // the 89th update since the shot
    EXPECT_EQ(a.Milestone_Img[0]->runningActions(), 1);
    EXPECT_LT(a.Milestone_Img[0]->position().y, at(a, 530, 900).y);
    frames(1);
    EXPECT_EQ(a.Milestone_Img[0]->runningActions(), 0);
    EXPECT_EQ(a.Milestone_Img[0]->position(), at(a, 530, 900));
    EXPECT_EQ(a.Milestone_Img[1]->position(), at(a, 530, -100));
}

TEST_F(ScoreTest, AJumpOverAMilestoneInOneTouchNeverShowsItsBanner) {
    Play_Area& a = quietGame();
    a.Positive_Count = 9;
    sendRobber(a, Play_Area::Left);
    sendRobber(a, Play_Area::Right);
    a.Killer_4[Dir::Right]->setPosition(a.Killer_4[Dir::Left]->position());  // one touch, two good hits
    const std::size_t mark = trace.size();
    shootAt(a, Play_Area::Left);
    // A hundred updates outlast a 90-update flight, so a banner that had been sent off would no
    // longer be at its waiting place.
    frames(100);
    EXPECT_EQ(a.Positive_Count, 11);
    // rfind with position 0 matches only at the start of the line, which makes it a prefix test.
    for (const auto& line : records("log", mark)) EXPECT_EQ(line.rfind("Kild", 0), std::string::npos) << line;
    EXPECT_EQ(a.Milestone_Img[0]->position(), at(a, 530, -100));
}

TEST_F(ScoreTest, EachMilestoneFliesItsOwnBannerAtItsExactCount) {
    // 10, then every 25 up to 500: banner i belongs to the i-th count.
    const int counts[] = {10,  25,  50,  75,  100, 125, 150, 175, 200, 225, 250,
                          275, 300, 325, 350, 375, 400, 425, 450, 475, 500};
    // Ties the table to the banner array, so the loop below can neither skip a banner nor read
    // past the counts.
    static_assert(std::size(counts) == Play_Area::kMilestones);
    Play_Area& a = quietGame();
    const engine::Vec2 waiting = at(a, 530, -100);
    for (int i = 0; i < Play_Area::kMilestones; ++i) {
        SCOPED_TRACE("the banner of " + std::to_string(counts[i]));
        // Setting the count one below the milestone makes the next good hit land on it exactly, as
        // 24 becomes 25.
        a.Positive_Count = counts[i] - 1;
        sendRobber(a, Play_Area::Left);
        EXPECT_EQ(a.Milestone_Img[i]->runningActions(), 0);
        const std::size_t mark = trace.size();
        shootAt(a, Play_Area::Left);
        ASSERT_EQ(a.Positive_Count, counts[i]);

        std::vector<std::string> milestones;
        for (const auto& line : records("log", mark))
            if (line.rfind("Kild", 0) == 0) milestones.push_back(line);
        EXPECT_EQ(milestones, std::vector<std::string>{"Kild " + std::to_string(counts[i]) + " Rober"});
        EXPECT_EQ(a.Milestone_Img[i]->runningActions(), 1);
        // Only the later banners must be at rest; the earlier ones were sent off in previous turns
        // and may be in flight or at their end point.
        for (int later = i + 1; later < Play_Area::kMilestones; ++later) {
            EXPECT_EQ(a.Milestone_Img[later]->runningActions(), 0) << later;
            EXPECT_EQ(a.Milestone_Img[later]->position(), waiting) << later;
        }
    }
    // A shot that missed its robber would have counted here, and three of them would have led to
    // the end of the game, which pauses the engine.
    EXPECT_EQ(a.Negative_Count, 0);
    EXPECT_FALSE(eng->isPaused());
}

}  // namespace
