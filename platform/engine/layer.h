#pragma once
// A full-screen node that a scene holds; the game's scenes are layer classes.
// A layer's position is its lower-left origin; its content size is the visible size.

#include "platform/engine/node.h"
#include "platform/engine/touch.h"

namespace engine {

class Layer : public Node {
public:
    explicit Layer(Engine& engine);
    const char* typeName() const override { return "Layer"; }
    bool positionIsOrigin() const override { return true; }

    /// The set-up hook that a two-phase create calls once. The base only sizes the layer.
    virtual bool init();
    /// Binds a one-by-one listener that swallows the touches it claims and calls
    /// the onTouch handlers below; it lives as long as the layer.
    void listenToTouches();

    virtual bool onTouchBegan(Touch&) { return false; }
    virtual void onTouchMoved(Touch&) {}
    virtual void onTouchEnded(Touch&) {}
    virtual void onTouchCancelled(Touch&) {}
};

}  // namespace engine
