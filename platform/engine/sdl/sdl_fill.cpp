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

/// `a * b / 255` rounded down, as SDL's blending and modulation round.
std::uint32_t times(std::uint32_t a, std::uint32_t b) { return a * b / 255u; }

/// A factor for each byte of a pixel, by its place (the lowest byte first).
struct ByteFactors {
    std::uint8_t at[4] = {};
    void set(Uint32 mask, std::uint8_t factor) {
        if (mask) at[shiftOf(mask) / 8] = factor;
    }
};

#if defined(__GNUC__) || defined(__clang__)
/// Four pixels as eight 16-bit halves, each holding one byte of a pixel worked out on its
/// own: a byte times its factor is at most 255 * 255, within the half, and x / 255 rounded
/// down is (x + 1 + x / 256) / 256 for every such x, so no half carries into another.
/// Whatever the byte order, the factors and `add` are taken apart as the pixels are.
typedef std::uint16_t Halves __attribute__((vector_size(16)));
typedef std::uint32_t Words __attribute__((vector_size(16)));  // the same four pixels whole

Halves halvesOf(std::uint32_t each) {
    const std::uint32_t four[4] = {each, each, each, each};
    Halves halves;
    std::memcpy(&halves, four, sizeof halves);
    return halves;
}
#endif

/// Each byte of the first `count` pixels of `from` times its factor / 255, plus `add`, into
/// `to` (which may be `from`). The bytes of `add` must not take a byte past 255.
void scaleBytes(const std::uint32_t* from, std::uint32_t* to, int count, const ByteFactors& f, std::uint32_t add) {
    int x = 0;
#if defined(__GNUC__) || defined(__clang__)
    const Halves lowFactors = halvesOf(f.at[0] | std::uint32_t(f.at[2]) << 16);
    const Halves highFactors = halvesOf(f.at[1] | std::uint32_t(f.at[3]) << 16);
    const Halves addHalves = halvesOf(add);
    for (; x + 4 <= count; x += 4) {
        Halves pixels;
        std::memcpy(&pixels, from + x, sizeof pixels);
        Halves low = (pixels & 0x00ff) * lowFactors, high = (pixels >> 8) * highFactors;
        low = (low + 1 + (low >> 8)) >> 8;
        high = (high + 1 + (high >> 8)) & 0xff00;
        pixels = (low | high) + addHalves;
        std::memcpy(to + x, &pixels, sizeof pixels);
    }
#endif
    for (; x < count; ++x) {
        std::uint32_t out = add;
        for (int byte = 0; byte < 4; ++byte) out += times((from[x] >> (8 * byte)) & 0xffu, f.at[byte]) << (8 * byte);
        to[x] = out;
    }
}

std::uint32_t* rowOf(const SDL_Surface& surface, int x, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(surface.pixels) + y * surface.pitch) + x;
}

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
    // it premultiplies the fill's colour. The byte no channel uses becomes 0, as SDL
    // writes a pixel of such a format.
    const std::uint8_t keep = std::uint8_t(255 - opacity);
    ByteFactors factors;
    for (Uint32 mask : {f.Rmask, f.Gmask, f.Bmask, f.Amask}) factors.set(mask, keep);
    const std::uint32_t add = (times(color.r, opacity) << shiftOf(f.Rmask)) |
                              (times(color.g, opacity) << shiftOf(f.Gmask)) |
                              (times(color.b, opacity) << shiftOf(f.Bmask)) |
                              (f.Amask ? std::uint32_t(opacity) << shiftOf(f.Amask) : 0u);
    for (int y = at.y; y < at.y + at.h; ++y) {
        std::uint32_t* row = rowOf(surface, at.x, y);
        scaleBytes(row, row, at.w, factors, add);
    }
    return true;
}

bool shadedCopyCovers(Uint32 from, Uint32 to) {
    return to == SDL_PIXELFORMAT_RGB888 && (from == SDL_PIXELFORMAT_ARGB8888 || from == SDL_PIXELFORMAT_RGB888);
}

bool shadedCopy(PixelRows source, Uint32 sourceFormat, SDL_Point from, SDL_Surface& target, const SDL_Rect& to,
                const SDL_Rect& clip, Color3 shade) {
    if (shade == Color3{255, 255, 255} || !shadedCopyCovers(sourceFormat, target.format->format)) return false;
    const SDL_Rect whole{0, 0, target.w, target.h};
    SDL_Rect within, at;
    if (!SDL_IntersectRect(&clip, &whole, &within) || !SDL_IntersectRect(&to, &within, &at)) return true;
    // Both formats keep red, green and blue in the same bytes; the target's unused byte is 0.
    const SDL_PixelFormat& f = *target.format;
    ByteFactors factors;
    factors.set(f.Rmask, shade.r);
    factors.set(f.Gmask, shade.g);
    factors.set(f.Bmask, shade.b);
    for (int y = at.y; y < at.y + at.h; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(source.pixels) +
                                                                (from.y + y - to.y) * source.pitch) +
                         (from.x + at.x - to.x);
        scaleBytes(in, rowOf(target, at.x, y), at.w, factors, 0);
    }
    return true;
}

