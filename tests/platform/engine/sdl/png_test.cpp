// PNG files read a row at a time straight into a texture's pixel format, with the
// pixels SDL's own conversion would give; every kind of PNG read as 8-bit colours; a
// broken file refused with a reason; and frames written as PNGs that read back the same.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/sdl/sdl_png.h"

namespace {

using engine::sdl::PngReader;
using engine::sdl::readPng;
using engine::sdl::writePng;

/// A width x height surface of `format` whose every byte differs from its neighbours',
/// half its pixels see-through where it has alpha.
SDL_Surface* patterned(int width, int height, Uint32 format) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, SDL_BITSPERPIXEL(format), format);
    // The inner loop counts bytes, not pixels, and skips any padding the pitch adds. One step
    // right adds 7 and one row down adds 31, wrapping at 256: the first row starts 3, 10, 17 and
    // the second 34, 41, 48. Swapped channels or a shifted row therefore show up in a comparison.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * int(SDL_BYTESPERPIXEL(format)); ++x)
            static_cast<Uint8*>(s->pixels)[y * s->pitch + x] = Uint8(7 * x + 31 * y + 3);
    // The caller owns the surface and frees it.
    return s;
}

/// Sets a 4-byte field of the IHDR chunk, and the chunk's CRC to match.
std::string withHeaderField(std::string png, std::size_t at, std::uint32_t value) {
    // PNG stores numbers with the high byte first, so 8193 goes in as 0, 0, 32, 1. The string came
    // in by value, so the caller's file stays as it was.
    for (int i = 0; i < 4; ++i) png[at + std::size_t(i)] = char(value >> (24 - 8 * i));
    // The CRC covers the chunk's type and its 13 data bytes, 17 in all from offset 12, and is
    // stored right behind them at 29. Left stale, the file would be refused for its checksum and
    // not for the changed field.
    const std::uint32_t crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
    for (int i = 0; i < 4; ++i) png[29 + std::size_t(i)] = char(crc >> (24 - 8 * i));
    return png;
}

// An EXPECT, since gtest's ASSERT macros only work in functions returning void; a failed write is
// reported here and the test goes on with whatever was written.
std::string encoded(SDL_Surface* s) {
    std::string png, why;
    EXPECT_TRUE(writePng(s, png, why)) << why;
    return png;
}

/// True when both surfaces hold the same bytes in the same format (their rows only).
bool sameBytes(SDL_Surface* a, SDL_Surface* b) {
    // A null surface equals nothing, so the result of a failed read can be passed in directly. The
    // formats must match before one BytesPerPixel can serve for both.
    if (!a || !b || a->format->format != b->format->format || a->w != b->w || a->h != b->h) return false;
    // Each surface steps by its own pitch: padding may differ in size and content, and is not
    // compared.
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch, static_cast<Uint8*>(b->pixels) + y * b->pitch,
                        std::size_t(a->w) * a->format->BytesPerPixel) != 0)
            return false;
    return true;
}

// SDL_ConvertSurfaceFormat is the reference: each format read directly must match the original
// surface converted afterwards. At 37 pixels, an RGB24 row has 111 bytes, not a multiple of four,
// so code that takes the pitch for the row's length is caught.
TEST(Png, ReadsStraightIntoEachTextureFormatWhatSdlsConversionGives) {
    const Uint32 formats[] = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGBA8888,
                              SDL_PIXELFORMAT_BGRA8888, SDL_PIXELFORMAT_RGB888,   SDL_PIXELFORMAT_BGR888,
                              SDL_PIXELFORMAT_RGBX8888, SDL_PIXELFORMAT_BGRX8888, SDL_PIXELFORMAT_RGB565};
    for (const Uint32 own : {Uint32(SDL_PIXELFORMAT_RGB24), Uint32(SDL_PIXELFORMAT_RGBA32)}) {
        SCOPED_TRACE(SDL_GetPixelFormatName(own));
        SDL_Surface* original = patterned(37, 5, own);
        const std::string png = encoded(original);
        // Offset 25 is the header's colour type: 8 bytes of signature, 8 of chunk length and type,
        // 4 each of width and height, and 1 of bit depth come before it.
        ASSERT_EQ(png[25], own == SDL_PIXELFORMAT_RGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA);
        std::string why;
        // Format 0 keeps the file's own layout, so the result must equal the surface that was
        // written.
        SDL_Surface* asItIs = readPng(png, 0, why);
        ASSERT_TRUE(sameBytes(asItIs, original)) << why;
        for (const Uint32 format : formats) {
            SCOPED_TRACE(SDL_GetPixelFormatName(format));
            SDL_Surface* read = readPng(png, format, why);
            SDL_Surface* converted = SDL_ConvertSurfaceFormat(original, format, 0);
            EXPECT_TRUE(sameBytes(read, converted)) << why;
            SDL_FreeSurface(read);
            SDL_FreeSurface(converted);
        }
        SDL_FreeSurface(asItIs);
        SDL_FreeSurface(original);
    }
}

