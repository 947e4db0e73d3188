#pragma once
// The two-phase creation both scenes share: a layer object is made zeroed, named
// and then set up by its init(); its scene holds it as the only child, over the
// backdrop the layer asks for.

#include <memory>
#include <utility>

#include "platform/engine/scene.h"

namespace scenes {

/// `layer` named `name` once its init() has run; empty when the set-up failed.
template <class L>
std::unique_ptr<L> setUp(std::unique_ptr<L> layer, const char* name) {
    layer->setName(name);
    if (!layer->init()) return nullptr;
    return layer;
}

/// A new scene holding `layer` over the backdrop `backdropOf(layer)` gives. A failed
/// set-up (no layer) leaves the scene empty: the callers always get a scene to run.
template <class L, class BackdropOf>
std::unique_ptr<engine::Scene> sceneWith(engine::Engine& engine, std::unique_ptr<L> layer, BackdropOf backdropOf) {
    auto scene = engine::Scene::create(engine);
    if (layer) {
        scene->setBackdrop(backdropOf(std::as_const(*layer)));
        scene->add(std::move(layer));
    }
    return scene;
}

}  // namespace scenes
