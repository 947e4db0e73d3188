/*
 * Each step builds its next scene in full before the engine takes ownership of it, so during a
 * replacement the old and new scenes exist together. A game whose set-up failed still arrives, as
 * an empty scene.
 */
#include "scenes/scene_flow.h"

#include "platform/engine/engine.h"
#include "scenes/main_menu/main_screen.h"
#include "scenes/play_area/play_area.h"

namespace scenes {

void startWithMenu(engine::Engine& engine) { engine.runWithScene(MainScreen::createScene(engine)); }

void startWithGame(engine::Engine& engine) { engine.runWithScene(Play_Area::createScene(engine)); }

void goToGame(engine::Engine& engine, double fadeSeconds) {
    engine.replaceScene(Play_Area::createScene(engine), fadeSeconds);
}

void goToMenu(engine::Engine& engine) { engine.replaceScene(MainScreen::createScene(engine)); }

void prepareMenu(engine::Engine& engine) { MainScreen::prepareImages(engine); }

}  // namespace scenes
