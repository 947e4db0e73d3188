// The fade's blended fill is pixel for pixel SDL's software renderer's blended fill:
// every opacity, colours dark, light and mixed, over pixels holding every byte value
// in every byte, in each 32-bit format a window's surface can have, cut to a clip.

#include <gtest/gtest.h>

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

TEST(BlendFill, LeavesAFormatItDoesNotCoverToSdl) {
    for (Uint32 format : {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ARGB2101010, SDL_PIXELFORMAT_RGB24}) {
        EXPECT_FALSE(engine::sdl::blendFillCovers(format)) << SDL_GetPixelFormatName(format);
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, SDL_BITSPERPIXEL(format), format);
        std::memset(surface->pixels, 0x5a, std::size_t(surface->pitch) * 4);
        EXPECT_FALSE(engine::sdl::blendFill(*surface, {0, 0, 4, 4}, {0, 0, 0}, 128));
        EXPECT_EQ(static_cast<Uint8*>(surface->pixels)[5], 0x5a);
        SDL_FreeSurface(surface);
    }
}

}  // namespace
