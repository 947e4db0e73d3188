#include "scenes/play_area/play_area.h"
#include "scenes/two_phase.h"

std::unique_ptr<engine::Scene> Play_Area::createScene(engine::Engine& engine) {
    // A screen of another shape shows the street going on around the field,
    // dimmed with it while the pause menu or the score board is up.
    return scenes::sceneWith(engine, create(engine), [](const Play_Area& layer) {
        return engine::Backdrop{"Play_Area_Bg_Wide.png", layer.Scale_Y, layer.Pause_Bg};
    });
}

std::unique_ptr<Play_Area> Play_Area::create(engine::Engine& engine) {
    return scenes::setUp(std::unique_ptr<Play_Area>(new Play_Area(engine)), "Play_Area");
}

Play_Area::~Play_Area() = default;
