// A part of a stretched picture made on its own is pixel for pixel that part of SDL's
// software renderer stretching the whole picture: the whole stretched into a target and
// cut, and the whole drawn past the edges of a target the size of the part (where SDL
// stretches it whole into a surface of its own first). Over stretches up and down, odd
// sizes, mirrors, a part of the source, and the pixel formats the texture cache uses
// (an opaque picture's copies have alpha).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/sdl/sdl_stretch.h"

namespace {

using engine::sdl::PixelRows;
using engine::sdl::stretchPart;

struct Case {
    int sourceWidth, sourceHeight;
    SDL_Rect from;  // of the source; w 0: all of it
    int width, height;
    SDL_Rect part;
};

/// A source of pixels that differ from their neighbours, alpha too.
SDL_Surface* noise(int width, int height, Uint32 format, std::uint32_t seed) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = seed ^ (seed >> 13);
        }
    }
    return surface;
}

/// What SDL's software renderer draws of `source` (its `from` part) stretched to
/// width x height and flipped at `at`, into a target of `targetWidth` x `targetHeight`.
std::vector<std::uint32_t> drawnBySdl(SDL_Surface* source, const SDL_Rect& from, SDL_Rect at, SDL_RendererFlip flip,
                                      int targetWidth, int targetHeight, Uint32 targetFormat) {
    const Uint32 format = source->format->format;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, targetWidth, targetHeight, 32, targetFormat);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    SDL_Texture* texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, source->w, source->h);
    SDL_UpdateTexture(texture, nullptr, source->pixels, source->pitch);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    SDL_RenderCopyEx(renderer, texture, &from, &at, 0.0, nullptr, flip);
    SDL_RenderFlush(renderer);
    std::vector<std::uint32_t> pixels(std::size_t(targetWidth) * std::size_t(targetHeight));
    for (int y = 0; y < targetHeight; ++y)
        std::memcpy(&pixels[std::size_t(y) * std::size_t(targetWidth)],
                    static_cast<const Uint8*>(target->pixels) + y * target->pitch, std::size_t(targetWidth) * 4);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    return pixels;
}

std::vector<std::uint32_t> cut(const std::vector<std::uint32_t>& whole, int wholeWidth, const SDL_Rect& part) {
    std::vector<std::uint32_t> pixels;
    for (int y = part.y; y < part.y + part.h; ++y)
        for (int x = part.x; x < part.x + part.w; ++x) pixels.push_back(whole[std::size_t(y) * std::size_t(wholeWidth) + std::size_t(x)]);
    return pixels;
}

/// The first pixel where two parts differ, or "" when they are the same.
std::string firstDifference(const std::vector<std::uint32_t>& ours, const std::vector<std::uint32_t>& sdl, int width) {
    if (ours.size() != sdl.size()) return "sizes differ";
    for (std::size_t i = 0; i < ours.size(); ++i)
        if (ours[i] != sdl[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "at %zu,%zu: %08x, SDL %08x", i % std::size_t(width), i / std::size_t(width),
                          ours[i], sdl[i]);
            return text;
        }
    return "";
}

