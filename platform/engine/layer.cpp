/*
 * Sizes a node to the engine's visible area and forwards touches on it to its virtual handlers.
 */
#include "platform/engine/layer.h"

#include "platform/engine/engine.h"

namespace engine {

Layer::Layer(Engine& engine) : Node(engine) { setContentSize(engine.visibleSize()); }

bool Layer::init() {
    setContentSize(engine().visibleSize());
    return true;
}

void Layer::listenToTouches() {
    // The handlers capture this, so the listener must not outlive the layer; Node's destructor
    // removes it.
    auto listener = std::make_unique<TouchListener>();
    listener->swallowTouches = true;
    listener->onBegan = [this](Touch& t) { return onTouchBegan(t); };
    listener->onMoved = [this](Touch& t) { onTouchMoved(t); };
    listener->onEnded = [this](Touch& t) { onTouchEnded(t); };
    listener->onCancelled = [this](Touch& t) { onTouchCancelled(t); };
    engine().touches().addListener(*this, std::move(listener));
}

}  // namespace engine
