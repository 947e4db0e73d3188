// Pausing with a finger lifted on the pause area: the menu, the frozen field,
// resume, restart and home; when the pause step may run; and the sound switch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/game_globals.h"
#include "tests/helpers/shooting_fixture.h"

namespace {

using namespace shooting_test;
using play_area_test::at;

// Pauses games by ending a touch on the pause area, then resumes them or leaves for another scene,
// checking what stands still and what goes on. A pause stops timers and movements but not touches,
// so the menu's buttons work while the field is frozen. The pause menu is built when the game is
// paused, so its button pointers may be used only after that. Several tests count single frames,
// because a button, a second finger and a timer can meet in the same one.
class PauseTest : public ShootingFixture {
protected:
    /// The log, audio and engine records from trace line `from` on, in order.
    std::vector<std::string> story(std::size_t from) const {
        // Walks the trace once and tests each record against the three kinds, so lines of
        // different kinds keep their order relative to each other.
        std::vector<std::string> out;
        for (const auto& record : since(from))
            for (const char* kind : {"log\t", "audio\t", "engine\t"})
                if (record.rfind(kind, 0) == 0) out.push_back(record);
        return out;
    }
    // Relies on each scene having its layer as the first child.
    std::string runningLayerName() const { return eng->runningScene()->children().front()->name(); }
};

/// Where resume puts the zones and the markers back, by Direction.
constexpr Vec2 kZonePoints[Play_Area::kDirections] = {
    {545, 650}, {535, 125}, {136, 414}, {140, 650}, {140, 120}, {900, 425}, {880, 650}, {880, 135},
};

TEST_F(PauseTest, ATouchFromAZoneToThePauseAreaShootsThenPausesBehindTheMenu) {
    Play_Area& a = quietGame({2048, 1536});
    // Gives the shot a target, so that it counts in Positive_Count.
    sendRobber(a, Play_Area::Left);
    press(zoneCentre(a, Play_Area::Left));
    frames(1);
    moveTo(pauseArea(a));
    frames(1);
    // Taken after the press and the move, so the story below holds only what the release causes.
    const std::size_t mark = trace.size();
    release(pauseArea(a));
    frames(1);

    EXPECT_EQ(a.Positive_Count, 1);
    EXPECT_TRUE(eng->isPaused());
    EXPECT_TRUE(a.Pause_Bg->isVisible());
    // The touch zones are moved far off the screen, which keeps a touch on the menu from also
    // shooting.
    for (int d = 0; d < Play_Area::kDirections; ++d) {
        EXPECT_EQ(a.Killer_4[d]->position(), at(a, 10000, 10000)) << d;
        EXPECT_EQ(a.Killer_5[d]->position(), at(a, 10000, 10000)) << d;
    }
    EXPECT_EQ(a.Killer_5[Dir::Left]->scale(), 0.6f) << "the end of the touch goes on after the pause";
    EXPECT_EQ(a.Touch_Flag[Dir::Left], 0);
    // The engine is paused before the pause sound is played, and the strike is armed last. That
    // final line shows that the touch's end runs through to its finish although the engine is
    // already paused.
    const std::vector<std::string> expected = {
        "log\tToched Ended...:Point(POSX*1024,POSY*700)",
        "engine\tpause",
        "audio\teffects_stop_all",
        "audio\teffect_play\tgame_pouse.mp3",
        "log\tcall_kild_cops()",
    };
    EXPECT_EQ(story(mark), expected);
    // The timer has its full 2.5 s ahead of it, but it cannot count down until the game is
    // resumed.
    EXPECT_DOUBLE_EQ(intervalOf(a, &Play_Area::Final_Call_Kild_Cops), 2.5);

    ASSERT_NE(a.Pause_Menu, nullptr);
    EXPECT_EQ(a.Pause_Menu->name(), "Pause_Menu");
    EXPECT_EQ(a.Pause_Menu->zOrder(), 20);
    EXPECT_EQ(a.Pause_Menu->position(), at(a, 2, 5));
    struct Item {
        engine::MenuItem* item;
        const char* name;
        const char* image;
        // For example, Paused_Img stands at (512, 384) in the menu, and the menu's offset of (2,
        // 5) makes that (514, 389), or (1028, 778) on this screen.
        float x, y;  // on the design screen, with the menu's offset
    };
    const Item items[] = {{a.Paused_Img, "Paused_Img", "Paused.png", 514, 389},
                          {a.Resume_Btn, "Resume_Btn", "Btn_Resume.png", 502, 435},
                          {a.Restart_Btn, "Restart_Btn", "Btn_Restart.png", 502, 335},
                          {a.Home_Btn, "Home_Btn", "Btn_Home.png", 502, 235}};
    ASSERT_EQ(a.Pause_Menu->children().size(), std::size(items));
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const Item& e = items[i];
        SCOPED_TRACE(e.name);
        ASSERT_NE(e.item, nullptr);
        EXPECT_EQ(a.Pause_Menu->children()[i].get(), e.item) << "the menu holds its items in order";
        EXPECT_EQ(e.item->name(), e.name);
        EXPECT_EQ(e.item->imageFile(), e.image);
        EXPECT_EQ(worldCentre(*e.item), at(a, e.x, e.y));
        EXPECT_EQ(e.item->scaleX(), 2.0f);
    }
}

