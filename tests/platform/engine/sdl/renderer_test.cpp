// The headless platform's renderer, checked through the pixels of saved frames.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/sdl/sdl_platform.h"
#include "platform/engine/sdl/sdl_png.h"
#include "platform/engine/sdl/sdl_renderer.h"
#include "tests/helpers/frame_probe.h"
#include "tests/helpers/headless_scene.h"

namespace {

using engine::Texture;
using sdl_test::near;
using sdl_test::quad;
using sdl_test::Rgb;
using sdl_test::SavedFrame;

constexpr Rgb kBlue{0, 0, 200}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kWhite{255, 255, 255}, kBlack{0, 0, 0};
constexpr Rgb kCyan{0, 255, 255}, kMagenta{255, 0, 255};

std::string fontFile() {
    const std::filesystem::path game = std::filesystem::path(VANTRELL_SOURCE_ASSETS) / "COASBL_.TTF";
    return std::filesystem::exists(game) ? game.string() : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

class HeadlessRenderer : public sdl_test::HeadlessScene {
protected:
    void SetUp() override {
        HeadlessScene::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(surface->visibleSize(), (engine::Size{64, 48}));
    }
    /// Saves the last frame and reads it back.
    std::unique_ptr<SavedFrame> frame() {
        const std::string path = folder / "frame.png";
        EXPECT_TRUE(renderer().saveFrame(path));
        auto saved = std::make_unique<SavedFrame>(path);
        EXPECT_TRUE(saved->ok());
        EXPECT_EQ(saved->width(), 64);
        EXPECT_EQ(saved->height(), 48);
        return saved;
    }
};

TEST_F(HeadlessRenderer, SceneLandsYUpWithFlipOpacityAndTint) {
    sdl_test::drawScene(renderer());
    auto f = frame();
    // Pixel rows count from the top: engine y 5..9 on a 48-high view is rows 39..42.
    struct Probe { int x, y; Rgb colour; const char* what; };
    const Probe probes[] = {
        {0, 0, kBlue, "background, upper left"},
        {63, 47, kBlue, "background, lower right"},
        {11, 38, kBlue, "just above the upright sprite"},
        {11, 43, kBlue, "just below the upright sprite"},
        {9, 40, kBlue, "just left of the upright sprite"},
        {10, 39, kRed, "upright: upper left quarter on top"},
        {17, 39, kGreen, "upright: upper right"},
        {10, 42, kWhite, "upright: lower left"},
        {17, 42, kBlack, "upright: lower right"},
        {30, 39, kGreen, "mirrored: the right quarter comes first"},
        {37, 39, kRed, "mirrored: the left quarter comes last"},
        {30, 42, kBlack, "mirrored: lower row"},
        {29, 39, kBlue, "mirrored: nothing left of x - |width|"},
        {30, 14, kBlack, "tinted cyan: red becomes black"},
        {37, 14, kGreen, "tinted cyan: green stays"},
        {30, 17, kCyan, "tinted cyan: white becomes cyan"},
    };
    for (const Probe& p : probes) EXPECT_EQ(f->at(p.x, p.y), p.colour) << p.what << " at " << p.x << "," << p.y;
    EXPECT_TRUE(near(f->at(11, 14), {128, 0, 100})) << "half opacity red over blue: " << f->at(11, 14);
    EXPECT_TRUE(near(f->at(11, 17), {128, 128, 228})) << "half opacity white over blue: " << f->at(11, 17);
}

TEST_F(HeadlessRenderer, ViewIsStretchedToThePixels) {
    const Texture background = renderer().loadImage("background.png");
    renderer().setViewSize({32, 24});
    renderer().beginFrame();
    renderer().draw(background, quad(0, 0, 16, 12));  // the lower left quarter of the view
    renderer().endFrame();
    auto f = frame();
    EXPECT_EQ(f->at(0, 47), kBlue);
    EXPECT_EQ(f->at(31, 24), kBlue);
    EXPECT_EQ(f->at(32, 24), kBlack);
    EXPECT_EQ(f->at(31, 23), kBlack);
}

TEST_F(HeadlessRenderer, ScaledAndMirroredSpritesLookTheSameOnEveryFrame) {
    // The first frames blit scaled; once the sizes hold, a stretched copy made
    // once is copied instead, whatever opacity and tint the texture was last drawn with.
    const Texture quarters = renderer().loadImage("quarters.png");
    auto drawFrame = [&] {
        renderer().beginFrame();
        renderer().draw(quarters, quad(2, 46, 24, -12, 255, {0, 255, 255}));
        renderer().draw(quarters, quad(2, 2, 24, 12));
        renderer().draw(quarters, quad(60, 2, -24, 12, 128, {255, 255, 0}));
        renderer().endFrame();
    };
    drawFrame();
    auto first = frame();
    EXPECT_EQ(first->at(2, 34), kRed) << "upper left of the three-times sprite";
    EXPECT_EQ(first->at(25, 45), kBlack);
    EXPECT_EQ(first->at(26, 45), kBlack) << "the view is cleared to black";
    EXPECT_TRUE(near(first->at(36 + 13, 34), {128, 0, 0})) << "mirrored: red on the right, at half opacity";
    EXPECT_EQ(first->at(2, 2), kCyan) << "upside down and tinted: the white quarter on top";
    EXPECT_EQ(first->at(2, 13), kBlack) << "upside down and tinted: red at the bottom";
    for (int i = 2; i <= 12; ++i) {
        drawFrame();
        EXPECT_TRUE(frame()->samePixels(*first)) << "frame " << i;
    }
}

TEST_F(HeadlessRenderer, ImagesAreMadeOnceAndMissingOnesGetAFixedPlaceholder) {
    const Texture first = renderer().loadImage("quarters.png");
    EXPECT_NE(first.id, 0);
    EXPECT_EQ(first.width, 8);
    EXPECT_EQ(first.height, 4);
    EXPECT_EQ(renderer().loadImage("quarters.png").id, first.id);

    EXPECT_EQ(renderer().loadImage("no such image.png").id, 0);
    const Texture placeholder = renderer().placeholder();
    EXPECT_NE(placeholder.id, 0);
    EXPECT_EQ(placeholder.width, 64);
    EXPECT_EQ(placeholder.height, 64);
    EXPECT_EQ(renderer().placeholder().id, placeholder.id);

    renderer().beginFrame();
    renderer().draw(placeholder, quad(0, -16, 64, 64));  // its top row on the view's top row
    renderer().endFrame();
    auto f = frame();
    EXPECT_EQ(f->at(0, 0), kMagenta);
    EXPECT_EQ(f->at(8, 0), kBlack);
    EXPECT_EQ(f->at(8, 8), kMagenta);
}

TEST_F(HeadlessRenderer, FillCoversTheViewAtItsOpacity) {
    const Texture background = renderer().loadImage("background.png");
    renderer().beginFrame();
    renderer().draw(background, quad(0, 0, 64, 48));
    renderer().fill({255, 0, 0}, 128);
    renderer().endFrame();
    EXPECT_TRUE(near(frame()->at(20, 20), {128, 0, 100}));

    renderer().beginFrame();
    renderer().draw(background, quad(0, 0, 64, 48));
    renderer().fill({0, 0, 0}, 255);
    renderer().endFrame();
    EXPECT_EQ(frame()->at(20, 20), kBlack);
}

TEST_F(HeadlessRenderer, TextIsWhiteInATrueTypeFont) {
    const Texture line = renderer().makeText(fontFile(), 24, "Hi 5");
    ASSERT_NE(line.id, 0);
    EXPECT_GT(line.width, 10);
    EXPECT_GE(line.height, 20);
    EXPECT_GT(renderer().makeText(fontFile(), 24, "Hi\n5").height, line.height) << "a newline starts a second line";
    EXPECT_EQ(renderer().makeText("no such font.ttf", 24, "Hi").id, 0);

    renderer().beginFrame();
    renderer().draw(line, quad(0, 0, float(line.width), float(line.height)));
    renderer().endFrame();
    auto f = frame();
    int white = 0;
    for (int y = 48 - line.height; y < 48; ++y)
        for (int x = 0; x < std::min(64, line.width); ++x) white += f->at(x, y) == kWhite;
    EXPECT_GT(white, 5);

    // A released text texture gives its id back.
    renderer().releaseTexture(line);
    EXPECT_EQ(renderer().makeText(fontFile(), 24, "again").id, line.id);
}

// Text on a screen of twice the window's points is rendered at twice the size and
// still measured in points: its pixels are its own, not each one drawn four times.
TEST_F(HeadlessRenderer, TextAtDoubleDensityKeepsItsSizeAndGetsItsOwnPixels) {
    auto& sdl = dynamic_cast<engine::sdl::SdlRenderer&>(renderer());
    renderer().setViewSize({32, 24});  // two pixels a point
    // The share of aligned 2x2 pixel blocks over the text that are one colour.
    auto uniformBlocks = [&](const Texture& text) {
        renderer().beginFrame();
        renderer().draw(text, quad(0, 0, float(text.width), float(text.height)));
        renderer().endFrame();
        auto f = frame();
        int blocks = 0, uniform = 0;
        for (int y = 48 - 2 * text.height; y + 1 < 48; y += 2)
            for (int x = 0; x + 1 < std::min(64, 2 * text.width); x += 2) {
                const Rgb c = f->at(x, y);
                if (c == kBlack) continue;
                ++blocks;
                uniform += f->at(x + 1, y) == c && f->at(x, y + 1) == c && f->at(x + 1, y + 1) == c;
            }
        EXPECT_GT(blocks, 10);
        return blocks ? double(uniform) / blocks : 1.0;
    };
    const Texture single = renderer().makeText(fontFile(), 12, "Hi 5");
    sdl.setPixelDensity(2);
    const Texture dense = renderer().makeText(fontFile(), 12, "Hi 5");
    ASSERT_NE(single.id, 0);
    ASSERT_NE(dense.id, 0);
    EXPECT_NEAR(dense.width, single.width, 1);
    EXPECT_NEAR(dense.height, single.height, 1);
    EXPECT_GT(uniformBlocks(single), 0.99) << "drawn at one pixel a point, each pixel is doubled";
    EXPECT_LT(uniformBlocks(dense), 0.8) << "at double density the text is still drawn doubled";
}

// Without a size the screen is the frame the surface is made for, here not the game's.
TEST(HeadlessScreen, WithoutASizeIsTheDesignFrameOfTheSurface) {
    testing_support::TempFolder folder{"sdl-frame"};
    engine::sdl::PlatformOptions options;
    options.assetDir = folder.path().string();
    auto platform = engine::sdl::makeHeadlessPlatform(options);
    auto surface = platform->createSurface("test", {}, {60, 80});
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->visibleSize(), (engine::Size{60, 80}));
    engine::Renderer& r = surface->renderer();
    r.beginFrame();
    r.endFrame();
    ASSERT_TRUE(r.saveFrame(folder / "frame.png"));
    const SavedFrame saved(folder / "frame.png");
    EXPECT_EQ(saved.width(), 60);
    EXPECT_EQ(saved.height(), 80);
}

// A 128x48 screen keeping a 64x48 view's shape: the field is x 32..96, margins beside it.
TEST(HeadlessMargins, TheFieldStaysInsideAndTheMarginsShowTheirPictureRunOn) {
    testing_support::TempFolder folder{"sdl-margins"};
    sdl_test::writeSceneFixtures(folder);
    engine::sdl::PlatformOptions options;
    options.assetDir = folder.path().string();
    options.size = {128, 48};
    auto platform = engine::sdl::makeHeadlessPlatform(options);
    auto surface = platform->createSurface("test", {}, sdl_test::kDesignFrame);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->visibleSize(), (engine::Size{64, 48}));
    engine::Renderer& r = surface->renderer();
    const Texture background = r.loadImage("background.png");
    const Texture quarters = r.loadImage("quarters.png");
    auto shot = [&] {
        EXPECT_TRUE(r.saveFrame(folder / "frame.png"));
        return std::make_unique<SavedFrame>(folder / "frame.png");
    };

