// Only an opaque picture over the whole output hides what was drawn before it;
// anything else lets it show, exactly as if every draw had been made.

#include <gtest/gtest.h>

#include "platform/engine/sdl/sdl_platform.h"
#include "tests/helpers/frame_probe.h"

namespace {

using sdl_test::quad;
using sdl_test::Rgb;

constexpr Rgb kBlue{0, 0, 200}, kRed{255, 0, 0}, kBlack{0, 0, 0};

class Occlusion : public ::testing::Test {
protected:
    void SetUp() override {
        sdl_test::writeSceneFixtures(folder);  // background.png: opaque blue; quarters.png: red upper left
        sdl_test::writePng(folder / "veil.png", 64, 48, [](int, int) { return SDL_Color{0, 0, 200, 128}; });
        engine::sdl::PlatformOptions options;
        options.assetDir = folder.path().string();
        options.size = {64, 48};
        options.sizeGiven = true;
        platform = engine::sdl::makeHeadlessPlatform(options);
        surface = platform->createSurface("test", {}, sdl_test::kDesignFrame);
        ASSERT_NE(surface, nullptr);
    }
    /// The colour at the red quarter of a sprite drawn at (10, 30), after `cover` went over it.
    Rgb underTheCover(const char* image, engine::Quad cover) {
        engine::Renderer& r = surface->renderer();
        const engine::Texture sprite = r.loadImage("quarters.png");
        const engine::Texture over = r.loadImage(image);
        r.beginFrame();
        r.draw(sprite, quad(10, 30, 8, 4));
        r.draw(over, cover);
        r.endFrame();
        EXPECT_TRUE(r.saveFrame(folder / "frame.png"));
        return sdl_test::SavedFrame(folder / "frame.png").at(10, 14);  // engine y 33 is row 14
    }
    testing_support::TempFolder folder{"occlusion"};
    std::unique_ptr<engine::Platform> platform;
    std::unique_ptr<engine::Surface> surface;
};

TEST_F(Occlusion, WhatShowsThroughACoverIsDrawn) {
    EXPECT_EQ(underTheCover("background.png", quad(0, 0, 64, 48)), kBlue) << "an opaque cover hides it";
    EXPECT_FALSE(sdl_test::near(underTheCover("veil.png", quad(0, 0, 64, 48)), kBlue, 40))
        << "a translucent image shows it";
    EXPECT_FALSE(sdl_test::near(underTheCover("background.png", quad(0, 0, 64, 48, 128)), kBlue, 40))
        << "an opaque image drawn half transparent shows it";
    EXPECT_EQ(underTheCover("background.png", quad(20, 0, 64, 48)), kRed) << "a cover that misses a strip shows it";
    EXPECT_EQ(underTheCover("background.png", quad(0, 0, 64, 20)), kRed) << "and so does one that is too short";
}

TEST_F(Occlusion, AFrameWithNoCoverStartsBlack) {
    engine::Renderer& r = surface->renderer();
    r.beginFrame();
    r.draw(r.loadImage("background.png"), quad(0, 0, 64, 48));
    r.endFrame();
    r.beginFrame();
    r.draw(r.loadImage("quarters.png"), quad(10, 30, 8, 4));
    r.endFrame();
    ASSERT_TRUE(r.saveFrame(folder / "frame.png"));
    const sdl_test::SavedFrame frame(folder / "frame.png");
    EXPECT_EQ(frame.at(40, 40), kBlack) << "nothing of the frame before is left";
    EXPECT_EQ(frame.at(10, 14), kRed);
}

}  // namespace
