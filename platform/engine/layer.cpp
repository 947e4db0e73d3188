#include "platform/engine/layer.h"

#include "platform/engine/engine.h"

namespace engine {

namespace {
Size currentVisibleSize() {
    const Engine* eng = Engine::current();
    return eng ? eng->visibleSize() : Size{1024, 768};
}
}  // namespace

Layer::Layer() { setContentSize(currentVisibleSize()); }

bool Layer::init() {
    setContentSize(currentVisibleSize());
    return true;
}

void Layer::listenToTouches() {
    Engine* eng = Engine::current();
    if (!eng) return;
    auto listener = std::make_unique<TouchListener>();
    listener->swallowTouches = true;
    listener->onBegan = [this](Touch& t) { return onTouchBegan(t); };
    listener->onMoved = [this](Touch& t) { onTouchMoved(t); };
    listener->onEnded = [this](Touch& t) { onTouchEnded(t); };
    listener->onCancelled = [this](Touch& t) { onTouchCancelled(t); };
    eng->touches().addListener(*this, std::move(listener));
}

}  // namespace engine