TEST(Stretch, APartIsThatPartOfSdlsWholeStretch) {
    const Case cases[] = {
        {7, 5, {}, 23, 17, {0, 0, 23, 17}},             // up, odd sizes, all of it
        {7, 5, {}, 23, 17, {5, 3, 9, 11}},              // a part inside
        {64, 48, {}, 19, 13, {1, 2, 17, 1}},            // down, one row
        {10, 40, {}, 33, 9, {32, 0, 1, 9}},             // up across, down along; the last column
        {1, 9, {}, 17, 40, {3, 0, 5, 40}},              // a picture one pixel wide
        {1, 9, {0, 0, 1, 9}, 17, 40, {0, 39, 17, 1}},
        {64, 48, {63, 0, 1, 48}, 40, 90, {0, 10, 40, 50}},   // one column of it run on, as a margin's edge
        {64, 48, {5, 47, 50, 1}, 333, 7, {100, 0, 200, 7}},  // one row of it
        {64, 48, {10, 6, 31, 17}, 97, 55, {13, 21, 60, 30}}, // a part of the source, up
        {920, 430, {}, 1078, 504, {139, 27, 800, 450}},      // a wide picture at its height, cut to a screen
        {920, 430, {}, 1078, 504, {139, 27, 100, 450}},      // and to its left margin
        {640, 480, {}, 600, 450, {0, 0, 600, 450}},
        {800, 600, {}, 512, 384, {50, 45, 412, 300}},        // down by a fraction
        {300, 200, {}, 300, 201, {0, 190, 300, 11}},         // one row more
        {300, 200, {}, 299, 200, {290, 0, 9, 200}},          // one column fewer
    };
    // The picture's format and its copy's: the same, or an opaque picture's copy with alpha.
    const std::pair<Uint32, Uint32> formats[] = {{SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888},
                                                 {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ABGR8888},
                                                 {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB888},
                                                 {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888}};
    const SDL_RendererFlip flips[] = {SDL_FLIP_NONE, SDL_FLIP_HORIZONTAL, SDL_FLIP_VERTICAL,
                                      SDL_RendererFlip(SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL)};
    std::uint32_t seed = 1;
    for (const Case& c : cases)
        for (const auto& [format, copyFormat] : formats)
            for (SDL_RendererFlip flip : flips) {
                SDL_Surface* source = noise(c.sourceWidth, c.sourceHeight, format, seed++);
                const SDL_Rect from = c.from.w > 0 ? c.from : SDL_Rect{0, 0, c.sourceWidth, c.sourceHeight};
                // Where SDL keeps no alpha, neither does the comparison.
                const std::uint32_t shown = SDL_ISPIXELFORMAT_ALPHA(copyFormat) ? 0xffffffffu : 0x00ffffffu;
                SCOPED_TRACE(std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight) + " -> " +
                             std::to_string(c.width) + "x" + std::to_string(c.height) + " part " +
                             std::to_string(c.part.x) + "," + std::to_string(c.part.y) + " " +
                             std::to_string(c.part.w) + "x" + std::to_string(c.part.h) + " " +
                             SDL_GetPixelFormatName(format) + " into " + SDL_GetPixelFormatName(copyFormat) + " flip " + std::to_string(int(flip)));

                std::vector<std::uint32_t> ours(std::size_t(c.part.w) * std::size_t(c.part.h));
                engine::sdl::PixelMask mask;
                ASSERT_TRUE(engine::sdl::conversionMask(format, copyFormat, mask));
                stretchPart(PixelRows{source->pixels, source->pitch}, from, c.width, c.height, flip, c.part, ours.data(),
                            c.part.w * 4, mask);
                for (auto& p : ours) p &= shown;
                std::vector<std::uint32_t> whole =
                    cut(drawnBySdl(source, from, {0, 0, c.width, c.height}, flip, c.width, c.height, copyFormat), c.width, c.part);
                std::vector<std::uint32_t> pastTheEdges =
                    drawnBySdl(source, from, {-c.part.x, -c.part.y, c.width, c.height}, flip, c.part.w, c.part.h, copyFormat);
                for (auto& p : whole) p &= shown;
                for (auto& p : pastTheEdges) p &= shown;
                EXPECT_EQ(firstDifference(ours, whole, c.part.w), "") << "against the whole stretched and cut";
                EXPECT_EQ(firstDifference(ours, pastTheEdges, c.part.w), "") << "against the whole drawn past the edges";
                SDL_FreeSurface(source);
            }
}

TEST(Stretch, RowsStretchedAsTheyComeGiveTheWholeStretch) {
    // A source read a row at a time from the top: all of it, one part, or parts side by
    // side (a picture's two margins), up and down, mirrored either way.
    struct RowCase {
        int sourceWidth, sourceHeight, width, height;
        engine::sdl::CopyParts parts;
    };
    engine::sdl::CopyParts margins;
    margins.all = false;
    margins.count = 2;
    margins.part[0] = {0, 0, 139, 504};
    margins.part[1] = {939, 3, 139, 500};
    engine::sdl::CopyParts inside;
    inside.all = false;
    inside.count = 1;
    inside.part[0] = {5, 3, 9, 11};
    const RowCase cases[] = {
        {7, 5, 23, 17, {}}, {7, 5, 23, 17, inside}, {64, 48, 19, 13, {}}, {1, 9, 17, 40, {}},
        {920, 430, 1078, 504, margins}, {300, 200, 300, 201, {}}, {300, 200, 299, 200, {}},
    };
    const SDL_RendererFlip flips[] = {SDL_FLIP_NONE, SDL_FLIP_HORIZONTAL, SDL_FLIP_VERTICAL,
                                      SDL_RendererFlip(SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL)};
    const engine::sdl::PixelMask opaque{0x00ffffffu, 0xff000000u};
    std::uint32_t seed = 7;
    for (const RowCase& c : cases)
        for (SDL_RendererFlip flip : flips) {
            SCOPED_TRACE(std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight) + " -> " +
                         std::to_string(c.width) + "x" + std::to_string(c.height) + " parts " +
                         std::to_string(c.parts.all ? 0 : c.parts.count) + " flip " + std::to_string(int(flip)));
            SDL_Surface* source = noise(c.sourceWidth, c.sourceHeight, SDL_PIXELFORMAT_RGB888, seed++);
            const int outWidth = c.parts.textureWidth(c.width), outHeight = c.parts.textureHeight(c.height);
            std::vector<std::uint32_t> whole(std::size_t(outWidth) * std::size_t(outHeight), 0xdeadbeefu);
            std::vector<std::uint32_t> rows = whole;
            engine::sdl::stretchParts(PixelRows{source->pixels, source->pitch}, {0, 0, c.sourceWidth, c.sourceHeight},
                                      c.width, c.height, flip, c.parts, whole.data(), outWidth * 4, opaque);
            engine::sdl::RowStretch stretch(c.sourceWidth, c.sourceHeight, c.width, c.height, flip, c.parts, rows.data(),
                                            outWidth * 4, opaque);
            for (int y = 0; y < c.sourceHeight; ++y)
                stretch.take(y, reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(source->pixels) + y * source->pitch));
            EXPECT_TRUE(stretch.done());
            EXPECT_EQ(firstDifference(rows, whole, outWidth), "");
            SDL_FreeSurface(source);
        }
}

}  // namespace
