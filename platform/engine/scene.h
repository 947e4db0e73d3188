#pragma once
// The root of a scene graph. The engine runs one scene at a time.

#include <memory>
#include <string>

#include "platform/engine/node.h"

namespace engine {

class Sprite;

/// The scenery a screen of another shape shows around the scene (its margins): an
/// image drawn centred on the scene at a scale, a little darker than the scene.
/// While the veil (a picture over the whole scene, such as a dimming one) is shown,
/// it lies over the margins too, so they never outshine the dimmed scene.
struct Backdrop {
    std::string image;            // empty: the margins stay black
    float scale = 1.0f;           // image pixels to scene points
    const Sprite* veil = nullptr;  // a sprite of the scene's own tree, or none
};

class Scene : public Node {
public:
    /// A scene covers the visible size its engine has when it is made, and keeps it.
    explicit Scene(Engine& engine);
    static std::unique_ptr<Scene> create(Engine& engine) { return std::make_unique<Scene>(engine); }
    const char* typeName() const override { return "Scene"; }
    bool positionIsOrigin() const override { return true; }

    /// Names the scenery of the margins (see Backdrop).
    void setBackdrop(Backdrop backdrop) { backdrop_ = std::move(backdrop); }
    const Backdrop& backdrop() const { return backdrop_; }

    /// What the trace calls the scene when it starts running: its own name, or when it
    /// has none the name of its first child (a scene made to hold one layer is known by
    /// the layer's), else "Scene".
    std::string traceName() const;

private:
    Backdrop backdrop_;
};

}  // namespace engine
