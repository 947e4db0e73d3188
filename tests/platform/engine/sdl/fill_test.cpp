// The fade's blended fill is pixel for pixel SDL's software renderer's blended fill:
// every opacity, colours dark, light and mixed, over pixels holding every byte value
// in every byte, in each 32-bit format a window's surface can have, cut to a clip. And
// the margins' shaded copy is SDL's copy of an opaque picture with its colour modulated.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/sdl/sdl_fill.h"

namespace {

using engine::Color3;

constexpr int kWidth = 256, kHeight = 6;

/// Pixels whose bytes run through every value, each byte on a course of its own.
SDL_Surface* everyByte(Uint32 format) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, format);
    std::uint32_t seed = 7;
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t b = std::uint32_t(x);
            row[x] = y == 0 ? (b | (255 - b) << 8 | (b * 7 & 255) << 16 | (b * 13 & 255) << 24) : seed ^ (seed >> 11);
        }
    }
    return surface;
}

std::vector<std::uint32_t> pixelsOf(const SDL_Surface& surface) {
    std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(&pixels[std::size_t(y) * kWidth], static_cast<const Uint8*>(surface.pixels) + y * surface.pitch,
                    kWidth * 4);
    return pixels;
}

/// What SDL's software renderer makes of the surface's pixels with a blended fill of the
/// whole of it, clipped to `clip`.
std::vector<std::uint32_t> filledBySdl(Uint32 format, const SDL_Rect& clip, Color3 color, std::uint8_t opacity) {
    SDL_Surface* target = everyByte(format);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    SDL_RenderSetClipRect(renderer, &clip);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, opacity);
    SDL_RenderFillRect(renderer, nullptr);
    SDL_RenderFlush(renderer);
    std::vector<std::uint32_t> pixels = pixelsOf(*target);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    return pixels;
}

std::vector<std::uint32_t> filledByUs(Uint32 format, const SDL_Rect& clip, Color3 color, std::uint8_t opacity) {
    SDL_Surface* target = everyByte(format);
    EXPECT_TRUE(engine::sdl::blendFill(*target, clip, color, opacity));
    std::vector<std::uint32_t> pixels = pixelsOf(*target);
    SDL_FreeSurface(target);
    return pixels;
}

TEST(BlendFill, IsSdlsBlendedFillPixelForPixel) {
    const Uint32 formats[] = {SDL_PIXELFORMAT_RGB888,   SDL_PIXELFORMAT_BGR888,   SDL_PIXELFORMAT_ARGB8888,
                              SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGBA8888, SDL_PIXELFORMAT_BGRA8888,
                              SDL_PIXELFORMAT_RGBX8888, SDL_PIXELFORMAT_BGRX8888};
    const Color3 colors[] = {{0, 0, 0}, {255, 255, 255}, {200, 17, 96}, {1, 254, 128}};
    // The whole, a part, and one past the surface's edges.
    const SDL_Rect clips[] = {{0, 0, kWidth, kHeight}, {3, 1, 250, 4}, {-5, 2, kWidth + 10, kHeight}};
    for (Uint32 format : formats)
        for (const Color3& color : colors)
            for (const SDL_Rect& clip : clips)
                for (int opacity = 0; opacity <= 255; ++opacity) {
                    const auto ours = filledByUs(format, clip, color, std::uint8_t(opacity));
                    const auto sdl = filledBySdl(format, clip, color, std::uint8_t(opacity));
                    std::size_t i = 0;
                    while (i < ours.size() && ours[i] == sdl[i]) ++i;
                    ASSERT_EQ(i, ours.size())
                        << SDL_GetPixelFormatName(format) << " colour " << int(color.r) << ',' << int(color.g) << ','
                        << int(color.b) << " opacity " << opacity << " clip x " << clip.x << ": pixel " << i % kWidth
                        << ',' << i / kWidth << " is " << std::hex << ours[i] << ", SDL's " << sdl[i];
                }
}