TEST_F(PauseTest, WhilePausedNothingMovesAndResumeGoesOnWhereItStopped) {
    // A normal game rather than a quiet one, so that waves and the strike are pending and would
    // fire if the pause did not hold them.
    Play_Area& a = play();
    a.Enter_Robber(Play_Area::Single_Set, Play_Area::Left);
    frames(3);
    pauseGame(a);
    const Vec2 frozen = a.Killer_1[Dir::Left]->position();
    // Makes sure there is movement left to freeze, and to finish after the resume.
    ASSERT_NE(frozen, at(a, 174, 423)) << "the robber is caught on its way in";
    const std::size_t mark = trace.size();
    // Ten seconds, twice as long as an untouched game lasts.
    frames(600);
    EXPECT_EQ(a.Killer_1[Dir::Left]->position(), frozen);
    EXPECT_TRUE(records("log", mark).empty()) << "no timer fires: no wave, no strike, no death";

    press(worldCentre(*a.Resume_Btn));
    frames(1);
    // Read before the release, so it is the number of the frame in which the release is handled
    // and the game resumes.
    const long resumed = eng->frameNumber() + 1;
    release(worldCentre(*a.Resume_Btn));
    frames(1);
    EXPECT_FALSE(eng->isPaused());
    EXPECT_FALSE(a.Pause_Bg->isVisible());
    EXPECT_NE(frameOf("log", "Resume_game", mark), -1);
    // The menu's items are not deleted on resume but moved far off the screen, where they cannot
    // be tapped.
    for (engine::MenuItem* item : {a.Paused_Img, a.Resume_Btn, a.Restart_Btn, a.Home_Btn})
        EXPECT_EQ(item->position(), at(a, 100000, 10000)) << item->name();
    for (int d = 0; d < Play_Area::kDirections; ++d) {
        EXPECT_EQ(a.Killer_4[d]->position(), at(a, kZonePoints[d].x, kZonePoints[d].y)) << d;
        EXPECT_EQ(a.Killer_5[d]->position(), at(a, kZonePoints[d].x, kZonePoints[d].y)) << d;
    }
    frames(6);
    EXPECT_EQ(a.Killer_1[Dir::Left]->position(), at(a, 174, 423)) << "the robber finishes its way in";

    // The pausing touch armed the strike; it comes a full 2.5 s after resume, and the death 0.3 s later.
    frames(200);
    // The strike takes 2.5 x 60 = 150 updates and the death 0.3 x 60 = 18 more. The resume frame
    // is itself the first update, hence the minus 1: a resume in frame 1000 gives 1167.
    EXPECT_EQ(frameOf("log", "Call_Kild_Cops(...)", mark), resumed + 150 + 18 - 1);
}

