#include "platform/engine/sdl/sdl_fill.h"

#include <cstring>

namespace engine::sdl {

namespace {

bool wholeByte(Uint32 mask) {
    return mask == 0xffu || mask == 0xff00u || mask == 0xff0000u || mask == 0xff000000u;
}

int shiftOf(Uint32 mask) {
    int shift = 0;
    while (mask && !(mask & 1u)) mask >>= 1, ++shift;
    return shift;
}

/// `a * b / 255` rounded down, as SDL's blending rounds.
std::uint32_t times(std::uint32_t a, std::uint32_t b) { return a * b / 255u; }

// Each byte of a pixel becomes byte * keep / 255 plus the colour's byte in `add`: two
// bytes at a time, 16 bits apart, neither over 255 * 255, so neither carries into the
// other; x / 255 rounded down is (x + 1 + x / 256) / 256 for every x up to 255 * 255.
std::uint32_t blendOne(std::uint32_t pixel, std::uint32_t keep, std::uint32_t used, std::uint32_t add) {
    std::uint32_t low = (pixel & 0x00ff00ffu) * keep, high = ((pixel >> 8) & 0x00ff00ffu) * keep;
    low = ((low + 0x00010001u + ((low >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    high = (high + 0x00010001u + ((high >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return ((low | high) & used) + add;
}

#if defined(__GNUC__) || defined(__clang__)
/// Four pixels as eight 16-bit halves, each a byte pair worked out as blendOne works out two
/// bytes 16 bits apart (whatever the byte order, `used` and `add` are taken apart the same way).
typedef std::uint16_t Halves __attribute__((vector_size(16)));

Halves halvesOf(std::uint32_t each) {
    const std::uint32_t four[4] = {each, each, each, each};
    Halves halves;
    std::memcpy(&halves, four, sizeof halves);
    return halves;
}

/// blendOne over the first pixels of `row`, four at a time; returns how many it did.
int blendFour(std::uint32_t* row, int width, std::uint16_t keep, std::uint32_t used, std::uint32_t add) {
    const Halves usedHalves = halvesOf(used), addHalves = halvesOf(add);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        Halves pixels;
        std::memcpy(&pixels, row + x, sizeof pixels);
        Halves low = (pixels & 0x00ff) * keep, high = (pixels >> 8) * keep;
        low = (low + 1 + (low >> 8)) >> 8;
        high = (high + 1 + (high >> 8)) & 0xff00;
        pixels = ((low | high) & usedHalves) + addHalves;
        std::memcpy(row + x, &pixels, sizeof pixels);
    }
    return x;
}
#endif

}  // namespace

bool blendFillCovers(Uint32 format) {
    int bits = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (SDL_ISPIXELFORMAT_FOURCC(format) || !SDL_PixelFormatEnumToMasks(format, &bits, &r, &g, &b, &a) || bits != 32)
        return false;
    return wholeByte(r) && wholeByte(g) && wholeByte(b) && (a == 0 || wholeByte(a));
}

bool blendFill(SDL_Surface& surface, const SDL_Rect& area, Color3 color, std::uint8_t opacity) {
    const SDL_PixelFormat& f = *surface.format;
    if (!blendFillCovers(f.format)) return false;
    const SDL_Rect whole{0, 0, surface.w, surface.h};
    SDL_Rect at;
    if (!SDL_IntersectRect(&area, &whole, &at)) return true;
    // Each byte of a pixel becomes byte * (255 - opacity) / 255 plus the colour's byte
    // times opacity / 255 (the alpha byte plus opacity): SDL's blend, premultiplied as
    // it premultiplies the fill's colour.
    const std::uint32_t keep = 255u - opacity;
    const std::uint32_t add = (times(color.r, opacity) << shiftOf(f.Rmask)) |
                              (times(color.g, opacity) << shiftOf(f.Gmask)) |
                              (times(color.b, opacity) << shiftOf(f.Bmask)) |
                              (f.Amask ? std::uint32_t(opacity) << shiftOf(f.Amask) : 0u);
    // The byte no channel uses is left at 0, as SDL writes a pixel of such a format.
    const std::uint32_t used = f.Rmask | f.Gmask | f.Bmask | f.Amask;
    for (int y = at.y; y < at.y + at.h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(surface.pixels) + y * surface.pitch) + at.x;
        int x = 0;
#if defined(__GNUC__) || defined(__clang__)
        x = blendFour(row, at.w, std::uint16_t(keep), used, add);
#endif
        for (; x < at.w; ++x) row[x] = blendOne(row[x], keep, used, add);
    }
    return true;
}

}  // namespace engine::sdl