/// A copy of `part` of a picture of every byte value to `to`, clipped to `clip`, its colour
/// modulated by `shade`, over a target of every byte value: by SDL's software renderer,
/// or by the game's own.
std::vector<std::uint32_t> shadedBy(bool sdl, Uint32 format, const SDL_Rect& part, const SDL_Rect& to,
                                    const SDL_Rect& clip, Color3 shade) {
    SDL_Surface* picture = everyByte(format);
    std::reverse(static_cast<std::uint32_t*>(picture->pixels), static_cast<std::uint32_t*>(picture->pixels) + kWidth);
    SDL_Surface* target = everyByte(SDL_PIXELFORMAT_RGB888);
    if (sdl) {
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
        SDL_Texture* texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
        SDL_UpdateTexture(texture, nullptr, picture->pixels, picture->pitch);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(texture, shade.r, shade.g, shade.b);
        SDL_RenderSetClipRect(renderer, &clip);
        SDL_RenderCopy(renderer, texture, &part, &to);
        SDL_RenderFlush(renderer);
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
    } else {
        EXPECT_TRUE(engine::sdl::shadedCopy({picture->pixels, picture->pitch}, format, {part.x, part.y}, *target, to,
                                            clip, shade));
    }
    std::vector<std::uint32_t> pixels = pixelsOf(*target);
    SDL_FreeSurface(target);
    SDL_FreeSurface(picture);
    return pixels;
}

TEST(ShadedCopy, IsSdlsCopyOfAnOpaquePictureWithItsColourModulated) {
    const Color3 shades[] = {{196, 196, 196}, {0, 0, 0}, {13, 200, 254}, {255, 255, 0}};
    struct Copy {
        SDL_Rect part, to, clip;
    };
    const Copy copies[] = {
        {{0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}},  // all of it
        {{5, 1, 101, 4}, {150, 2, 101, 4}, {0, 0, kWidth, kHeight}},                  // a part elsewhere
        {{0, 0, 200, 5}, {40, 1, 200, 5}, {90, 2, 61, 3}},                            // cut by a clip
    };
    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888})
        for (const Color3& shade : shades)
            for (const Copy& c : copies) {
                const auto ours = shadedBy(false, format, c.part, c.to, c.clip, shade);
                const auto sdl = shadedBy(true, format, c.part, c.to, c.clip, shade);
                std::size_t i = 0;
                while (i < ours.size() && ours[i] == sdl[i]) ++i;
                ASSERT_EQ(i, ours.size()) << SDL_GetPixelFormatName(format) << " shade " << int(shade.r) << ','
                                          << int(shade.g) << ',' << int(shade.b) << " to x " << c.to.x << ": pixel "
                                          << i % kWidth << ',' << i / kWidth << " is " << std::hex << ours[i]
                                          << ", SDL's " << sdl[i];
            }
}

/// A picture of every byte value stretched from `from` to `to`, tinted, faded and blended
/// over a target of every byte value, by SDL's software renderer or the game's own.
std::vector<std::uint32_t> stretchedBy(bool sdl, Uint32 format, const SDL_Rect& from, const SDL_FRect& to,
                                       Color3 tint, std::uint8_t opacity) {
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, from.w, from.h, 32, format);
    SDL_Surface* source = everyByte(format);
    for (int y = 0; y < from.h; ++y)
        for (int x = 0; x < from.w; ++x)
            static_cast<std::uint32_t*>(picture->pixels)[y * picture->pitch / 4 + x] =
                static_cast<const std::uint32_t*>(source->pixels)[((y + x / kWidth) % kHeight) * source->pitch / 4 +
                                                                  (x * 7 + y) % kWidth];
    SDL_FreeSurface(source);
    SDL_Surface* target = everyByte(SDL_PIXELFORMAT_RGB888);
    if (sdl) {
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
        SDL_Texture* texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, from.w, from.h);
        SDL_UpdateTexture(texture, nullptr, picture->pixels, picture->pitch);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(texture, opacity);
        SDL_RenderCopyF(renderer, texture, nullptr, &to);
        SDL_RenderFlush(renderer);
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
    } else {
        const SDL_Rect at{int(to.x), int(to.y), int(to.w), int(to.h)};
        EXPECT_TRUE(engine::sdl::blendedStretch({picture->pixels, picture->pitch}, format, from.w, from.h, *target, at,
                                                tint, opacity));
    }
    std::vector<std::uint32_t> pixels = pixelsOf(*target);
    SDL_FreeSurface(target);
    SDL_FreeSurface(picture);
    return pixels;
}

