/*
 * Classifies the running scene by its first child: that node's dynamic type decides between menu
 * and game, and a game's phase then picks playing, paused or board.
 */
#include "app/screen.h"

#include "platform/engine/engine.h"
#include "scenes/main_menu/main_screen.h"
#include "scenes/play_area/play_area.h"

namespace app {

Screen screenUp(const engine::Engine& engine) {
    Screen up;
    const engine::Scene* scene = engine.runningScene();
    // With no scene, or one without children, kind stays None and the three pointers null.
    if (!scene || scene->children().empty()) return up;
    up.layer = scene->children().front().get();
    if ((up.menu = dynamic_cast<const MainScreen*>(up.layer))) {
        up.kind = Screen::Kind::Menu;
    } else if ((up.game = dynamic_cast<const Play_Area*>(up.layer))) {
        switch (up.game->Game_Phase()) {
            case Play_Area::Phase::Playing: up.kind = Screen::Kind::Game; break;
            case Play_Area::Phase::Paused: up.kind = Screen::Kind::Paused; break;
            case Play_Area::Phase::Over: up.kind = Screen::Kind::Board; break;
        }
    }
    return up;
}

}  // namespace app