TEST(Png, RowsReadOneAtATimeAreThoseOfTheWholePicture) {
    SDL_Surface* original = patterned(9, 6, SDL_PIXELFORMAT_RGBA32);
    const std::string png = encoded(original);
    PngReader reader(png);
    ASSERT_TRUE(reader.ok()) << reader.error();
    EXPECT_EQ(reader.width(), 9);
    EXPECT_EQ(reader.height(), 6);
    EXPECT_TRUE(reader.alpha());
    // The format is chosen here, before the first row, and fixes how large a buffer readRow fills:
    // 9 pixels of 4 bytes.
    ASSERT_TRUE(reader.start(SDL_PIXELFORMAT_ARGB8888));
    SDL_Surface* whole = SDL_ConvertSurfaceFormat(original, SDL_PIXELFORMAT_ARGB8888, 0);
    std::vector<Uint32> row(9);
    for (int y = 0; y < 6; ++y) {
        ASSERT_TRUE(reader.readRow(row.data())) << reader.error();
        EXPECT_EQ(std::memcmp(row.data(), static_cast<Uint8*>(whole->pixels) + y * whole->pitch, 9 * 4), 0) << "row " << y;
    }
    EXPECT_FALSE(reader.readRow(row.data())) << "a seventh row of six";
    SDL_FreeSurface(whole);
    SDL_FreeSurface(original);
}

/// A PNG made with libpng from rows of raw samples, as other programs write them.
struct Kind {
    const char* name;
    // The depth is in bits per sample, not per pixel.
    int colourType, bitDepth;
    bool interlaced;
    // The number of rows is the picture's height.
    std::vector<std::vector<png_byte>> rows;  // 3 pixels a row, in the kind's own samples
    std::vector<png_color> palette = {};
    // Entries beyond the end of this list are opaque.
    std::vector<png_byte> transparent = {};   // tRNS: alpha per palette entry
    png_color_16 transparentColour = {};      // tRNS: the one transparent grey or colour
    // A flag of its own, because an all-zero transparentColour is a valid colour too.
    bool hasTransparentColour = false;
    std::vector<SDL_Color> expected = {};     // 3 x rows pixels, as read
    // What PngReader::alpha() must report; true for a tRNS chunk as well as for a real alpha
    // channel.
    bool alpha = false;
};

std::string pngOf(const Kind& k) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so any failure below ends in an empty string,
    // which the caller checks for.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep bytes, png_size_t count) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(bytes), count);
        },
        nullptr);
    png_set_IHDR(png, info, 3, png_uint_32(k.rows.size()), k.bitDepth, k.colourType,
                 k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The tRNS chunk has two forms: a list of alphas for a palette, or a single colour for grey
    // and RGB.
    if (!k.palette.empty()) png_set_PLTE(png, info, k.palette.data(), int(k.palette.size()));
    if (!k.transparent.empty()) png_set_tRNS(png, info, k.transparent.data(), int(k.transparent.size()), nullptr);
    if (k.hasTransparentColour) png_set_tRNS(png, info, nullptr, 0, &k.transparentColour);
    // libpng keeps the pointer to this array and does not copy the rows, so both must live until
    // png_write_png returns. It takes non-const pointers, though writing only reads through them.
    std::vector<png_bytep> rows;
    for (const auto& r : k.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    png_set_rows(png, info, rows.data());
    // Writes header, pixels and end in one call, making the interlace passes itself. With no
    // transform the samples go in as given: packed bits below 8, high byte first at 16.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(Png, ReadsEveryKindOfPngAsEightBitColours) {
    const SDL_Color black{0, 0, 0, 255}, white{255, 255, 255, 255}, grey{0x80, 0x80, 0x80, 255};
    // The samples are worked out by hand. One-bit 0b10100000 starts 1, 0, 1: white, black, white.
    // Two-bit 0b00011011 starts 0, 1, 2: red, green and blue from the palette, with green at alpha
    // 128 and blue opaque, being past the two alphas given. The 16-bit sample 0x12, 0x34 is read
    // as 0x12.
    const Kind kinds[] = {
        {"grey, one bit", PNG_COLOR_TYPE_GRAY, 1, false, {{0b10100000}, {0b01000000}}, {}, {}, {}, false,
         {white, black, white, black, white, black}},
        {"grey with a transparent grey", PNG_COLOR_TYPE_GRAY, 8, false, {{0x80, 0, 255}}, {}, {}, {0, 0, 0, 0, 0x80}, true,
         {{0x80, 0x80, 0x80, 0}, black, white}, true},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {{0x80, 0x40, 0, 255, 255, 0}}, {}, {}, {}, false,
         {{0x80, 0x80, 0x80, 0x40}, black, {255, 255, 255, 0}}, true},
        {"a palette of four, one half clear", PNG_COLOR_TYPE_PALETTE, 2, false, {{0b00011011}}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}},
         {255, 128}, {}, false, {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}}, true},
        {"16 bits a channel", PNG_COLOR_TYPE_RGB, 16, false, {{0x12, 0x34, 0xab, 0xcd, 0xff, 0xff, 0, 0, 0, 1, 0, 2, 0x80, 0, 0x80, 0, 0x80, 0}},
         {}, {}, {}, false, {{0x12, 0xab, 0xff, 255}, black, grey}},
        {"interlaced colour", PNG_COLOR_TYPE_RGB, 8, true,
         {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}, {19, 20, 21, 22, 23, 24, 25, 26, 27}},
         {}, {}, {}, false,
         {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}, {13, 14, 15, 255}, {16, 17, 18, 255},
          {19, 20, 21, 255}, {22, 23, 24, 255}, {25, 26, 27, 255}}},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string png = pngOf(k);
        ASSERT_FALSE(png.empty());
        PngReader reader(png);
        EXPECT_EQ(reader.alpha(), k.alpha);
        EXPECT_EQ(reader.interlaced(), k.interlaced);
        std::string why;
        SDL_Surface* s = readPng(png, SDL_PIXELFORMAT_ARGB8888, why);
        ASSERT_NE(s, nullptr) << why;
        // The loop below indexes the surface by the expected count, so a wrong size has to stop
        // the test first.
        ASSERT_EQ(std::size_t(s->w) * std::size_t(s->h), k.expected.size());
        for (int i = 0; i < int(k.expected.size()); ++i) {
            // Three pixels a row: pixel 4 is row 1, column 1. The pitch is in bytes, hence divided
            // by 4 to step in Uint32s.
            const Uint32 pixel = static_cast<const Uint32*>(s->pixels)[(i / 3) * (s->pitch / 4) + i % 3];
            SDL_Color c;
            SDL_GetRGBA(pixel, s->format, &c.r, &c.g, &c.b, &c.a);
            const SDL_Color& e = k.expected[std::size_t(i)];
            EXPECT_TRUE(c.r == e.r && c.g == e.g && c.b == e.b && c.a == e.a)
                << "pixel " << i << ": " << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a);
        }
        SDL_FreeSurface(s);
    }
}

