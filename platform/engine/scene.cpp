/*
 * Sizes a new scene and picks its trace name.
 */
#include "platform/engine/scene.h"

#include "platform/engine/engine.h"

namespace engine {

Scene::Scene(Engine& engine) : Node(engine) { setContentSize(engine.visibleSize()); }

std::string Scene::traceName() const {
    if (!name().empty()) return name();
    // Only the first child counts: when it is unnamed, later children's names are ignored.
    if (!children().empty() && !children().front()->name().empty()) return children().front()->name();
    return typeName();
}

}  // namespace engine