TEST(BlendedStretch, IsSdlsStretchedBlendedDrawOfAPictureWithinTheTarget) {
    struct Stretch {
        SDL_Rect from;  // only its size counts
        SDL_FRect to;
    };
    const Stretch stretches[] = {
        {{0, 0, 40, 3}, {10, 1, 97, 5}},                // up, odd steps
        {{0, 0, 500, 11}, {3.7f, 0.5f, 211.4f, 4.9f}},  // down, at fractions
        {{0, 0, 256, 3}, {0, 0, 256, 6}},               // taller only
    };
    const Color3 tints[] = {{255, 255, 255}, {200, 17, 96}};
    // The texture cache's formats: a decoded PNG's, and its copies' with and without alpha.
    for (Uint32 format : {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888})
        for (const Stretch& s : stretches)
            for (const Color3& tint : tints)
                for (int opacity : {255, 254, 128, 1, 0}) {
                    const auto ours = stretchedBy(false, format, s.from, s.to, tint, std::uint8_t(opacity));
                    const auto sdl = stretchedBy(true, format, s.from, s.to, tint, std::uint8_t(opacity));
                    std::size_t i = 0;
                    while (i < ours.size() && ours[i] == sdl[i]) ++i;
                    ASSERT_EQ(i, ours.size())
                        << SDL_GetPixelFormatName(format) << " from " << s.from.w << 'x' << s.from.h << " to "
                        << s.to.w << 'x' << s.to.h << " tint " << int(tint.g) << " opacity " << opacity << ": pixel "
                        << i % kWidth << ',' << i / kWidth << " is " << std::hex << ours[i] << ", SDL's " << sdl[i];
                }
}

TEST(BlendFillAndShadedCopy, LeaveWhatTheyDoNotCoverToSdl) {
    for (Uint32 format : {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ARGB2101010, SDL_PIXELFORMAT_RGB24}) {
        EXPECT_FALSE(engine::sdl::blendFillCovers(format)) << SDL_GetPixelFormatName(format);
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, SDL_BITSPERPIXEL(format), format);
        std::memset(surface->pixels, 0x5a, std::size_t(surface->pitch) * 4);
        EXPECT_FALSE(engine::sdl::blendFill(*surface, {0, 0, 4, 4}, {0, 0, 0}, 128));
        EXPECT_EQ(static_cast<Uint8*>(surface->pixels)[5], 0x5a);
        SDL_FreeSurface(surface);
    }
    // No shade (white) is SDL's plain copy, and only a window's XRGB pixels are shaded into.
    SDL_Surface* picture = everyByte(SDL_PIXELFORMAT_ARGB8888);
    for (Uint32 target : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888}) {
        SDL_Surface* surface = everyByte(target);
        const std::vector<std::uint32_t> before = pixelsOf(*surface);
        const Color3 shade = target == SDL_PIXELFORMAT_RGB888 ? Color3{255, 255, 255} : Color3{196, 196, 196};
        EXPECT_FALSE(engine::sdl::shadedCopy({picture->pixels, picture->pitch}, SDL_PIXELFORMAT_ARGB8888, {0, 0},
                                             *surface, {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}, shade));
        EXPECT_EQ(pixelsOf(*surface), before);
        SDL_FreeSurface(surface);
    }
    SDL_FreeSurface(picture);
}

}  // namespace
