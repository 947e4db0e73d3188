// Leaving a game while one of its timers is still due: the pause menu's restart
// and home, opened in the 0.2 s between the third wrong shot and the end of the
// game. The next scene must start running, never frozen by the old game.
// (Found by the monkey: the old game's end fired in the frame between the
// button and the new scene, and paused the engine the new scene then ran on.)

#include <gtest/gtest.h>

#include "scenes/main_menu/main_screen.h"
#include "tests/helpers/shooting_fixture.h"

namespace {

using namespace shooting_test;

class LeavingTest : public ShootingFixture {};

TEST_F(LeavingTest, TheSceneAfterRestartOrHomeRunsEvenWhenTheOldGameWasAboutToEnd) {
    struct Row {
        const char* button;
        engine::MenuItem* Play_Area::*item;
    };
    for (const Row& row : {Row{"restart", &Play_Area::Restart_Btn}, Row{"home", &Play_Area::Home_Btn}}) {
        SCOPED_TRACE(row.button);
        Play_Area& game = quietGame();
        for (int i = 0; i < 2; ++i) shootAt(game, Play_Area::Right_down);
        // The third wrong shot's frame is the end's first update; in its twelfth the
        // game would end, but a tap on the pause area in that frame pauses it first.
        shootAt(game, Play_Area::Right_down);
        ASSERT_TRUE(game.isScheduled(&Play_Area::Game_Over));
        frames(9);
        tap(pauseArea(game).x, pauseArea(game).y);
        frames(1);
        ASSERT_TRUE(eng->isPaused());
        ASSERT_TRUE(game.isScheduled(&Play_Area::Game_Over)) << "the game ended before the pause";
        tapItem(*(game.*row.item));
        frames(1);

        EXPECT_FALSE(eng->isPaused()) << "the new scene starts frozen";
        if (auto* next = layer<Play_Area>()) {
            EXPECT_EQ(next->Score_Menu, nullptr) << "the old game's end reached the new one";
            frames(int(5.0 * 60) + 30);
            EXPECT_TRUE(next->Score_Menu != nullptr) << "the new game's strike never came";
        } else {
            ASSERT_NE(layer<MainScreen>(), nullptr);
        }
    }
}

}  // namespace
