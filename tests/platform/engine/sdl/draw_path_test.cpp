// Which drawing path a window takes, the window's visible size, and where quads land.

#include <gtest/gtest.h>

#include <array>

#include "platform/engine/sdl/sdl_draw_path.h"
#include "platform/engine/sdl/sdl_view.h"

namespace {

using engine::sdl::DrawPath;
using Requested = engine::sdl::PlatformOptions::Renderer;

// Tables of inputs are run through plain functions, with no window or GL context opened. The
// drawing path is settled in two steps: decideBeforeProbe answers when the request and the machine
// are enough, and otherwise leaves the optional empty so that decideAfterProbe judges by the
// driver and GL renderer names. The size tests then cover how a window's shape becomes a visible
// size, and the last test how ViewTransform turns engine quads, with y upwards, into pixel
// rectangles with y downwards.
TEST(DrawPath, RasterisersThatRunOnTheCpuAreRecognised) {
    struct Case { const char* renderer; bool software; };
    // The AMD name contains "LLVM" although it is a real GPU, so matching on that word alone would
    // send such cards to the software path.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"Software Rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::sdl::isSoftwareRasterizer(c.renderer), c.software) << c.renderer;
}

TEST(DrawPath, ChoiceFollowsTheRequestAndTheMachine) {
    // An explicit Software request wins even with a GPU device present; Auto gives the same answer
    // only when there is none.
    EXPECT_EQ(engine::sdl::decideBeforeProbe(Requested::Software, true)->path, DrawPath::Software);
    EXPECT_EQ(engine::sdl::decideBeforeProbe(Requested::Auto, false)->path, DrawPath::Software);
    EXPECT_FALSE(engine::sdl::decideBeforeProbe(Requested::Auto, true).has_value()) << "a GPU device: probe GL";
    EXPECT_FALSE(engine::sdl::decideBeforeProbe(Requested::Gpu, false).has_value()) << "asked for: try it anyway";

    struct Case { Requested requested; const char* driver; const char* gl; DrawPath path; };
    // llvmpipe appears twice because the request decides: Auto turns it down for the software
    // path, while Gpu keeps it.
    const Case cases[] = {
        {Requested::Auto, "opengl", "Mesa Intel(R) UHD Graphics 620", DrawPath::Gpu},
        {Requested::Auto, "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", DrawPath::Software},
        {Requested::Gpu, "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", DrawPath::Gpu},
        {Requested::Auto, "software", "", DrawPath::Software},
        {Requested::Gpu, "", "", DrawPath::Software},
    };
    for (const Case& c : cases) {
        const auto choice = engine::sdl::decideAfterProbe(c.requested, c.driver, c.gl);
        EXPECT_EQ(choice.path, c.path) << c.driver << " / " << c.gl;
        EXPECT_FALSE(choice.reason.empty());
    }
}

TEST(VisibleSize, IsTheWindowShapeAtTheDesignFrameHeight) {
    constexpr engine::Size frame{1024, 768};
    EXPECT_EQ(engine::sdl::shapeAtFrameHeight(frame, 1024, 768), (engine::Size{1024, 768}));
    // 1920 / 1080 * 768 is 1365.33, and the width comes out whole, as 1365.
    EXPECT_EQ(engine::sdl::shapeAtFrameHeight(frame, 1920, 1080), (engine::Size{1365, 768}));
    EXPECT_EQ(engine::sdl::shapeAtFrameHeight(frame, 2048, 1536), (engine::Size{1024, 768})) << "a HiDPI-sized window too";
    EXPECT_EQ(engine::sdl::shapeAtFrameHeight(frame, 800, 0), (engine::Size{1024, 768})) << "no shape: the design size";
    EXPECT_EQ(engine::sdl::shapeAtFrameHeight({600, 800}, 1920, 1080), (engine::Size{1422, 800})) << "another game's frame";
}

TEST(VisibleSize, KeptIsTheDesignFrameFittedInTheScreen) {
    struct Case { engine::Size frame, screen, visible; };
    // The scale is the smaller of the two screen-to-frame ratios, and may exceed 1. For 1024x768
    // on 915x412 that is 412 / 768, giving a width of about 549.3, left unrounded; for 600x800 on
    // 1920x1080 it is 1.35, giving 810x1080. A screen with no width yields the design frame
    // itself.
    const Case cases[] = {
        {{1024, 768}, {1024, 768}, {1024, 768}},
        {{1024, 768}, {1365, 768}, {1024, 768}},
        {{1024, 768}, {1024, 1280}, {1024, 768}},
        {{1024, 768}, {915, 412}, {412.0f / 768.0f * 1024.0f, 412}},
        {{600, 800}, {1920, 1080}, {1080.0f / 800.0f * 600.0f, 1080}},
        {{600, 800}, {600, 1000}, {600, 800}},
        {{600, 800}, {0, 1000}, {600, 800}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::sdl::visibleSizeFor(engine::Fit::Keep, c.frame, c.screen, nullptr), c.visible)
            << c.frame.width << "x" << c.frame.height << " on " << c.screen.width << "x" << c.screen.height;
}

TEST(ViewTransform, EnginePointsBecomeWholeYDownPixels) {
    engine::sdl::ViewTransform view;
    view.set({400, 300}, 800, 600);  // two pixels a point
    struct Case { std::array<float, 4> quad; SDL_FRect rect; SDL_RendererFlip flip; };
    // The first quad's top is at 20 points, so its pixel y is 600 - 20 * 2 = 560. A negative width
    // or height extends back from the given point and becomes a flip: x 30 with width -10 covers
    // 20 to 30, hence pixel 40, width 20. In the last case the edges are rounded, not the size:
    // top 589.4 and bottom 599.6 become 589 and 600, so the height is 11 although 5.1 points are
    // 10.2 pixels.
    const Case cases[] = {
        {{0, 0, 10, 20}, {0, 560, 20, 40}, SDL_FLIP_NONE},
        {{0, 280, 10, 20}, {0, 0, 20, 40}, SDL_FLIP_NONE},
        {{30, 0, -10, 20}, {40, 560, 20, 40}, SDL_FLIP_HORIZONTAL},
        {{0, 20, 10, -20}, {0, 560, 20, 40}, SDL_FLIP_VERTICAL},
        {{10.3f, 0.2f, 5.1f, 5.1f}, {21, 589, 10, 11}, SDL_FLIP_NONE},  // edges round to the nearest pixel
    };
    for (const Case& c : cases) {
        const auto p = view.toPixels({c.quad[0], c.quad[1], c.quad[2], c.quad[3], 255, {}});
        EXPECT_FLOAT_EQ(p.rect.x, c.rect.x);
        EXPECT_FLOAT_EQ(p.rect.y, c.rect.y);
        EXPECT_FLOAT_EQ(p.rect.w, c.rect.w);
        EXPECT_FLOAT_EQ(p.rect.h, c.rect.h);
        EXPECT_EQ(p.flip, c.flip);
    }
    EXPECT_TRUE(view.outside(view.toPixels({10000, 10000, 50, 50, 255, {}}).rect));
    // This quad covers pixels -10 to 10 across and 590 to 610 down, so a corner of it still shows;
    // partly off the view is not outside.
    EXPECT_FALSE(view.outside(view.toPixels({-5, -5, 10, 10, 255, {}}).rect));
}

}  // namespace
