#include "scenes/play_area/play_area.h"

#include "platform/engine/engine.h"
#include "scenes/two_phase.h"

std::unique_ptr<engine::Scene> Play_Area::createScene(engine::Engine& engine) {
    // A screen of another shape shows the street going on around the field,
    // dimmed with it while the pause menu or the score board is up.
    return scenes::sceneWith(engine, create(engine), [](const Play_Area& layer) {
        return engine::Backdrop{kWideBackground, layer.Scale_Y, layer.Pause_Bg};
    });
}

std::unique_ptr<Play_Area> Play_Area::create(engine::Engine& engine) {
    return scenes::setUp(std::unique_ptr<Play_Area>(new Play_Area(engine)), "Play_Area");
}

Play_Area::~Play_Area() = default;

Play_Area::Phase Play_Area::Game_Phase() const {
    // The board's panel and menu are made in one go; the pause menu stays made, parked,
    // after a resume, so only with the engine paused behind it is the game paused.
    if (Score_Board) return Phase::Over;
    if (engine().isPaused() && Pause_Menu) return Phase::Paused;
    return Phase::Playing;
}

bool Play_Area::Robber_Stands(Direction d) const { return Killer_5[d]->scale() == 0.0f; }
