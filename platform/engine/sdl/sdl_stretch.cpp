#include "platform/engine/sdl/sdl_stretch.h"

#include <cstring>

namespace engine::sdl {

void stretchPart(PixelRows source, const SDL_Rect& sourceRect, int width, int height, SDL_RendererFlip flip,
                 const SDL_Rect& part, void* out, int outPitch) {
    if (part.w <= 0 || part.h <= 0 || width <= 0 || height <= 0 || sourceRect.w <= 0 || sourceRect.h <= 0) return;
    const bool mirrorX = (flip & SDL_FLIP_HORIZONTAL) != 0, mirrorY = (flip & SDL_FLIP_VERTICAL) != 0;
    const auto* from = static_cast<const std::uint8_t*>(source.pixels) + std::size_t(sourceRect.y) * std::size_t(source.pitch) +
                       std::size_t(sourceRect.x) * 4;
    auto* to = static_cast<std::uint8_t*>(out);
    // Along a row, the source column as SDL steps through it, from the stretched
    // column the part's first pixel shows, backwards where mirrored.
    const std::uint32_t stepX = std::uint32_t((sourceRect.w << 16) / width);
    const int firstColumn = mirrorX ? width - 1 - part.x : part.x;
    int previousRow = -1;
    for (int y = 0; y < part.h; ++y) {
        const int stretchedRow = mirrorY ? height - 1 - (part.y + y) : part.y + y;
        const int row = stretchedFrom(sourceRect.h, height, stretchedRow);
        auto* line = reinterpret_cast<std::uint32_t*>(to + std::size_t(y) * std::size_t(outPitch));
        if (row == previousRow) {
            // Stretched taller: the row before, again.
            std::memcpy(line, to + std::size_t(y - 1) * std::size_t(outPitch), std::size_t(part.w) * 4);
            continue;
        }
        previousRow = row;
        const auto* sourceLine = reinterpret_cast<const std::uint32_t*>(from + std::size_t(row) * std::size_t(source.pitch));
        std::uint32_t position = stepX / 2 + std::uint32_t(firstColumn) * stepX;
        if (mirrorX) {
            for (int x = 0; x < part.w; ++x, position -= stepX) line[x] = sourceLine[position >> 16];
        } else {
            for (int x = 0; x < part.w; ++x, position += stepX) line[x] = sourceLine[position >> 16];
        }
    }
}

}  // namespace engine::sdl
