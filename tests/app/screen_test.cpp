// Which screen is up, as the built-in player, the keys, the monkey and the benchmark read it.

#include <gtest/gtest.h>

#include "app/screen.h"
#include "scenes/main_menu/main_screen.h"
#include "tests/helpers/shooting_fixture.h"

namespace {

using namespace shooting_test;
using Kind = app::Screen::Kind;

class ScreenUp : public ShootingFixture {
protected:
    /// Fails unless the screen is `kind` over the running layer, and the game is `game`.
    void expectScreen(Kind kind, const Play_Area* game) {
        const app::Screen up = app::screenUp(*eng);
        EXPECT_EQ(up.kind, kind);
        EXPECT_EQ(up.game, game);
        EXPECT_EQ(up.menu, nullptr);
        EXPECT_EQ(up.layer, eng->runningScene()->children().front().get());
    }
};

TEST_F(ScreenUp, AGameIsInPlayPausedOrOverAndAnEnginePauseAloneIsNoPauseMenu) {
    Play_Area& area = quietGame();
    expectScreen(Kind::Game, &area);

    // Paused with no pause menu ever made (the moment a game ends, before its board) is still the game.
    eng->pause();
    expectScreen(Kind::Game, &area);
    eng->resume();

    pauseGame(area);
    ASSERT_TRUE(eng->isPaused());
    expectScreen(Kind::Paused, &area);
    tapItem(*area.Resume_Btn);
    ASSERT_FALSE(eng->isPaused());
    expectScreen(Kind::Game, &area);

    endWithWrongShots(area);
    ASSERT_NE(area.Score_Menu, nullptr);
    expectScreen(Kind::Board, &area);
}

TEST_F(ScreenUp, TheMenuIsTheMenuAndAnEmptySceneIsNoScreen) {
    start();
    eng->createSurface("My Game");
    eng->runWithScene(MainScreen::createScene(*eng));
    const app::Screen menu = app::screenUp(*eng);
    EXPECT_EQ(menu.kind, Kind::Menu);
    ASSERT_NE(menu.menu, nullptr);
    EXPECT_EQ(menu.layer, static_cast<const engine::Node*>(menu.menu));
    EXPECT_EQ(menu.game, nullptr);

    eng->replaceScene(engine::Scene::create(*eng));
    frames();
    const app::Screen none = app::screenUp(*eng);
    EXPECT_EQ(none.kind, Kind::None);
    EXPECT_EQ(none.layer, nullptr);
    EXPECT_EQ(none.menu, nullptr);
    EXPECT_EQ(none.game, nullptr);
}

}  // namespace
