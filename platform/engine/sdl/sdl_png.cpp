/*
 * Decodes PNG bytes into pixels and encodes SDL surfaces as PNG bytes, both through libpng with
 * its input and output going to memory. A reader takes the header when it is constructed; after
 * that the rows come either one at a time, with start() and then readRow(), or together through
 * readAll(). Both ways pass through setUp(), which has libpng convert each row to the byte order
 * asked for. libpng reports errors by longjmp, so each function that can raise one makes its own
 * setjmp first, and the message travels in a struct shared with the callbacks.
 */
#include "platform/engine/sdl/sdl_png.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace engine::sdl {

namespace {

/// Where each byte of a 32-bit pixel of 8-bit channels lies in memory: the colours in
/// order (red first, or blue first) and the fourth byte (alpha, or unused) before or after.
struct Layout {
    bool blueFirst = false;
    bool fourthFirst = false;
    bool hasAlpha = false;
};

/// The byte of a pixel in memory that `mask` covers, or -1 where it is not one whole byte.
int byteOf(Uint32 mask) {
    for (int i = 0; i < 4; ++i)
        if (mask == Uint32(0xffu) << (8 * i)) return SDL_BYTEORDER == SDL_LIL_ENDIAN ? i : 3 - i;
    return -1;
}

// Accepts only four-byte formats whose colours sit together in red-green-blue or blue-green-red
// order, and leaves `layout` untouched when it returns false. A zero alpha mask is accepted, since
// it means the fourth byte is unused.
bool layoutOf(Uint32 format, Layout& layout) {
    int bits = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (SDL_ISPIXELFORMAT_FOURCC(format) || SDL_BYTESPERPIXEL(format) != 4 ||
        !SDL_PixelFormatEnumToMasks(format, &bits, &r, &g, &b, &a))
        return false;
    const int red = byteOf(r), green = byteOf(g), blue = byteOf(b);
    if (red < 0 || green < 0 || blue < 0 || (a != 0 && byteOf(a) < 0)) return false;
    // The positions 0 to 3 add up to 6, so colours at 1, 2 and 3 leave 0 and colours at 0, 1 and 2
    // leave 3.
    const int fourth = 6 - red - green - blue;  // the byte no colour takes
    if (fourth != 0 && fourth != 3) return false;
    const int first = fourth == 0 ? 1 : 0;
    if (green != first + 1 || (red != first && blue != first)) return false;
    layout = {blue == first, fourth == 0, a != 0};
    return true;
}

}  // namespace

// The state libpng's callbacks reach through their user pointer. `bytes` is only a view, so the
// caller's data must stay alive as long as rows are read.
struct PngReader::Png {
    png_structp read = nullptr;
    png_infop info = nullptr;
    std::string_view bytes;
    std::size_t at = 0;
    char why[200] = {};
};

namespace {

void readBytes(png_structp png, png_bytep into, png_size_t count) {
    auto* in = static_cast<PngReader::Png*>(png_get_io_ptr(png));
    // `at` never passes the size, so the subtraction cannot wrap, whereas adding `count` to `at`
    // could. png_error does not return.
    if (count > in->bytes.size() - in->at) png_error(png, "the file ends too early");
    std::memcpy(into, in->bytes.data() + in->at, count);
    in->at += count;
}

// libpng requires an error handler not to return. The jump lands in the latest setjmp on this
// struct, which must belong to a function still running.
void keepError(png_structp png, png_const_charp message) {
    auto* in = static_cast<PngReader::Png*>(png_get_error_ptr(png));
    std::snprintf(in->why, sizeof in->why, "%s", message ? message : "damaged");
    png_longjmp(png, 1);
}

void noWarning(png_structp, png_const_charp) {}  // the terminal stays quiet

}  // namespace

