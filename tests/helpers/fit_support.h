#pragma once
// What the presentation tests share: the program run headless (run_program.h), a
// screenshot read back pixel by pixel, and where the 4:3 field stands on a screen.

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/helpers/run_program.h"
#include "tests/helpers/frame_probe.h"

namespace fit_testing {

using Rgb = sdl_test::Rgb;
using Shot = sdl_test::SavedFrame;

/// The relative luminance of an sRGB colour (0 black .. 1 white).
inline double luminance(Rgb c) {
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

/// The contrast ratio of two relative luminances (1 .. 21).
inline double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

/// Where the 1024 x 768 design field stands on a screen of w x h pixels when the art
/// keeps its proportions: its scale and its upper-left corner.
struct Field {
    double scale = 1, left = 0, top = 0;
    Field(int w, int h) : scale(std::min(w / 1024.0, h / 768.0)) {
        left = std::floor((w - 1024.0 * scale) / 2 + 0.5);
        top = std::floor((h - 768.0 * scale) / 2 + 0.5);
    }
    /// The screen pixel of a design point (lower-left origin, y up).
    double x(double designX) const { return left + designX * scale; }
    double y(double designY) const { return top + (768.0 - designY) * scale; }
};

}  // namespace fit_testing
