#pragma once
// The one place where engine points (lower-left origin, y up, in view units)
// become renderer pixels (upper-left origin, y down), stretched to the output.

#include <SDL.h>

#include <cmath>
#include <utility>

#include "platform/engine/geometry.h"
#include "platform/engine/renderer.h"

namespace engine::sdl {

/// A quad in renderer pixels, with the flips its negative sizes asked for.
struct PixelQuad {
    SDL_FRect rect{};
    SDL_RendererFlip flip = SDL_FLIP_NONE;
};

/// The visible size of a window without a size given: its shape at 768 units high.
inline Size shapeAt768(int windowWidth, int windowHeight) {
    constexpr float kHeight = 768.0f;
    if (windowWidth <= 0 || windowHeight <= 0) return {1024.0f, kHeight};
    return {std::round(kHeight * float(windowWidth) / float(windowHeight)), kHeight};
}

class ViewTransform {
public:
    /// Maps a view of `view` points onto an output of `pixelWidth` x `pixelHeight` pixels.
    void set(Size view, int pixelWidth, int pixelHeight) {
        viewHeight_ = view.height;
        scaleX_ = view.width > 0 ? float(pixelWidth) / view.width : 1.0f;
        scaleY_ = view.height > 0 ? float(pixelHeight) / view.height : 1.0f;
        pixelWidth_ = float(pixelWidth);
        pixelHeight_ = float(pixelHeight);
    }

    /// The image's lower-left corner goes to (x, y) and its upper-right to
    /// (x + width, y + height); a negative size mirrors the image on that axis.
    PixelQuad toPixels(const Quad& q) const {
        PixelQuad out;
        float left = q.x, right = q.x + q.width;
        float bottom = q.y, top = q.y + q.height;
        if (q.width < 0) {
            std::swap(left, right);
            out.flip = SDL_RendererFlip(out.flip | SDL_FLIP_HORIZONTAL);
        }
        if (q.height < 0) {
            std::swap(bottom, top);
            out.flip = SDL_RendererFlip(out.flip | SDL_FLIP_VERTICAL);
        }
        // Edges snap to whole pixels, so quads that touch in points touch on screen
        // and every drawing path places them alike.
        const float x0 = std::round(left * scaleX_), x1 = std::round(right * scaleX_);
        const float y0 = std::round((viewHeight_ - top) * scaleY_), y1 = std::round((viewHeight_ - bottom) * scaleY_);
        out.rect = {x0, y0, x1 - x0, y1 - y0};
        return out;
    }

    /// True when a pixel rectangle misses the output entirely (nothing to draw).
    bool outside(const SDL_FRect& r) const {
        return r.w <= 0 || r.h <= 0 || r.x >= pixelWidth_ || r.y >= pixelHeight_ || r.x + r.w <= 0 ||
               r.y + r.h <= 0;
    }

private:
    float viewHeight_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    float pixelWidth_ = 0, pixelHeight_ = 0;
};

}  // namespace engine::sdl