    r.beginFrame();
    EXPECT_TRUE(r.hasMargins());
    r.draw(background, quad(-40, 0, 144, 48));  // reaching far beyond the field on both sides
    r.endFrame();
    auto plain = shot();
    EXPECT_EQ(plain->at(31, 20), kBlack) << "the field's picture leaks into the left margin";
    EXPECT_EQ(plain->at(32, 20), kBlue);
    EXPECT_EQ(plain->at(95, 20), kBlue);
    EXPECT_EQ(plain->at(96, 20), kBlack) << "the field's picture leaks into the right margin";

    // The margins' picture covers x 24..104; beyond it its edge columns run on.
    r.beginFrame();
    r.drawMargins(quarters, quad(-8, 0, 80, 48));
    r.endFrame();
    auto margins = shot();
    EXPECT_EQ(margins->at(26, 5), kRed);
    EXPECT_EQ(margins->at(2, 5), kRed) << "its left column runs on to the edge";
    EXPECT_EQ(margins->at(2, 40), kWhite);
    EXPECT_EQ(margins->at(125, 5), kGreen) << "its right column runs on to the edge";
    EXPECT_EQ(margins->at(60, 5), kBlack) << "the margins' picture shows in the empty field";

    // A fade covers the margins too.
    r.beginFrame();
    r.drawMargins(quarters, quad(-8, 0, 80, 48));
    r.draw(background, quad(0, 0, 64, 48));
    r.fill({255, 0, 0}, 255);
    r.endFrame();
    auto faded = shot();
    EXPECT_EQ(faded->at(2, 40), kRed);
    EXPECT_EQ(faded->at(60, 20), kRed);
}

