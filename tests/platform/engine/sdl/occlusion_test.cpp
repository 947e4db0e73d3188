// Only an opaque picture over the whole output hides what was drawn before it;
// anything else lets it show, exactly as if every draw had been made.

#include <gtest/gtest.h>

#include "tests/helpers/frame_probe.h"
#include "tests/helpers/headless_scene.h"

namespace {

using sdl_test::quad;
using sdl_test::Rgb;

constexpr Rgb kBlue{0, 0, 200}, kRed{255, 0, 0}, kBlack{0, 0, 0};

// background.png: opaque blue; quarters.png: red upper left; veil.png: translucent blue.
class Occlusion : public sdl_test::HeadlessScene {
protected:
    void SetUp() override {
        HeadlessScene::SetUp();
        sdl_test::writePng(folder / "veil.png", 64, 48, [](int, int) { return SDL_Color{0, 0, 200, 128}; });
    }
    /// The colour at the red quarter of a sprite drawn at (10, 30), after `cover` went over it.
    Rgb underTheCover(const char* image, engine::Quad cover) {
        engine::Renderer& r = renderer();
        const engine::Texture sprite = r.loadImage("quarters.png");
        const engine::Texture over = r.loadImage(image);
        r.beginFrame();
        r.draw(sprite, quad(10, 30, 8, 4));
        r.draw(over, cover);
        r.endFrame();
        EXPECT_TRUE(r.saveFrame(folder / "frame.png"));
        return sdl_test::SavedFrame(folder / "frame.png").at(10, 14);  // engine y 33 is row 14
    }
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
