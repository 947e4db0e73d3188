// What the decoder measures on a picture's pixels: whether any is translucent, the
// rectangle where anything shows (the part kept of a picture with a clear border), and
// whether it is all one colour (kept as one row).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/sdl/sdl_image_decoder.h"
#include "tests/helpers/frame_probe.h"
#include "tests/helpers/temp_folder.h"

namespace {

constexpr SDL_Color kClear{0, 0, 0, 0};
constexpr SDL_Color kRed{200, 0, 0, 255};
constexpr SDL_Color kHalfBlue{0, 0, 200, 128};

struct MeasureCase {
    const char* name;
    std::function<SDL_Color(int x, int y)> colour;  // of a 40x30 picture
    bool translucent;
    SDL_Rect shown;
    bool oneColour;
    SDL_Rect stored;
};

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

std::string text(const SDL_Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

TEST(ImageDecoderMeasure, FindsTranslucencyWhereAnythingShowsAndOneColour) {
    const SDL_Rect all{0, 0, 40, 30};
    const MeasureCase cases[] = {
        {"opaque, two colours", [](int x, int) { return x < 20 ? kRed : SDL_Color{0, 90, 0, 255}; }, false, all, false, all},
        {"opaque, one colour", [](int, int) { return kRed; }, false, all, true, {0, 0, 40, 30}},
        {"opaque but for one half-clear pixel inside a row",
         [](int x, int y) { return x == 17 && y == 12 ? kHalfBlue : kRed; }, true, all, false, all},
        {"a clear border: kept without it",
         [](int x, int y) { return x >= 6 && x < 35 && y >= 4 && y < 27 ? kHalfBlue : kClear; }, true,
         {6, 4, 29, 23}, false, {6, 4, 29, 23}},
        // The left edge comes from the top rows, the right from the middle ones.
        {"three bands",
         [](int x, int y) {
             const bool shows = (y >= 5 && y < 10 && x >= 2 && x < 12) || (y >= 10 && y < 20 && x >= 15 && x < 32) ||
                                (y >= 20 && y < 25 && x >= 8 && x < 20);
             return shows ? kRed : kClear;
         },
         true, {2, 5, 30, 20}, false, {2, 5, 30, 20}},
        {"one pixel in the last corner", [](int x, int y) { return x == 39 && y == 29 ? kRed : kClear; }, true,
         {39, 29, 1, 1}, false, {39, 29, 1, 1}},
        {"nothing shows", [](int, int) { return kClear; }, true, {0, 0, 0, 0}, true, {0, 0, 40, 30}},
        // A border too thin to be worth cutting away: all of it is kept.
        {"a clear column at the left", [](int x, int) { return x == 0 ? kClear : kRed; }, true, {1, 0, 39, 30},
         false, all},
    };
    testing_support::TempFolder folder{"image-decoder-measure"};
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "picture.png";
        sdl_test::writePng(path, 40, 30, c.colour);
        engine::sdl::DecodedImage image = engine::sdl::decodePng(testing_support::readFile(path));
        ASSERT_NE(image.surface, nullptr) << image.error;
        EXPECT_EQ(image.translucent, c.translucent);
        EXPECT_TRUE(sameRect(image.shown, c.shown)) << text(image.shown);
        EXPECT_EQ(image.oneColour, c.oneColour);
        EXPECT_TRUE(sameRect(image.stored, c.stored)) << text(image.stored);
        SDL_FreeSurface(image.surface);
    }
}

TEST(ImageDecoderMeasure, APictureKnownToBeOfOneColourIsReadByItsTopRowAlone) {
    // Measured as the whole is, and kept as the same row; the rows below are never read,
    // so a file cut after its first rows still gives it.
    const SDL_Color colours[] = {kRed, kHalfBlue, kClear};
    testing_support::TempFolder folder{"image-decoder-one-row"};
    const std::vector<Uint32> formats = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888};
    for (const SDL_Color& colour : colours) {
        SCOPED_TRACE(int(colour.a));
        const std::string path = folder / "one.png";
        sdl_test::writePng(path, 300, 200, [&](int, int) { return colour; });
        const std::string png = testing_support::readFile(path);
        engine::sdl::DecodedImage whole = engine::sdl::decodePng(png, formats);
        engine::sdl::DecodedImage row = engine::sdl::decodePng(png, formats, /*firstRowOnly=*/true);
        ASSERT_NE(whole.surface, nullptr) << whole.error;
        ASSERT_NE(row.surface, nullptr) << row.error;
        EXPECT_TRUE(whole.oneColour && row.oneColour);
        EXPECT_EQ(row.translucent, whole.translucent);
        EXPECT_TRUE(sameRect(row.shown, whole.shown)) << text(row.shown);
        EXPECT_TRUE(sameRect(row.stored, whole.stored)) << text(row.stored);
        ASSERT_EQ(row.surface->format->format, whole.surface->format->format);
        ASSERT_EQ(row.surface->h, 1);
        EXPECT_EQ(std::memcmp(row.surface->pixels, whole.surface->pixels, 300 * 4), 0);
        for (SDL_Surface* s : {whole.surface, row.surface}) SDL_FreeSurface(s);
    }
    // Large enough for its pixels to fill more than one chunk of the file: cut after the first.
    const std::string path = folder / "large.png";
    sdl_test::writePng(path, 4000, 1200, [&](int, int) { return kHalfBlue; });
    const std::string png = testing_support::readFile(path);
    const std::size_t second = png.find("IDAT", png.find("IDAT") + 4);
    // SDL_image's writer (Windows, the page) puts all the pixels in one chunk: nothing to cut after.
    if (second == std::string::npos) GTEST_SKIP() << "this system's PNG writer makes one pixel chunk";
    const std::string cut = png.substr(0, second);
    engine::sdl::DecodedImage whole = engine::sdl::decodePng(cut, formats);
    EXPECT_EQ(whole.surface, nullptr) << "cut short, the whole does not decode";
    engine::sdl::DecodedImage row = engine::sdl::decodePng(cut, formats, true);
    EXPECT_NE(row.surface, nullptr) << "only the top row was read: " << row.error;
    SDL_FreeSurface(row.surface);
}

}  // namespace
