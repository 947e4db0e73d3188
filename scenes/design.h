#pragma once
// Design coordinates: the scenes are laid out on a 1024 x 768 design screen,
// origin at the lower left, y up, positions of node centres. A design position
// (x, y) is placed at (x * scaleX, y * scaleY) and a design scale f becomes
// the X scale f * scaleX and the Y scale f * scaleY.

#include "platform/engine/geometry.h"
#include "platform/engine/node.h"

namespace design {

inline constexpr float kWidth = 1024.0f;
inline constexpr float kHeight = 768.0f;
/// The design screen as the engine is configured with it (EngineConfig::designFrame).
inline constexpr engine::Size kFrame{kWidth, kHeight};

struct Scaler {
    float scaleX = 1.0f;
    float scaleY = 1.0f;

    /// The design point (x, y) in layer units.
    engine::Vec2 at(float x, float y) const { return {x * scaleX, y * scaleY}; }
    engine::Vec2 at(engine::Vec2 p) const { return at(p.x, p.y); }
    /// Gives a node the design scale f.
    void scale(engine::Node& node, float f) const { node.setScale(f * scaleX, f * scaleY); }
    /// Places a node at a design point.
    void place(engine::Node& node, float x, float y) const { node.setPosition(at(x, y)); }
};

}  // namespace design
