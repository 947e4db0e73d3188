#include <new>

#include "scenes/play_area/play_area.h"

std::unique_ptr<engine::Scene> Play_Area::createScene() {
    auto scene = engine::Scene::create();
    // A failed set-up leaves an empty scene: the callers always get a scene to run.
    if (auto layer = create()) {
        // A screen of another shape shows the street going on around the field,
        // dimmed with it while the pause menu or the score board is up.
        scene->setBackdrop({"Play_Area_Bg_Wide.png", layer->Scale_Y, layer->Pause_Bg});
        scene->add(std::move(layer));
    }
    return scene;
}

std::unique_ptr<Play_Area> Play_Area::create() {
    std::unique_ptr<Play_Area> layer(new (std::nothrow) Play_Area());
    if (!layer) return nullptr;
    layer->setName("Play_Area");
    if (!layer->init()) return nullptr;
    return layer;
}

Play_Area::~Play_Area() = default;