/// What SDL's own software renderer draws, on a screen of width x height: `under` (none:
/// "") one to one, then `file` stretched to `at` with `blend`, `opacity` and `tint`, then
/// black over `black` (a field nothing was drawn in).
struct SdlDraw {
    int width = 64, height = 48;
    std::string under, file;
    SDL_FRect at{};
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    Uint8 opacity = 255;
    SDL_Color tint{255, 255, 255, 255};
    SDL_Rect black{};
};

std::vector<Rgb> drawnBySdl(const SdlDraw& d) {
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, d.width, d.height, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(screen);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const std::string& name : {d.under, d.file}) {
        if (name.empty()) continue;
        std::string why;
        SDL_Surface* picture = engine::sdl::readPng(testing_support::readFile(name), 0, why);
        SDL_Texture* texture = SDL_CreateTextureFromSurface(r, picture);
        if (name == d.under) {
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(r, texture, nullptr, nullptr);
        } else {
            SDL_SetTextureBlendMode(texture, d.blend);
            SDL_SetTextureAlphaMod(texture, d.opacity);
            SDL_SetTextureColorMod(texture, d.tint.r, d.tint.g, d.tint.b);
            SDL_RenderCopyF(r, texture, nullptr, &d.at);
        }
        SDL_RenderFlush(r);
        SDL_DestroyTexture(texture);
        SDL_FreeSurface(picture);
    }
    if (d.black.w > 0) SDL_RenderFillRect(r, &d.black);
    SDL_RenderFlush(r);
    std::vector<Rgb> pixels;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            Uint8 red, green, blue;
            SDL_GetRGB(static_cast<const Uint32*>(screen->pixels)[y * screen->pitch / 4 + x], screen->format, &red, &green, &blue);
            pixels.push_back({red, green, blue});
        }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(screen);
    return pixels;
}

