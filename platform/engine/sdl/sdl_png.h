#pragma once
// PNG files read and written with libpng. A file is read a row at a time, each row
// straight into the 32-bit pixel format a texture will hold, so a picture is never held
// at three bytes a pixel and then converted; and written as the frames' screenshots are
// kept. Any kind of PNG reads (palettes, grey, 16 bits a channel, interlaced): it comes
// as 8 bits a channel, with alpha where the file has any (an alpha channel or a
// transparent colour). No colour is changed on the way (no gamma is applied).

#include <SDL.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::sdl {

/// Reads one PNG held in memory, a row at a time from the top. Any failure (not a PNG,
/// damaged data, too large) stops it with error() saying why; no call crashes or throws.
class PngReader {
public:
    /// Reads the header of `bytes`, which must outlive the reader. A side over `maxSide`
    /// pixels is refused.
    explicit PngReader(std::string_view bytes, int maxSide = 8192);
    ~PngReader();
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    int width() const { return width_; }
    int height() const { return height_; }
    /// True when the pixels have alpha: an alpha channel, or a transparent colour.
    bool alpha() const { return alpha_; }
    /// True when the rows come in passes (Adam7): they can only be read all at once.
    bool interlaced() const { return interlaced_; }
    /// The format the pixels come in as they are: RGBA32 with alpha, else RGB24.
    Uint32 ownFormat() const;
    /// True when rows can be read straight into `format`: a 32-bit format of 8-bit
    /// channels, with alpha where the picture has any.
    static bool readsInto(Uint32 format, bool alpha);

    /// Starts reading rows in `format` (ownFormat(), or one readsInto() takes). An
    /// interlaced picture needs all its rows at once: readAll.
    bool start(Uint32 format);
    /// The next row, width() pixels, into `row`.
    bool readRow(void* row);
    /// Every row, row y at `pixels` + y * `pitch`; started or not (then in `format`).
    bool readAll(Uint32 format, void* pixels, int pitch);

    struct Png;  // the decoding library's state

private:
    // Where the library decodes the whole picture as the reader is made, it may hand
    // that picture over as it is.
    friend SDL_Surface* readPng(PngReader& reader, Uint32 format, std::string& error);

    bool fail(const char* what);
    bool setUp(Uint32 format);

    Png* png_ = nullptr;
    std::string error_;
    int width_ = 0, height_ = 0;
    bool alpha_ = false, interlaced_ = false, started_ = false;
    int rowsRead_ = 0;
};

/// A new surface holding the whole picture of a reader not started, in `format` (0: the
/// picture's own format, as PngReader::ownFormat()); other formats than
/// PngReader::readsInto() takes are converted by SDL. Null with `error` set when the
/// bytes do not decode.
SDL_Surface* readPng(PngReader& reader, Uint32 format, std::string& error);
SDL_Surface* readPng(std::string_view bytes, Uint32 format, std::string& error);

/// `surface` as the bytes of a PNG file: 8 bits a channel, RGB where its format has no
/// alpha, RGBA where it has. False with `error` set when it cannot be encoded.
bool writePng(SDL_Surface* surface, std::string& png, std::string& error);

}  // namespace engine::sdl