PngReader::PngReader(std::string_view bytes, int maxSide) {
    static constexpr std::size_t kSignature = 8;
    if (bytes.size() < kSignature || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, kSignature) != 0) {
        error_ = "not a PNG file";
        return;
    }
    png_ = new Png;
    png_->bytes = bytes;
    png_->read = png_create_read_struct(PNG_LIBPNG_VER_STRING, png_, keepError, noWarning);
    if (png_->read) png_->info = png_create_info_struct(png_->read);
    // `info` is null when either create call failed, so one test covers both; the destructor frees
    // whatever was made.
    if (!png_->info) {
        error_ = "out of memory";
        return;
    }
    if (setjmp(png_jmpbuf(png_->read))) {
        fail(png_->why);
        return;
    }
    png_set_read_fn(png_->read, png_, readBytes);
    // Set before the header is read, so a picture wider or higher than `maxSide` fails there,
    // before its size is used to allocate pixels.
    png_set_user_limits(png_->read, png_uint_32(maxSide), png_uint_32(maxSide));
    png_read_info(png_->read, png_->info);
    width_ = int(png_get_image_width(png_->read, png_->info));
    height_ = int(png_get_image_height(png_->read, png_->info));
    const int type = png_get_color_type(png_->read, png_->info);
    // Transparency can also come from a tRNS chunk with a palette, grey or RGB picture; setUp()
    // turns that chunk into a real alpha channel, so both must agree.
    alpha_ = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png_->read, png_->info, PNG_INFO_tRNS) != 0;
    interlaced_ = png_get_interlace_type(png_->read, png_->info) != PNG_INTERLACE_NONE;
}

PngReader::~PngReader() {
    if (!png_) return;
    png_destroy_read_struct(png_->read ? &png_->read : nullptr, png_->info ? &png_->info : nullptr, nullptr);
    delete png_;
}

bool PngReader::fail(const char* what) {
    // The first error is kept, so a later call on a failed reader does not hide the original
    // cause.
    if (error_.empty()) error_ = what && *what ? what : "damaged";
    return false;
}

Uint32 PngReader::ownFormat() const { return alpha_ ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24; }

bool PngReader::readsInto(Uint32 format, bool alpha) {
    Layout layout;
    return layoutOf(format, layout) && (layout.hasAlpha || !alpha);
}

// The caller must have made its setjmp already. The transformations have to be requested before
// png_read_update_info, which fixes the row size they lead to.
bool PngReader::setUp(Uint32 format) {
    // Every kind of PNG as 8-bit RGB, or RGBA where it has alpha.
    png_structp png = png_->read;
    png_infop info = png_->info;
    const int type = png_get_color_type(png, info);
    png_set_strip_16(png);
    png_set_packing(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // Packing alone would leave a 1-bit white as the value 1; expanding scales it to 255.
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if ((type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    if (interlaced_) png_set_interlace_handling(png);
    int bytesPerPixel = alpha_ ? 4 : 3;
    if (format != ownFormat()) {
        Layout layout;
        if (!layoutOf(format, layout) || (alpha_ && !layout.hasAlpha)) return fail("no such pixel format");
        if (layout.blueFirst) png_set_bgr(png);
        if (alpha_ && layout.fourthFirst) png_set_swap_alpha(png);
        // An opaque picture's fourth byte: opaque alpha, or the unused byte cleared as SDL clears it.
        if (!alpha_) png_set_filler(png, layout.hasAlpha ? 0xff : 0, layout.fourthFirst ? PNG_FILLER_BEFORE : PNG_FILLER_AFTER);
        bytesPerPixel = 4;
    }
    png_read_update_info(png, info);
    // libpng writes this many bytes into the caller's row, so a mismatch would overrun it or leave
    // gaps. An opaque picture 100 wide gives 300 bytes in its own format and 400 in a four-byte
    // one.
    if (png_get_rowbytes(png, info) != std::size_t(width_) * std::size_t(bytesPerPixel)) return fail("unexpected rows");
    started_ = true;
    return true;
}

bool PngReader::start(Uint32 format) {
    if (!ok() || started_) return fail("already started");
    if (setjmp(png_jmpbuf(png_->read))) return fail(png_->why);
    if (!setUp(format)) return false;
    if (interlaced_) return fail("an interlaced picture is read all at once");
    return true;
}

bool PngReader::readRow(void* row) {
    if (!ok() || !started_ || interlaced_ || rowsRead_ >= height_) return fail("no row to read");
    if (setjmp(png_jmpbuf(png_->read))) return fail(png_->why);
    png_read_row(png_->read, static_cast<png_bytep>(row), nullptr);
    ++rowsRead_;
    return true;
}

bool PngReader::readAll(Uint32 format, void* pixels, int pitch) {
    // libpng cannot go back to earlier rows, so this refuses once any was read. After a successful
    // start() the format given there stays in force.
    if (!ok() || rowsRead_ > 0) return fail("rows already read");
    auto* first = static_cast<png_bytep>(pixels);
    if (setjmp(png_jmpbuf(png_->read))) return fail(png_->why);
    if (!started_ && !setUp(format)) return false;
    // Each of the seven Adam7 passes fills in more pixels of the same rows, so the buffer must
    // keep its contents between passes.
    const int passes = interlaced_ ? PNG_INTERLACE_ADAM7_PASSES : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height_; ++y) png_read_row(png_->read, first + std::size_t(y) * std::size_t(pitch), nullptr);
    rowsRead_ = height_;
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
    const Uint32 own = reader.ownFormat();
    if (format == 0) format = own;
    // The own format is tested separately because RGB24 has three bytes and readsInto() rejects
    // it. A picture with alpha asked for in a format without it is read as RGBA32 and converted
    // below.
    const bool direct = format == own || PngReader::readsInto(format, reader.alpha());
    const Uint32 read = direct ? format : own;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, reader.width(), reader.height(), SDL_BITSPERPIXEL(read), read);
    if (!surface) {
        error = SDL_GetError();
        return nullptr;
    }
    if (!reader.readAll(read, surface->pixels, surface->pitch)) {
        error = reader.error();
        SDL_FreeSurface(surface);
        return nullptr;
    }
    if (direct) return surface;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, format, 0);
    SDL_FreeSurface(surface);
    if (!converted) error = SDL_GetError();
    return converted;
}