/// The pixels where a saved frame and SDL's differ, the first few of them said.
int differences(const SavedFrame& frame, const std::vector<Rgb>& sdl, int width, int height) {
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (frame.at(x, y) != sdl[std::size_t(y * width + x)] && differing++ < 3)
                ADD_FAILURE() << "at " << x << "," << y << ": " << frame.at(x, y) << ", SDL " << sdl[std::size_t(y * width + x)];
    return differing;
}

/// Writes a picture of 13x9 pixels that each differ from their neighbours.
void writeNoise(const std::string& path) {
    sdl_test::writePng(path, 13, 9, [](int x, int y) {
        return SDL_Color{Uint8(x * 19), Uint8(y * 27), Uint8((x * 7 + y * 11) % 256), 255};
    });
}

TEST_F(HeadlessRenderer, APictureStretchedPastTheScreensEdgesLooksAsSdlDrawsIt) {
    // Only the part on the screen is stretched; each pixel must be the one SDL's own
    // stretch of the whole picture puts there, blended, faded and tinted too.
    writeNoise(folder / "noise.png");
    sdl_test::writePng(folder / "glass.png", 11, 7, [](int x, int y) {
        return SDL_Color{Uint8(250 - x * 20), Uint8(y * 35), 90, Uint8(30 + (x * 23 + y * 5) % 220)};
    });
    struct Case {
        const char* file;
        engine::Quad quad;
        SDL_BlendMode blend;
    };
    const Case cases[] = {
        {"noise.png", quad(-11, -7, 91, 71), SDL_BLENDMODE_NONE},                        // past every edge
        {"noise.png", quad(-31, 20, 62, 20), SDL_BLENDMODE_NONE},                        // past the left one
        {"glass.png", quad(21, -5, 60, 30, 128, {255, 200, 100}), SDL_BLENDMODE_BLEND},  // past the right and bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at x " + std::to_string(c.quad.x));
        const Texture background = renderer().loadImage("background.png");
        const Texture picture = renderer().loadImage(c.file);
        renderer().beginFrame();
        renderer().draw(background, quad(0, 0, 64, 48));
        renderer().draw(picture, c.quad);
        renderer().endFrame();
        // The view is the screen, its y upwards.
        SdlDraw sdl{64, 48, folder / "background.png", folder / c.file,
                    {c.quad.x, 48 - (c.quad.y + c.quad.height), c.quad.width, c.quad.height}, c.blend, c.quad.opacity,
                    {c.quad.color.r, c.quad.color.g, c.quad.color.b, 255}};
        EXPECT_EQ(differences(*frame(), drawnBySdl(sdl), 64, 48), 0);
    }
}