bool blendedStretchCovers(Uint32 from, Uint32 to) {
    return to == SDL_PIXELFORMAT_RGB888 &&
           (from == SDL_PIXELFORMAT_ABGR8888 || from == SDL_PIXELFORMAT_ARGB8888 || from == SDL_PIXELFORMAT_RGB888);
}

namespace {

/// blendedStretch from a picture whose red, green, blue and alpha bytes sit at these shifts
/// (or, without alpha, opaque).
template <int RShift, int GShift, int BShift, bool Alpha>
void stretchBlended(PixelRows source, int width, int height, SDL_Surface& target, const SDL_Rect& to, Color3 tint,
                    std::uint8_t opacity) {
    // A source pixel with its bytes where the target keeps them, alpha in the top byte.
    auto arranged = [](std::uint32_t p) {
        return ((p >> RShift) & 0xffu) << 16 | ((p >> GShift) & 0xffu) << 8 | ((p >> BShift) & 0xffu) |
               (Alpha ? p & 0xff000000u : 0xff000000u);
    };
    // Each pixel takes its source pixel by its row and column alone, as stretchedFrom says.
    const std::uint32_t stepX = std::uint32_t((width << 16) / to.w), stepY = std::uint32_t((height << 16) / to.h);
    std::uint32_t row = stepY / 2;
    for (int y = 0; y < to.h; ++y, row += stepY) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(source.pixels) +
                                                                int(row >> 16) * source.pitch);
        std::uint32_t* out = rowOf(target, to.x, to.y + y);
        std::uint32_t column = stepX / 2;
        int x = 0;
#if defined(__GNUC__) || defined(__clang__)
        // The picture's colour and alpha modulated, its colour premultiplied, then over what
        // is there, each step rounded down as SDL rounds, in halves as scaleBytes works.
        const Halves tintLow = halvesOf(tint.b | std::uint32_t(tint.r) << 16);
        const Halves tintHigh = halvesOf(tint.g | std::uint32_t(opacity) << 16);
        for (; x + 4 <= to.w; x += 4) {
            std::uint32_t four[4];
            for (std::uint32_t& p : four) p = arranged(in[column >> 16]), column += stepX;
            Halves pixels, under;
            std::memcpy(&pixels, four, sizeof pixels);
            std::memcpy(&under, out + x, sizeof under);
            auto byTwoFiftyFive = [](Halves t) { return (t + 1 + (t >> 8)) >> 8; };
            Halves low = byTwoFiftyFive((pixels & 0x00ff) * tintLow);  // blue, red
            Halves high = byTwoFiftyFive((pixels >> 8) * tintHigh);   // green, alpha
            const Words alphaWords = (Words)high >> 16;
            const Halves alpha = (Halves)(alphaWords | alphaWords << 16), keep = 255 - alpha;
            low = byTwoFiftyFive(low * alpha);
            high = byTwoFiftyFive(high * (Halves)(alphaWords | 0x00ff0000u));
            low += byTwoFiftyFive((under & 0x00ff) * keep);
            high += byTwoFiftyFive((under >> 8) * keep);
            const Words result = (Words)low | (((Words)high & 0x000000ffu) << 8);
            std::memcpy(out + x, &result, sizeof result);
        }
#endif
        for (; x < to.w; ++x, column += stepX) {
            const std::uint32_t p = arranged(in[column >> 16]);
            const std::uint32_t a = times(p >> 24, opacity);
            const std::uint32_t r = times(times((p >> 16) & 0xffu, tint.r), a);
            const std::uint32_t g = times(times((p >> 8) & 0xffu, tint.g), a);
            const std::uint32_t b = times(times(p & 0xffu, tint.b), a);
            const std::uint32_t d = out[x], keep = 255u - a;
            out[x] = (r + times(keep, (d >> 16) & 0xffu)) << 16 | (g + times(keep, (d >> 8) & 0xffu)) << 8 |
                     (b + times(keep, d & 0xffu));
        }
    }
}

}  // namespace

bool blendedStretch(PixelRows source, Uint32 sourceFormat, int width, int height, SDL_Surface& target,
                    const SDL_Rect& to, Color3 tint, std::uint8_t opacity) {
    if (!blendedStretchCovers(sourceFormat, target.format->format) || width <= 0 || height <= 0 || to.w <= 0 ||
        to.h <= 0 || to.x < 0 || to.y < 0 || to.x + to.w > target.w || to.y + to.h > target.h)
        return false;
    if (sourceFormat == SDL_PIXELFORMAT_ABGR8888)
        stretchBlended<0, 8, 16, true>(source, width, height, target, to, tint, opacity);
    else if (sourceFormat == SDL_PIXELFORMAT_ARGB8888)
        stretchBlended<16, 8, 0, true>(source, width, height, target, to, tint, opacity);
    else
        stretchBlended<16, 8, 0, false>(source, width, height, target, to, tint, opacity);
    return true;
}

}  // namespace engine::sdl