namespace {

struct PngWriter {
    png_structp write = nullptr;
    png_infop info = nullptr;
    std::string* out = nullptr;
    char why[200] = {};
};

void writeBytes(png_structp png, png_bytep bytes, png_size_t count) {
    auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
    writer->out->append(reinterpret_cast<const char*>(bytes), count);
}

// Passed because libpng replaces a null flush function with one that takes the io pointer for a
// FILE.
void flushNothing(png_structp) {}

void keepWriteError(png_structp png, png_const_charp message) {
    auto* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
    std::snprintf(writer->why, sizeof writer->why, "%s", message ? message : "cannot encode");
    png_longjmp(png, 1);
}

/// Encodes `source` (RGB24 or RGBA32) with libpng's defaults.
bool encode(SDL_Surface* source, bool alpha, std::string& png, std::string& error) {
    PngWriter writer;
    writer.out = &png;
    writer.write = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, keepWriteError, noWarning);
    if (writer.write) writer.info = png_create_info_struct(writer.write);
    // Built before the setjmp, so an error jump skips no destructor.
    std::vector<png_bytep> rows(std::size_t(source->h));
    for (int y = 0; y < source->h; ++y) rows[std::size_t(y)] = static_cast<png_bytep>(source->pixels) + std::size_t(y) * std::size_t(source->pitch);
    bool written = false;
    if (!writer.info) {
        error = "out of memory";
    } else if (setjmp(png_jmpbuf(writer.write))) {
        error = writer.why;
    } else {
        png_set_write_fn(writer.write, &writer, writeBytes, flushNothing);
        png_set_IHDR(writer.write, writer.info, png_uint_32(source->w), png_uint_32(source->h), 8,
                     alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Only the row pointers are stored, so `rows` and the pixels must last until png_write_png
        // returns.
        png_set_rows(writer.write, writer.info, rows.data());
        png_write_png(writer.write, writer.info, PNG_TRANSFORM_IDENTITY, nullptr);
        written = true;
    }
    png_destroy_write_struct(writer.write ? &writer.write : nullptr, writer.info ? &writer.info : nullptr);
    return written;
}

}  // namespace

// The caller keeps ownership of `surface`. On failure `png` is left empty, even if some bytes had
// already been appended.
bool writePng(SDL_Surface* surface, std::string& png, std::string& error) {
    png.clear();
    if (!surface || surface->w <= 0 || surface->h <= 0) {
        error = "no pixels";
        return false;
    }
    const bool alpha = surface->format->Amask != 0;
    const Uint32 format = alpha ? Uint32(SDL_PIXELFORMAT_RGBA32) : Uint32(SDL_PIXELFORMAT_RGB24);
    SDL_Surface* source = surface->format->format == format ? surface : SDL_ConvertSurfaceFormat(surface, format, 0);
    if (!source) {
        error = SDL_GetError();
        return false;
    }
    // Some surfaces, such as RLE-encoded ones, have valid pixels only while locked, and encode()
    // reads them directly.
    if (SDL_MUSTLOCK(source)) SDL_LockSurface(source);
    const bool written = encode(source, alpha, png, error);
    if (SDL_MUSTLOCK(source)) SDL_UnlockSurface(source);
    if (source != surface) SDL_FreeSurface(source);
    if (!written) png.clear();
    return written;
}

}  // namespace engine::sdl
