#pragma once
// Nearest-neighbour stretching of 32-bit pixels, made the way SDL's software renderer
// stretches a picture, for any part of the stretched picture on its own: each pixel of
// the result takes its source pixel by its own row and column alone (16.16 fixed-point
// steps from half a step in), so the part of a stretch can be made without the whole,
// and comes out pixel for pixel as the whole one cut.

#include <SDL.h>

#include <cstdint>

namespace engine::sdl {

/// The source index that pixel `at` of a row or column `from` pixels long stretched to
/// `to` pixels takes, as SDL's software stretch and scaled blits take it.
inline int stretchedFrom(int from, int to, int at) {
    const std::uint32_t step = std::uint32_t((from << 16) / to);
    return int((step / 2 + std::uint32_t(at) * step) >> 16);
}

/// 32-bit pixels in memory: `pixels` at the upper-left, `pitch` bytes a row.
struct PixelRows {
    const void* pixels = nullptr;
    int pitch = 0;
};

/// How a pixel is written: its bits in `keep`, and those of `set` added. As they are
/// when the result has the source's format.
struct PixelMask {
    std::uint32_t keep = 0xffffffffu, set = 0;
};

/// The mask that turns a pixel of `from` into one of `to`, as SDL converts it; false for a
/// pair of formats it does not cover (any but the same format, or RGB888 into ARGB8888).
bool conversionMask(Uint32 from, Uint32 to, PixelMask& mask);

/// Writes `part` of the picture `source` (its pixels in `sourceRect`) stretched to
/// width x height and then mirrored as `flip` says, the part given in the pixels of that
/// whole stretched and mirrored picture, into `out` (part.w x part.h pixels, `outPitch`
/// bytes a row), each pixel through `mask`. `part` must lie within the whole.
void stretchPart(PixelRows source, const SDL_Rect& sourceRect, int width, int height, SDL_RendererFlip flip,
                 const SDL_Rect& part, void* out, int outPitch, PixelMask mask = {});

/// The parts of a stretched picture that a copy of it holds: all of it, or up to four
/// rectangles of it (in its pixels), side by side in the copy's texture from the left.
struct CopyParts {
    static constexpr int kMost = 4;
    bool all = true;
    int count = 0;
    SDL_Rect part[kMost]{};

    /// The parts of a picture drawn at `at` (its size: the stretched picture's) that lie
    /// within `shownIn` (output pixels, apart from each other): only there can it show.
    /// All of it where that is all of it, or where nothing of it lies there.
    static CopyParts shownOf(const SDL_Rect& at, const SDL_Rect* shownIn, int places);
    /// True when every pixel of `other` is among these.
    bool cover(const CopyParts& other) const;
    /// The size of the texture that holds them, for a picture width x height.
    int textureWidth(int width) const;
    int textureHeight(int height) const;
};

/// Writes the parts of the stretched picture into `out`, side by side, as stretchPart does
/// each (all of it: the whole picture).
void stretchParts(PixelRows source, const SDL_Rect& sourceRect, int width, int height, SDL_RendererFlip flip,
                  const CopyParts& parts, void* out, int outPitch, PixelMask mask = {});

/// The same stretch made from the source's rows as they come, from the top, one at a
/// time, so the whole source never needs to be held: each row of the result takes one
/// source row, so each is written once its row has come. The result is stretchParts'.
class RowStretch {
public:
    /// A source of sourceWidth x sourceHeight pixels stretched as stretchParts does it.
    RowStretch(int sourceWidth, int sourceHeight, int width, int height, SDL_RendererFlip flip, const CopyParts& parts,
               void* out, int outPitch, PixelMask mask = {});
    /// Source row `row`, sourceWidth pixels; rows come in order from 0.
    void take(int row, const std::uint32_t* line);
    /// True once every row of the result is written.
    bool done() const;

private:
    struct Part {
        SDL_Rect rect;         // in the whole stretched picture
        std::uint8_t* out;     // its upper-left in the result
        int next;              // its row to write next: from the top, or from the bottom where mirrored
        int written = 0;
    };
    int sourceWidth_, sourceHeight_, width_, height_;
    bool mirrorX_, mirrorY_;
    int outPitch_;
    PixelMask mask_;
    Part parts_[CopyParts::kMost];
    int count_ = 0;
};

}  // namespace engine::sdl