struct Leave_Case {
    const char* what;
    // A member pointer, so the row can name the button before any game exists; it is resolved on
    // the paused game.
    engine::MenuItem* Play_Area::*button;
    const char* line;
    const char* next;  // the next scene's layer
};

class LeaveTest : public PauseTest, public ::testing::WithParamInterface<Leave_Case> {};

TEST_P(LeaveTest, TheButtonLeavesForANewScene) {
    const Leave_Case& c = GetParam();
    Play_Area& a = quietGame();
    pauseGame(a);
    const std::size_t mark = trace.size();
    tapItem(*(a.*c.button));
    // The old layer is read now, before the next frame brings in the new scene.
    EXPECT_FALSE(a.Pause_Bg->isVisible());
    EXPECT_FALSE(eng->isPaused());
    EXPECT_NE(frameOf("log", c.line, mark), -1);
    const std::vector<std::string> sound = {"effects_stop_all", "effect_play\tother button.mp3"};
    const std::vector<std::string> audio = records("audio", mark);
    // Keeps begin() + 2 inside the list if the button made no sound.
    ASSERT_GE(audio.size(), sound.size());
    EXPECT_EQ(std::vector<std::string>(audio.begin(), audio.begin() + 2), sound) << "then the next scene's own";
    frames(1);
    EXPECT_EQ(records("scene", mark), std::vector<std::string>{c.next});
    EXPECT_EQ(runningLayerName(), c.next);
    EXPECT_NE(eng->runningScene()->children().front().get(), &a) << "a new layer every time";
}

