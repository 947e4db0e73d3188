#pragma once
// The ring the overlays draw round a place on the field (the first game's hints, a
// watched game's touches): a band of one colour between two dark edges, smoothed.

#include <cstdint>
#include <vector>

namespace app {

struct RingLook {
    int side = 0;               // pixels across the square image
    float band = 0;             // the coloured band's width, pixels
    float edge = 0;             // each dark edge's width, pixels
    std::uint32_t bandColour{}; // RGBA
};

/// The ring's pixels, RGBA, `side` by `side`, ready for Renderer::makeImage.
std::vector<std::uint32_t> ringPixels(const RingLook& look);

constexpr std::uint32_t rgba(int r, int g, int b, int a) {
    return std::uint32_t(r) << 24 | std::uint32_t(g) << 16 | std::uint32_t(b) << 8 | std::uint32_t(a);
}

}  // namespace app