TEST_F(HeadlessRenderer, AStretchedCopyHoldsOnlyWhatShowsAndLooksTheSameAsItMoves) {
    // Past the left edge, half of the picture shows: its copy (made once its size has
    // held for a few frames) holds that half. Moved, it is held whole from then on. Every
    // frame is SDL's own.
    writeNoise(folder / "noise.png");
    auto& sdlRenderer = dynamic_cast<engine::sdl::SdlRenderer&>(renderer());
    const Texture background = renderer().loadImage("background.png");
    const Texture noise = renderer().loadImage("noise.png");
    std::size_t bytesBefore = 0;
    for (int i = 1; i <= 14; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const float x = i <= 10 ? -31.0f : -20.0f;
        renderer().beginFrame();
        renderer().draw(background, quad(0, 0, 64, 48));
        renderer().draw(noise, quad(x, 20, 62, 20));
        renderer().endFrame();
        EXPECT_EQ(differences(*frame(), drawnBySdl({64, 48, folder / "background.png", folder / "noise.png", {x, 8, 62, 20}}),
                              64, 48), 0);
        if (i == 4) bytesBefore = sdlRenderer.pixelBytes();
        if (i == 10) {
            EXPECT_EQ(sdlRenderer.pixelBytes() - bytesBefore, std::size_t(31 * 20 * 4)) << "the half that shows";
        }
        if (i == 14) {
            EXPECT_EQ(sdlRenderer.pixelBytes() - bytesBefore, std::size_t(62 * 20 * 4)) << "all of it, once moved";
        }
    }
}

