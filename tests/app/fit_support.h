#pragma once
// What the presentation tests share: the program run headless, a screenshot read
// back pixel by pixel, and where the 4:3 field stands on a screen.

#include <SDL.h>
#include <SDL_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace fit_testing {

/// Runs the program with `args` from `dir` and gives its exit status.
inline int runProgram(const app_testing::TempFolder& dir, const std::string& args, const std::string& prefix = "") {
    const std::string command = "cd '" + dir.path().string() + "' && " + prefix + "'" VANTRELL_PROGRAM "' " + args +
                                " >/dev/null 2>'" + (dir / "stderr.txt") + "'";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// A PNG read back; pixel coordinates from the upper-left corner.
class Shot {
public:
    explicit Shot(const std::string& path) {
        if (SDL_Surface* loaded = IMG_Load(path.c_str())) {
            surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(loaded);
        }
    }
    ~Shot() { SDL_FreeSurface(surface_); }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;

    bool ok() const { return surface_ != nullptr; }
    int width() const { return surface_ ? surface_->w : 0; }
    int height() const { return surface_ ? surface_->h : 0; }
    Rgb at(int x, int y) const {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch);
        Uint8 r, g, b;
        SDL_GetRGB(row[x], surface_->format, &r, &g, &b);
        return {r, g, b};
    }
    bool samePixels(const Shot& other) const {
        if (width() != other.width() || height() != other.height()) return false;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (!(at(x, y) == other.at(x, y))) return false;
        return true;
    }

private:
    SDL_Surface* surface_ = nullptr;
};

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
