/*
 * Shades each pixel by its distance inward from the outer circle, which alone decides its opacity
 * and whether it takes the band's colour or the dark one.
 */
#include "app/ring_image.h"

#include <algorithm>
#include <cmath>

namespace app {

std::vector<std::uint32_t> ringPixels(const RingLook& look) {
    const int side = look.side;
    std::vector<std::uint32_t> pixels(std::size_t(side) * std::size_t(side));
    const float centre = float(side) / 2.0f, outer = centre - 1.0f;
    const float width = look.band + 2 * look.edge;
    const std::uint32_t colour = look.bandColour & 0xffffff00u;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float fromOuter = outer - std::hypot(float(x) + 0.5f - centre, float(y) + 0.5f - centre);
            // With band 4 and edge 2, width is 8: fromOuter 0 or 8 gives 0.5, and -0.5 or 8.5
            // gives 0, so both rims fade over one pixel.
            const float alpha = std::clamp(std::min(fromOuter, width - fromOuter) + 0.5f, 0.0f, 1.0f);
            const bool inBand = fromOuter > look.edge && fromOuter < look.edge + look.band;
            const auto a = std::uint32_t(int(alpha * 255));
            pixels[std::size_t(y) * std::size_t(side) + std::size_t(x)] =
                (inBand ? colour : rgba(27, 22, 48, 0)) | a;
        }
    return pixels;
}

}  // namespace app
