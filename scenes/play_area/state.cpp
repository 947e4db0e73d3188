#include <new>

#include "scenes/play_area/play_area.h"

std::unique_ptr<engine::Scene> Play_Area::createScene() {
    auto scene = engine::Scene::create();
    // A failed set-up leaves an empty scene: the callers always get a scene to run.
    if (auto layer = create()) scene->add(std::move(layer));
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