INSTANTIATE_TEST_SUITE_P(PauseMenu, LeaveTest,
                         ::testing::Values(Leave_Case{"Restart", &Play_Area::Restart_Btn, "restartgame", "Play_Area"},
                                           Leave_Case{"Home", &Play_Area::Home_Btn, "clickedHomePopup", "MainScreen"}),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_F(PauseTest, ATouchEndingOnThePauseAreaWhilePausedOpensNoSecondMenu) {
    Play_Area& a = quietGame();
    pauseGame(a);
    const engine::Menu* first = a.Pause_Menu;
    const std::size_t mark = trace.size();
    // A second touch, ended where the first one paused the game, while the menu is already open.
    slideOntoThePauseArea(a);
    frames(1);
    release(pauseArea(a));
    frames(1);
    EXPECT_EQ(a.Pause_Menu, first);
    // Counts the menus in the layer as well, since an extra one could be there without Pause_Menu
    // pointing to it.
    EXPECT_EQ(menusIn(a), 1);
    EXPECT_TRUE(records("audio", mark).empty());

    // One resume must clear the whole screen; the items of a second menu would be left standing.
    tapItem(*a.Resume_Btn);
    for (const auto& item : first->children()) EXPECT_EQ(item->position(), at(a, 100000, 10000)) << item->name();
}

TEST_F(PauseTest, AfterTheGameEndedATouchOnThePausePointOpensNoMenu) {
    Play_Area& a = quietGame();
    endWithWrongShots(a);
    ASSERT_NE(a.Score_Board, nullptr);
    // The reason the touch below does nothing: the ending shrank the pause sprite to an empty box.
    ASSERT_EQ(a.Start_Img->boundingBox().size, (engine::Size{0, 0}));
    const std::size_t mark = trace.size();
    tapAt(pauseArea(a));
    EXPECT_EQ(a.Pause_Menu, nullptr);
    // A resume or a pause would move or set the zones; they must stay parked behind the board.
    for (engine::Sprite* zone : a.Killer_4) EXPECT_EQ(zone->position(), at(a, 10000, 10000));
    EXPECT_TRUE(records("audio", mark).empty());
}

struct Same_Frame_Case {
    const char* what;
    // Must fit the button: Try Again and Main Menu exist only once the board is built, Restart and
    // Home only once the game is paused.
    bool from_board;  // else from the pause menu
    engine::MenuItem* Play_Area::*button;
    const char* next;
};

class SameFrameTest : public PauseTest, public ::testing::WithParamInterface<Same_Frame_Case> {};

// A second finger lifted on the pause area in the frame a button leaves the game
// must not pause the engine again: the next scene would start frozen.
TEST_P(SameFrameTest, ASecondFingerOnThePauseAreaDoesNotFreezeTheNextScene) {
    const Same_Frame_Case& c = GetParam();
    Play_Area& a = quietGame();
    if (c.from_board) endWithWrongShots(a);
    else pauseGame(a);
    const Vec2 button = worldCentre(*(a.*c.button));
    press(button, 0);
    // Finger 1 is already down on the pause area before finger 0 lets go of the button.
    slideOntoThePauseArea(a, 1);
    frames(1);
    // Both releases are handled in the next frame, the button's first, so the pause area is tested
    // when the game is already being left.
    release(button, 0);
    release(pauseArea(a), 1);
    // One frame for the two releases and one for the new scene to take over.
    frames(2);
    EXPECT_EQ(runningLayerName(), c.next);
    EXPECT_FALSE(eng->isPaused());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, SameFrameTest,
    ::testing::Values(Same_Frame_Case{"TryAgain", true, &Play_Area::Try_Again_Btn, "Play_Area"},
                      Same_Frame_Case{"MainMenu", true, &Play_Area::Main_Menu_Btn, "MainScreen"},
                      Same_Frame_Case{"Restart", false, &Play_Area::Restart_Btn, "Play_Area"},
                      Same_Frame_Case{"Home", false, &Play_Area::Home_Btn, "MainScreen"}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(PauseTest, TheFifthOfASecondAfterTheThirdWrongShotIsStillInPlay) {
    Play_Area& a = quietGame();
    // The quiet game has no robber there, so each shot counts as wrong.
    shootAt(a, Play_Area::Right);
    shootAt(a, Play_Area::Right);
    press(zoneCentre(a, Play_Area::Right));  // the third: Game_Over has its first update in this frame
    frames(1);
    release(pauseArea(a));
    frames(1);
    ASSERT_TRUE(eng->isPaused());
    ASSERT_NE(a.Pause_Menu, nullptr);
    // A whole second, against the 0.2 s the timer needs, so it would have fired if the pause did
    // not hold it.
    frames(60);
    EXPECT_EQ(a.Score_Board, nullptr) << "Game_Over waits behind the pause";

    tapItem(*a.Resume_Btn);  // resumes in the second frame, its update the timer's second
    // The press was the timer's first update and the resume its second; nine more make 11, one
    // short of 0.2 x 60 = 12.
    frames(9);
    EXPECT_EQ(a.Score_Board, nullptr);
    frames(1);
    EXPECT_NE(a.Score_Board, nullptr) << "the game ends on the timer's 12th update";
}

TEST_F(PauseTest, WithTheSoundOffShotsPauseAndButtonsAreSilent) {
    Play_Area& a = quietGame();
    MUSIC = 0;
    sendRobber(a, Play_Area::Left);
    const std::size_t mark = trace.size();
    // This shot has a robber to hit and the next has none, so both outcomes of a shot are covered.
    shootAt(a, Play_Area::Left);
    shootAt(a, Play_Area::Right);
    pauseGame(a);
    tapItem(*a.Resume_Btn);
    // The first pause is used up by Resume, so a second one is needed to reach Restart.
    pauseGame(a);
    tapItem(*a.Restart_Btn);
    frames(1);
    EXPECT_EQ(runningLayerName(), "Play_Area");
    // Covers the new game's first frame too, as the mark was taken before the first shot.
    EXPECT_TRUE(records("audio", mark).empty()) << "nothing played, and nothing already playing stopped";
}

}  // namespace
