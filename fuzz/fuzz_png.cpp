// PNG bytes of any kind, as an image asset: the reader either gives the picture, the
// same whether read whole in its own format, whole in a texture's or a row at a time,
// or says why not; the game's decoding (measured, trimmed) holds what it measured.

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/sdl/sdl_image_decoder.h"
#include "platform/engine/sdl/sdl_png.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

/// Pictures larger than this are not decoded (the game refuses them from the header).
constexpr std::int64_t kMostPixels = std::int64_t(1) << 22;

bool sameRows(const SDL_Surface* a, const SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h || a->format->format != b->format->format) return false;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch, static_cast<const Uint8*>(b->pixels) + y * b->pitch,
                        std::size_t(a->w) * a->format->BytesPerPixel) != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    engine::sdl::PngReader header(bytes);
    if (!header.ok()) {
        require(!header.error().empty());
        return 0;
    }
    require(header.width() > 0 && header.height() > 0 && header.width() <= 8192 && header.height() <= 8192);
    if (std::int64_t(header.width()) * header.height() > kMostPixels) return 0;

    std::string why, whyAgain;
    SDL_Surface* own = engine::sdl::readPng(bytes, 0, why);
    SDL_Surface* texture = engine::sdl::readPng(bytes, SDL_PIXELFORMAT_ARGB8888, whyAgain);
    require((own != nullptr) == (texture != nullptr));
    require(own || (!why.empty() && !whyAgain.empty()));
    if (own) {
        require(own->w == header.width() && own->h == header.height());
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(own, SDL_PIXELFORMAT_ARGB8888, 0);
        require(converted && sameRows(converted, texture));
        SDL_FreeSurface(converted);
    }

    // A row at a time: the same rows, as far as they read.
    engine::sdl::PngReader rows(bytes);
    if (!rows.interlaced() && rows.start(SDL_PIXELFORMAT_ARGB8888)) {
        std::vector<Uint32> row(std::size_t(rows.width()));
        int y = 0;
        for (; y < rows.height() && rows.readRow(row.data()); ++y)
            if (texture) require(std::memcmp(row.data(), static_cast<const Uint8*>(texture->pixels) + y * texture->pitch, row.size() * 4) == 0);
        require((y == rows.height()) == (texture != nullptr));
        require(rows.ok() || !rows.error().empty());
    }

    // As the game decodes it: what it keeps lies within the picture, and is kept.
    engine::sdl::DecodedImage image = engine::sdl::decodePng(bytes, {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888});
    require((image.surface != nullptr) == (own != nullptr));
    if (image.surface) {
        require(image.stored.x >= 0 && image.stored.y >= 0 && image.stored.x + image.stored.w <= header.width() &&
                image.stored.y + image.stored.h <= header.height());
        require(image.surface->w == image.stored.w && image.surface->h == (image.oneColour ? 1 : image.stored.h));
        SDL_FreeSurface(image.surface);
    }
    SDL_FreeSurface(own);
    SDL_FreeSurface(texture);
    return 0;
}
