#pragma once
// Plain value types for positions, sizes and colours. Units: engine points
// (origin at the lower left, y up), unless a field says otherwise.

#include <algorithm>
#include <cstdint>

namespace engine {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Size {
    float width = 0.0f;
    float height = 0.0f;
    friend bool operator==(const Size&, const Size&) = default;
};

/// An axis-aligned rectangle: origin is its lower-left corner.
struct Rect {
    Vec2 origin;
    Size size;

    float minX() const { return origin.x; }
    float minY() const { return origin.y; }
    float maxX() const { return origin.x + size.width; }
    float maxY() const { return origin.y + size.height; }

    /// True when p lies inside or on an edge. A rectangle of size 0 contains only its origin.
    bool containsPoint(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    bool intersects(const Rect& o) const {
        return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Color3 {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    friend bool operator==(const Color3&, const Color3&) = default;
};

/// How the visible area meets a screen of another shape: keeping the art's
/// proportions in a field centred between margins, or stretched over the whole screen.
enum class Fit { Keep, Stretch };

}  // namespace engine
