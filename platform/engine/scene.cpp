#include "platform/engine/scene.h"

#include "platform/engine/engine.h"

namespace engine {

Scene::Scene() {
    // A scene covers the visible size of the moment it is made and keeps it.
    const Engine* eng = Engine::current();
    setContentSize(eng ? eng->visibleSize() : Size{1024, 768});
}

std::string Scene::traceName() const {
    if (!name().empty()) return name();
    if (!children().empty() && !children().front()->name().empty()) return children().front()->name();
    return typeName();
}

}  // namespace engine
