#pragma once
// The one place where engine points (lower-left origin, y up, in view units)
// become renderer pixels (upper-left origin, y down). The view covers its field:
// the whole output when stretched, or the largest part of it of the view's own
// shape, centred, when the art keeps its proportions; the rest are the margins.

#include <SDL.h>

#include <algorithm>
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

/// The visible size of a stretched window without a size given: its shape at the
/// design frame's height.
inline Size shapeAtFrameHeight(Size frame, int windowWidth, int windowHeight) {
    if (windowWidth <= 0 || windowHeight <= 0) return frame;
    return {std::round(frame.height * float(windowWidth) / float(windowHeight)), frame.height};
}

/// The largest size of the design frame's shape that fits in a screen, in the screen's
/// units. The side that fills the screen is taken as it is, so width / frame.width and
/// height / frame.height are the same float.
inline Size frameFittedIn(Size frame, Size screen) {
    if (screen.width <= 0 || screen.height <= 0) return frame;
    if (screen.width * frame.height <= screen.height * frame.width)
        return {screen.width, screen.width / frame.width * frame.height};
    return {screen.height / frame.height * frame.width, screen.height};
}

/// The visible size on a screen of `screen` units for a game laid out on `frame`: with
/// Stretch the screen's shape at the frame's height, or `given` exactly when a size was
/// given; with Keep the frame fitted in.
inline Size visibleSizeFor(Fit fit, Size frame, Size screen, const Size* given) {
    if (fit == Fit::Keep) return frameFittedIn(frame, screen);
    if (given) return *given;
    return shapeAtFrameHeight(frame, int(std::lround(screen.width)), int(std::lround(screen.height)));
}

/// Where a view of `view` stands on a screen of `screen` units (upper-left origin):
/// the whole screen when stretched, else the largest rectangle of the view's shape,
/// centred, its corner on a whole unit.
inline SDL_FRect fieldOn(Fit fit, Size view, Size screen) {
    if (fit == Fit::Stretch || view.width <= 0 || view.height <= 0) return {0, 0, screen.width, screen.height};
    const float scale = std::min(screen.width / view.width, screen.height / view.height);
    const float width = view.width * scale, height = view.height * scale;
    return {std::floor((screen.width - width) / 2.0f + 0.5f), std::floor((screen.height - height) / 2.0f + 0.5f), width,
            height};
}

class ViewTransform {
public:
    /// Maps a view of `view` points onto its field in an output of `pixelWidth` x
    /// `pixelHeight` pixels.
    void set(Size view, int pixelWidth, int pixelHeight, Fit fit = Fit::Stretch) {
        field_ = fieldOn(fit, view, {float(pixelWidth), float(pixelHeight)});
        viewHeight_ = view.height;
        scaleX_ = view.width > 0 ? field_.w / view.width : 1.0f;
        scaleY_ = view.height > 0 ? field_.h / view.height : 1.0f;
        const int x0 = int(std::lround(field_.x)), y0 = int(std::lround(field_.y));
        fieldPixels_ = {x0, y0, int(std::lround(field_.x + field_.w)) - x0, int(std::lround(field_.y + field_.h)) - y0};
        hasMargins_ = x0 > 0 || y0 > 0 || x0 + fieldPixels_.w < pixelWidth || y0 + fieldPixels_.h < pixelHeight;
    }

    /// The output's pixels the view covers; the rest are margins.
    const SDL_FRect& field() const { return field_; }
    /// The field's pixels as whole pixels (a clip rectangle).
    const SDL_Rect& fieldPixels() const { return fieldPixels_; }
    bool hasMargins() const { return hasMargins_; }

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
        out.rect = {x0 + field_.x, y0 + field_.y, x1 - x0, y1 - y0};
        return out;
    }

    /// True when a pixel rectangle misses the field entirely (nothing of it is drawn).
    bool outside(const SDL_FRect& r) const {
        return r.w <= 0 || r.h <= 0 || r.x >= field_.x + field_.w || r.y >= field_.y + field_.h ||
               r.x + r.w <= field_.x || r.y + r.h <= field_.y;
    }

private:
    SDL_FRect field_{};
    float viewHeight_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    SDL_Rect fieldPixels_{};
    bool hasMargins_ = false;
};

}  // namespace engine::sdl
