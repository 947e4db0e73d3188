// PNG files read and written through SDL_image (stb_image and miniz inside it), where
// the game is built without libpng: Windows and the browser. The same interface as
// sdl_png.cpp, but the picture is decoded whole as the reader is made, and its rows are
// handed out from that.

#include <SDL_image.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/engine/sdl/sdl_png.h"

namespace engine::sdl {

namespace {

/// An SDL stream that collects what is written to it in a string, so that the PNG reaches
/// its file through one checked write (SDL's own file stream does not check its close).
struct GrowingBuffer {
    std::string bytes;
    std::size_t position = 0;
};

SDL_RWops* openGrowingBuffer(GrowingBuffer& buffer) {
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream) return nullptr;
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->hidden.unknown.data1 = &buffer;
    stream->size = [](SDL_RWops* rw) -> Sint64 {
        return static_cast<Sint64>(static_cast<GrowingBuffer*>(rw->hidden.unknown.data1)->bytes.size());
    };
    stream->seek = [](SDL_RWops* rw, Sint64 offset, int whence) -> Sint64 {
        auto& b = *static_cast<GrowingBuffer*>(rw->hidden.unknown.data1);
        const Sint64 base = whence == RW_SEEK_SET ? 0
                            : whence == RW_SEEK_CUR ? static_cast<Sint64>(b.position)
                                                    : static_cast<Sint64>(b.bytes.size());
        if (base + offset < 0) return SDL_SetError("seek before the start");
        b.position = static_cast<std::size_t>(base + offset);
        return static_cast<Sint64>(b.position);
    };
    stream->read = [](SDL_RWops*, void*, std::size_t, std::size_t) -> std::size_t { return 0; };
    stream->write = [](SDL_RWops* rw, const void* data, std::size_t size, std::size_t count) -> std::size_t {
        auto& b = *static_cast<GrowingBuffer*>(rw->hidden.unknown.data1);
        const std::size_t length = size * count;
        if (b.bytes.size() < b.position + length) b.bytes.resize(b.position + length);
        std::memcpy(b.bytes.data() + b.position, data, length);
        b.position += length;
        return count;
    };
    stream->close = [](SDL_RWops* rw) -> int {
        SDL_FreeRW(rw);
        return 0;
    };
    return stream;
}

}  // namespace

struct PngReader::Png {
    SDL_Surface* decoded = nullptr;
    SDL_Surface* rows = nullptr;  // the rows in the format started with
};

PngReader::PngReader(std::string_view bytes, int maxSide) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) != 0) {
        error_ = "not a PNG file";
        return;
    }
    png_ = new Png;
    SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    png_->decoded = in ? IMG_LoadTyped_RW(in, /*freesrc=*/1, "PNG") : nullptr;
    if (!png_->decoded) {
        error_ = SDL_GetError();
        return;
    }
    width_ = png_->decoded->w;
    height_ = png_->decoded->h;
    if (width_ > maxSide || height_ > maxSide) error_ = "too large";
    const SDL_PixelFormat* format = png_->decoded->format;
    bool paletteAlpha = false;
    if (format->palette)
        for (int i = 0; i < format->palette->ncolors; ++i) paletteAlpha = paletteAlpha || format->palette->colors[i].a != 255;
    alpha_ = format->Amask != 0 || SDL_HasColorKey(png_->decoded) || paletteAlpha;
}

PngReader::~PngReader() {
    if (!png_) return;
    if (png_->rows && png_->rows != png_->decoded) SDL_FreeSurface(png_->rows);
    if (png_->decoded) SDL_FreeSurface(png_->decoded);
    delete png_;
}

bool PngReader::fail(const char* what) {
    if (error_.empty()) error_ = what && *what ? what : "damaged";
    return false;
}

Uint32 PngReader::ownFormat() const {
    // Decoded at four bytes a pixel (the page's stb_image gives a picture without alpha
    // as XBGR8888), the pixels are in that format as they are.
    if (png_ && png_->decoded && !png_->decoded->format->palette && png_->decoded->format->BytesPerPixel == 4)
        return png_->decoded->format->format;
    return alpha_ ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24;
}

bool PngReader::readsInto(Uint32 format, bool alpha) {
    return SDL_BYTESPERPIXEL(format) == 4 && !SDL_ISPIXELFORMAT_FOURCC(format) && (SDL_ISPIXELFORMAT_ALPHA(format) || !alpha);
}

bool PngReader::setUp(Uint32 format) {
    png_->rows = png_->decoded->format->format == format ? png_->decoded : SDL_ConvertSurfaceFormat(png_->decoded, format, 0);
    if (!png_->rows) return fail(SDL_GetError());
    started_ = true;
    return true;
}

bool PngReader::start(Uint32 format) {
    if (!ok() || started_) return fail("already started");
    return setUp(format);
}

bool PngReader::readRow(void* row) {
    if (!ok() || !started_ || rowsRead_ >= height_) return fail("no row to read");
    std::memcpy(row, static_cast<const Uint8*>(png_->rows->pixels) + std::size_t(rowsRead_) * std::size_t(png_->rows->pitch),
                std::size_t(width_) * SDL_BYTESPERPIXEL(png_->rows->format->format));
    ++rowsRead_;
    return true;
}

bool PngReader::readAll(Uint32 format, void* pixels, int pitch) {
    if (!ok() || rowsRead_ > 0) return fail("rows already read");
    if (!started_ && !setUp(format)) return false;
    for (int y = 0; y < height_; ++y) readRow(static_cast<Uint8*>(pixels) + std::size_t(y) * std::size_t(pitch));
    return true;
}

SDL_Surface* readPng(std::string_view bytes, Uint32 format, std::string& error) {
    PngReader reader(bytes);
    return readPng(reader, format, error);
}

SDL_Surface* readPng(PngReader& reader, Uint32 format, std::string& error) {
    if (!reader.ok()) {
        error = reader.error();
        return nullptr;
    }
    if (format == 0) format = reader.ownFormat();
    // The picture, decoded whole already in that format, is handed over as it is: no
    // cleared surface to copy it into, no conversion.
    if (!reader.started_ && format == reader.png_->decoded->format->format && !reader.png_->decoded->format->palette) {
        reader.started_ = true;
        reader.rowsRead_ = reader.height_;  // nothing more to read from this reader
        return std::exchange(reader.png_->decoded, nullptr);
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, reader.width(), reader.height(), SDL_BITSPERPIXEL(format), format);
    if (!surface) {
        error = SDL_GetError();
        return nullptr;
    }
    if (!reader.readAll(format, surface->pixels, surface->pitch)) {
        error = reader.error();
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return surface;
}

bool writePng(SDL_Surface* surface, std::string& png, std::string& error) {
    png.clear();
    if (!surface || surface->w <= 0 || surface->h <= 0) {
        error = "no pixels";
        return false;
    }
    GrowingBuffer buffer;
    SDL_RWops* out = openGrowingBuffer(buffer);
    if (!out) {
        error = SDL_GetError();
        return false;
    }
    if (IMG_SavePNG_RW(surface, out, /*freedst=*/1) != 0) {
        error = SDL_GetError();
        return false;
    }
    png = std::move(buffer.bytes);
    return true;
}

}  // namespace engine::sdl
