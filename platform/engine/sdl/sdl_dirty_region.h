#pragma once
// Which pixels of the output a frame changes, from its draw list and the last one's.
// A pixel's colour follows from the draws that cover it, in their order: where the
// same looks cover it in the same order as last frame, it is as it was and is neither
// drawn again nor shown again. Everything else is the repaint: the old and the new
// place of every draw that came, went, changed its look or moved in the order,
// clipped to the output, merged into a few rectangles, and the whole output once they
// cover most of it.

#include <SDL.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/geometry.h"

namespace engine::sdl {

/// All that decides the pixels one draw leaves over what lies under it.
struct DrawnLook {
    std::uint64_t picture = 0;  // the texture's serial; 0: a fill of the whole output
    bool fromCopy = false;      // drawn from a copy stretched ahead of time, not stretched now
    SDL_Rect place{};           // the destination, whole pixels
    SDL_Rect source{};          // the part of the texture; empty: all of it
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    std::uint8_t opacity = 255;
    Color3 color;
    friend bool operator==(const DrawnLook& a, const DrawnLook& b) {
        return a.picture == b.picture && a.fromCopy == b.fromCopy && SDL_RectEquals(&a.place, &b.place) &&
               SDL_RectEquals(&a.source, &b.source) && a.flip == b.flip && a.opacity == b.opacity &&
               a.color == b.color;
    }
};

/// One draw of a frame's list, in drawing order.
struct DrawnItem {
    DrawnLook look;
    SDL_Rect bounds{};  // the pixels it may change: its place within where it is let draw
    /// Stretched as it is drawn: clipped, it would leave other pixels than drawn whole
    /// (the stretch steps from the clip's edge), so it is drawn whole or not at all.
    bool wholeOnly = false;
};

struct Repaint {
    bool whole = false;           // everything: draw and show the whole output
    std::vector<SDL_Rect> parts;  // else these, apart from one another (none: nothing changed)
};

/// The whole output from `parts` covering this share of it on.
inline constexpr float kWholeRepaintShare = 0.5f;

/// Works out repaints, keeping its buffers from one frame to the next.
class RepaintPlanner {
public:
    /// What must be drawn again on an output of `width` x `height` for `now` to show
    /// where `before` was shown (valid until the next call).
    const Repaint& plan(std::span<const DrawnItem> before, std::span<const DrawnItem> now, int width, int height);

private:
    /// Lists longer than this together are repainted whole rather than compared.
    static constexpr std::size_t kMostCompared = 1 << 20;
    Repaint repaint_;
    std::vector<std::uint16_t> common_;  // the longest common runs of the two lists' suffixes
    std::vector<bool> kept_;             // per draw of `now`: the same look, in the same order, as before
};

/// The whole pixels a float rectangle touches.
SDL_Rect enclosingPixels(const SDL_FRect& rect);

}  // namespace engine::sdl