TEST_F(HeadlessRenderer, ARestingSceneLetsGoOfWhatCannotChangeAndDrawsItAgainAsItWas) {
    // After the frame that rests, a picture outside the part that may change lets its pixels
    // go; the backdrop and the picture in that part stay. A change there draws only there;
    // uncovered, the window is drawn whole, the picture decoded again, pixel for pixel as before.
    writeNoise(folder / "still.png");
    writeNoise(folder / "moving.png");
    auto& r = dynamic_cast<engine::sdl::SdlRenderer&>(renderer());
    const Texture background = r.loadImage("background.png");
    const Texture still = r.loadImage("still.png");
    const Texture moving = r.loadImage("moving.png");
    auto drawFrame = [&](float movingX) {
        r.beginFrame();
        r.draw(background, quad(0, 0, 64, 48));
        r.draw(still, quad(4, 4, 13, 9));
        r.draw(moving, quad(movingX, 30, 13, 9));
        r.endFrame();
        std::vector<std::uint32_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(r.readFrame(pixels, width, height));
        return pixels;
    };
    const std::vector<std::uint32_t> before = drawFrame(40);
    const std::size_t allHeld = r.pixelBytes();
    const std::size_t stillBytes = 13 * 9 * 4;
    const engine::Rect changing{{30, 26}, {34, 20}};
    r.letGoOfStillImages({&changing, 1});
    EXPECT_EQ(drawFrame(40), before);
    EXPECT_EQ(allHeld - r.pixelBytes(), stillBytes) << "only the still picture went";
    const std::vector<std::uint32_t> moved = drawFrame(44);
    EXPECT_FALSE(r.lastRepaint().whole);
    EXPECT_NE(moved, before);
    EXPECT_EQ(allHeld - r.pixelBytes(), stillBytes) << "a change where it may change needs nothing else";
    r.redrawWhole();
    EXPECT_EQ(drawFrame(40), before);
    EXPECT_EQ(r.pixelBytes(), allHeld) << "drawn whole, it is decoded again";
}

TEST(HeadlessMargins, TheMarginsPicturesCopyHoldsOnlyTheMargins) {
    // A wide picture past both edges of a screen with margins beside the field: its copy
    // holds the two margins only, and they look as SDL draws the whole picture there.
    testing_support::TempFolder folder{"sdl-margin-copy"};
    sdl_test::writeSceneFixtures(folder);
    writeNoise(folder / "noise.png");
    engine::sdl::PlatformOptions options;
    options.assetDir = folder.path().string();
    options.size = {128, 48};
    auto platform = engine::sdl::makeHeadlessPlatform(options);
    auto surface = platform->createSurface("test", {}, sdl_test::kDesignFrame);
    ASSERT_NE(surface, nullptr);
    auto& r = dynamic_cast<engine::sdl::SdlRenderer&>(surface->renderer());
    const Texture noise = r.loadImage("noise.png");
    std::size_t bytesBefore = 0;
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        r.beginFrame();
        r.drawMargins(noise, quad(-40, 0, 144, 48));  // 8 pixels past either edge
        r.endFrame();
        ASSERT_TRUE(r.saveFrame(folder / "frame.png"));
        const SdlDraw sdl{128, 48, "", folder / "noise.png", {-8, 0, 144, 48}, SDL_BLENDMODE_NONE, 255, {255, 255, 255, 255},
                          {32, 0, 64, 48}};
        EXPECT_EQ(differences(SavedFrame(folder / "frame.png"), drawnBySdl(sdl), 128, 48), 0);
        if (i == 4) bytesBefore = r.pixelBytes();
    }
    EXPECT_EQ(r.pixelBytes() - bytesBefore, std::size_t(2 * 32 * 48 * 4)) << "the two margins, 32 pixels wide";
}

TEST_F(HeadlessRenderer, SavingToAnUnwritablePlaceFails) {
    sdl_test::drawScene(renderer());
    EXPECT_FALSE(renderer().saveFrame(folder / "no/such/folder/frame.png"));
}

}  // namespace