// The rows of an interlaced file are spread over several passes, so start() refuses it and says
// why, while readPng reads such a file in the test above.
TEST(Png, AnInterlacedPictureIsReadWholeNotRowByRow) {
    Kind k{"interlaced", PNG_COLOR_TYPE_RGB, 8, true, {{1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    const std::string png = pngOf(k);
    PngReader reader(png);
    EXPECT_FALSE(reader.start(SDL_PIXELFORMAT_RGB24));
    EXPECT_NE(reader.error().find("interlaced"), std::string::npos) << reader.error();
}

TEST(Png, ABrokenFileGivesAReasonAndNoPicture) {
    SDL_Surface* original = patterned(64, 64, SDL_PIXELFORMAT_RGB24);
    const std::string good = encoded(original);
    SDL_FreeSurface(original);
    const std::size_t idat = good.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    std::string badCrc = good;
    // The chunk's data begins 4 bytes after its name, so this is the seventh data byte. XOR with a
    // non-zero value is sure to change it, and the chunk's stored CRC no longer fits.
    badCrc[idat + 10] = char(badCrc[idat + 10] ^ 0x55);  // inside the compressed pixels
    // Offsets 16 and 20 are the header's width and height. The header's data runs from 16 to 28,
    // so a cut at 20 bytes leaves the width and loses the height.
    const struct {
        const char* name;
        std::string bytes;
        bool headerRefused = false;  // before any pixel is allocated
    } cases[] = {
        {"empty", ""},
        {"not a PNG", "GIF89a and more bytes"},
        {"the signature alone", good.substr(0, 8)},
        {"cut in the header", good.substr(0, 20)},
        {"cut in the pixels", good.substr(0, good.size() / 2)},
        {"damaged pixels", badCrc},
        {"no width", withHeaderField(good, 16, 0)},
        {"wider than any picture", withHeaderField(good, 16, 8193), true},
        {"taller than any picture", withHeaderField(good, 20, 1u << 20), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        SDL_Surface* s = readPng(c.bytes, SDL_PIXELFORMAT_ARGB8888, why);
        // An EXPECT, so that the reason is still checked and the remaining cases still run.
        EXPECT_EQ(s, nullptr);
        EXPECT_FALSE(why.empty());
        // SDL ignores a null surface here, which is the expected case.
        SDL_FreeSurface(s);
        // For these sizes the constructor alone must refuse, before start() or any row is asked
        // for; the other cases promise only that readPng fails.
        if (c.headerRefused) {
            EXPECT_FALSE(PngReader(c.bytes).ok());
        }
    }
}

}  // namespace
