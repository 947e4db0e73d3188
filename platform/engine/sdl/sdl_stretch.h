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

/// Writes `part` of the picture `source` (its pixels in `sourceRect`) stretched to
/// width x height and then mirrored as `flip` says, the part given in the pixels of that
/// whole stretched and mirrored picture, into `out` (part.w x part.h pixels, `outPitch`
/// bytes a row). The pixels are copied as they are, in the source's format; `part`
/// must lie within the whole.
void stretchPart(PixelRows source, const SDL_Rect& sourceRect, int width, int height, SDL_RendererFlip flip,
                 const SDL_Rect& part, void* out, int outPitch);

}  // namespace engine::sdl
