#pragma once
// Small PNG fixtures written at test time, and a saved frame read
// back pixel by pixel.

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/engine/renderer.h"
#include "platform/engine/sdl/sdl_png.h"
#include "tests/helpers/temp_folder.h"

namespace sdl_test {

/// The design frame the platform tests make their surfaces for (the game's own shape).
inline constexpr engine::Size kDesignFrame{1024, 768};

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

/// True when every channel is within `tolerance` of the expected colour.
inline bool near(Rgb actual, Rgb expected, int tolerance = 2) {
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance;
}

/// Writes a PNG of width x height whose pixel (x, y), counted from the top, is colour(x, y) with alpha.
template <class ColourAt>
void writePng(const std::string& path, int width, int height, ColourAt colour) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const SDL_Color c = colour(x, y);
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            row[x] = SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a);
        }
    std::string png, why;
    engine::sdl::writePng(s, png, why);
    SDL_FreeSurface(s);
    testing_support::writeFile(path, png);
}

/// A PNG read back; pixel coordinates from the upper-left corner.
class SavedFrame {
public:
    explicit SavedFrame(const std::string& path) {
        std::string why;
        surface_ = engine::sdl::readPng(testing_support::readFile(path), SDL_PIXELFORMAT_ARGB8888, why);
    }
    ~SavedFrame() { SDL_FreeSurface(surface_); }
    SavedFrame(const SavedFrame&) = delete;
    SavedFrame& operator=(const SavedFrame&) = delete;

    bool ok() const { return surface_ != nullptr; }
    int width() const { return surface_ ? surface_->w : 0; }
    int height() const { return surface_ ? surface_->h : 0; }
    Rgb at(int x, int y) const {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch);
        Uint8 r, g, b;
        SDL_GetRGB(row[x], surface_->format, &r, &g, &b);
        return {r, g, b};
    }
    /// True when both frames have the same size and the same pixels.
    bool samePixels(const SavedFrame& other) const {
        if (width() != other.width() || height() != other.height()) return false;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (at(x, y) != other.at(x, y)) return false;
        return true;
    }

private:
    SDL_Surface* surface_ = nullptr;
};

/// A quad with the given corner and size, opacity and tint.
inline engine::Quad quad(float x, float y, float width, float height, std::uint8_t opacity = 255,
                         engine::Color3 color = {}) {
    return {x, y, width, height, opacity, color};
}

/// The fixtures a scene test draws: a 64x48 blue background and an 8x4 sprite with
/// four coloured quarters (upper left red, upper right green, lower left white,
/// lower right black).
inline void writeSceneFixtures(const testing_support::TempFolder& folder) {
    writePng(folder / "background.png", 64, 48, [](int, int) { return SDL_Color{0, 0, 200, 255}; });
    writePng(folder / "quarters.png", 8, 4, [](int x, int y) {
        if (y < 2) return x < 4 ? SDL_Color{255, 0, 0, 255} : SDL_Color{0, 255, 0, 255};
        return x < 4 ? SDL_Color{255, 255, 255, 255} : SDL_Color{0, 0, 0, 255};
    });
}

/// The scene every drawing path must draw alike: the background, the sprite
/// upright, mirrored, at half opacity and tinted.
inline void drawScene(engine::Renderer& r) {
    const engine::Texture background = r.loadImage("background.png");
    const engine::Texture quarters = r.loadImage("quarters.png");
    r.beginFrame();
    r.draw(background, quad(0, 0, 64, 48));
    r.draw(quarters, quad(10, 5, 8, 4));
    r.draw(quarters, quad(38, 5, -8, 4));
    r.draw(quarters, quad(10, 30, 8, 4, 128));
    r.draw(quarters, quad(30, 30, 8, 4, 255, {0, 255, 255}));
    r.endFrame();
}

}  // namespace sdl_test
