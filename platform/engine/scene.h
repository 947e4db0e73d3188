#pragma once
// The root of a scene graph. The engine runs one scene at a time.

#include <memory>

#include "platform/engine/node.h"

namespace engine {

class Scene : public Node {
public:
    Scene();
    static std::unique_ptr<Scene> create() { return std::make_unique<Scene>(); }
    const char* typeName() const override { return "Scene"; }
    bool positionIsOrigin() const override { return true; }
};

}  // namespace engine
