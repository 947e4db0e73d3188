// The real window, under a display (ctest runs this under a private Xvfb when
// it can). Every test but the first skips with a message when no window opens.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/sdl/sdl_draw_path.h"
#include "platform/engine/sdl/sdl_platform.h"
#include "platform/engine/sdl/sdl_renderer.h"
#include "tests/helpers/frame_probe.h"
#include "tests/helpers/log_capture.h"
#include "tests/helpers/scoped_env.h"

namespace {

using engine::sdl::PlatformOptions;
using sdl_test::ScopedEnv;

// Opens a real window through the platform and checks what reaches it and what comes back: pixels,
// choice of renderer, visible size, a mouse click and clipboard text. Apart from the test that
// expects no window, each one goes through OPEN_OR_SKIP, which fills the fixture's platform and
// surface. The pixel comparisons draw one shared scene twice, in the window and on a headless
// software platform, and compare the two saved frames, so no expected picture is stored. The
// temporary folder holds the fixtures, is the asset folder of both platforms and receives the
// frames.
class Window : public ::testing::Test {
protected:
    void SetUp() override { sdl_test::writeSceneFixtures(folder); }

    /// A windowed platform with its window, or a skip when there is no display.
    bool open(PlatformOptions options) {
        options.assetDir = folder.path().string();
        options.audio = false;
        std::string error;
        platform = engine::sdl::makeWindowedPlatform(options, &error);
        if (!platform) {
            skipReason = error;
            return false;
        }
        // The title carries the process id, so the click test can find this window by name while
        // other runs have theirs open.
        surface = platform->createSurface(title, {}, sdl_test::kDesignFrame);
        if (!surface) {
            skipReason = "the display would not give a window";
            return false;
        }
        return true;
    }
    static PlatformOptions sized(int width, int height, PlatformOptions::Renderer renderer) {
        PlatformOptions options;
        options.size = {float(width), float(height)};
        options.sizeGiven = true;
        options.renderer = renderer;
        return options;
    }
    // The first match wins, so a line logged later by another platform in the same test is not
    // taken for the window's. With none logged, the empty string fails the comparisons and shows
    // up in their messages.
    std::string rendererLine() const {
        for (const auto& line : log.lines)
            if (line.starts_with("renderer: ")) return line;
        return "";
    }
    /// The scene drawn headless, saved and read back.
    std::unique_ptr<sdl_test::SavedFrame> headlessScene() {
        // Software whatever path the window took, so a test of the GPU path is held against
        // software pixels too. The frame goes through a file, and the result outlives the platform
        // and surface, which end with this function.
        PlatformOptions options = sized(64, 48, PlatformOptions::Renderer::Software);
        options.assetDir = folder.path().string();
        auto headless = engine::sdl::makeHeadlessPlatform(options);
        auto memory = headless->createSurface("headless", {}, sdl_test::kDesignFrame);
        sdl_test::drawScene(memory->renderer());
        memory->renderer().saveFrame(folder / "headless.png");
        return std::make_unique<sdl_test::SavedFrame>(folder / "headless.png");
    }
    std::unique_ptr<sdl_test::SavedFrame> windowFrame() {
        // EXPECT rather than ASSERT, because googletest's ASSERT returns without a value and
        // cannot stand in a function that returns one.
        EXPECT_TRUE(surface->renderer().saveFrame(folder / "window.png"));
        return std::make_unique<sdl_test::SavedFrame>(folder / "window.png");
    }
    /// Polls the window's input for up to `limit`, until `enough` says so.
    template <class Enough>
    std::vector<engine::InputEvent> pollUntil(Enough enough, std::chrono::milliseconds limit = std::chrono::seconds(2)) {
        std::vector<engine::InputEvent> events;
        const auto end = std::chrono::steady_clock::now() + limit;
        // The condition is asked before each poll, and running out of time is no failure here: the
        // caller gets what came and must check it. A condition that never holds makes this a plain
        // wait that keeps the window's events served.
        while (std::chrono::steady_clock::now() < end && !enough(events)) {
            platform->pollInput(events);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return events;
    }

    // Members are destroyed from the last to the first: the surface goes before the platform that
    // made it, and the log capture and the folder outlast both.
    testing_support::TempFolder folder{"sdl-window"};
    const std::string title = "vantrell-window-test-" + std::to_string(::getpid());
    testing_support::LogCapture log;
    std::string skipReason;
    std::unique_ptr<engine::Platform> platform;
    std::unique_ptr<engine::Surface> surface;
};

// A macro because GTEST_SKIP returns from the function it stands in: inside open() it would leave
// only open(), and the test would go on with a null surface.
#define OPEN_OR_SKIP(options)            \
    do {                                 \
        if (!open(options)) {            \
            GTEST_SKIP() << skipReason;  \
        }                                \
    } while (false)

TEST_F(Window, WithoutADisplayTheErrorPointsToHeadless) {
    // Forcing x11 keeps SDL from falling back to another video driver, which could open a window
    // despite the unusable display.
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    ScopedEnv display("DISPLAY", ":9876");
    std::string error;
    EXPECT_EQ(engine::sdl::makeWindowedPlatform({}, &error), nullptr);
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
}

TEST_F(Window, SoftwarePathDrawsExactlyTheHeadlessPixels) {
    OPEN_OR_SKIP(sized(64, 48, PlatformOptions::Renderer::Software));
    EXPECT_EQ(rendererLine(), "renderer: software (asked for with --renderer software)");
    sdl_test::drawScene(surface->renderer());
    auto window = windowFrame();
    auto headless = headlessScene();
    ASSERT_TRUE(window->ok() && headless->ok());
    EXPECT_TRUE(window->samePixels(*headless));
}

TEST_F(Window, AnUncoveredWindowIsDrawnWholeAndAFrameThatChangedNothingIsNot) {
    OPEN_OR_SKIP(sized(64, 48, PlatformOptions::Renderer::Software));
    auto& renderer = dynamic_cast<engine::sdl::SdlRenderer&>(surface->renderer());
    sdl_test::drawScene(renderer);
    std::vector<engine::InputEvent> events;
    platform->pollInput(events);
    // This exposure has to be used up first. Left pending, it could make the next frame a whole
    // repaint, and the unchanged frame below could not be told from it.
    if (platform->takeRedrawRequest()) sdl_test::drawScene(renderer);  // the window's own first exposure
    sdl_test::drawScene(renderer);
    EXPECT_FALSE(renderer.lastRepaint().whole);
    EXPECT_TRUE(renderer.lastRepaint().parts.empty());

    // Stands in for another window moving away. The scene is still the same, so only the exposure
    // can account for the whole repaint that follows.
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    ASSERT_EQ(SDL_PushEvent(&exposed), 1);
    platform->pollInput(events);
    ASSERT_TRUE(platform->takeRedrawRequest());
    sdl_test::drawScene(renderer);
    EXPECT_TRUE(renderer.lastRepaint().whole) << "the window holds none of the last frame";
    auto window = windowFrame();
    auto headless = headlessScene();
    ASSERT_TRUE(window->ok() && headless->ok());
    EXPECT_TRUE(window->samePixels(*headless));
}

TEST_F(Window, GpuPathDrawsTheSameSceneAndKeepsItAfterPresenting) {
    OPEN_OR_SKIP(sized(64, 48, PlatformOptions::Renderer::Gpu));
    // Asking for the GPU may still end in another renderer, so the logged line decides whether
    // there is anything to test.
    if (!rendererLine().starts_with("renderer: gpu")) GTEST_SKIP() << "no accelerated renderer here: " << rendererLine();
    sdl_test::drawScene(surface->renderer());
    auto window = windowFrame();
    auto headless = headlessScene();
    ASSERT_EQ(window->width(), 64);
    ASSERT_EQ(window->height(), 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_TRUE(sdl_test::near(window->at(x, y), headless->at(x, y)))
                << "at " << x << "," << y << ": " << window->at(x, y) << " against " << headless->at(x, y);
}

TEST_F(Window, AutoSaysWhichPathAndWhy) {
    PlatformOptions options = sized(64, 48, PlatformOptions::Renderer::Auto);
    OPEN_OR_SKIP(options);
    const std::string line = rendererLine();
    EXPECT_TRUE(line.starts_with("renderer: gpu (") || line.starts_with("renderer: software (")) << line;
    // Only the case without a device has one certain answer. With a device present either path is
    // accepted, as long as the line gives a reason.
    if (!engine::sdl::hasGpuDevice()) {
        EXPECT_EQ(line, "renderer: software (no GPU render device)");
    }
}

TEST_F(Window, VisibleSizeIsTheWindowShapeStretchedToItsPixels) {
    PlatformOptions options;
    options.size = {640, 360};
    options.fit = engine::Fit::Stretch;
    options.renderer = PlatformOptions::Renderer::Software;
    OPEN_OR_SKIP(options);
    const engine::Size visible = surface->visibleSize();
    // The height stays 768 and the width follows the window's shape: 768 * 640 / 360 = 1365.33,
    // kept as 1365.
    EXPECT_EQ(visible, (engine::Size{1365, 768}));

    engine::Renderer& r = surface->renderer();
    const engine::Texture background = r.loadImage("background.png");
    r.setViewSize(visible);
    r.beginFrame();
    // Half of 1365 x 768 points is 682.5 x 384, which covers 320 x 180 of the window's pixels.
    // Engine points count up from the bottom and the saved rows down from the top, so the quad
    // fills columns 0 to 319 and rows 180 to 359. The checks below sit just inside that corner and
    // one pixel clear of it outside.
    r.draw(background, sdl_test::quad(0, 0, visible.width / 2, visible.height / 2));
    r.endFrame();
    auto frame = windowFrame();
    ASSERT_EQ(frame->width(), 640);
    ASSERT_EQ(frame->height(), 360);
    EXPECT_EQ(frame->at(0, 359), (sdl_test::Rgb{0, 0, 200})) << "the lower left quarter";
    EXPECT_EQ(frame->at(319, 180), (sdl_test::Rgb{0, 0, 200}));
    EXPECT_EQ(frame->at(321, 180), (sdl_test::Rgb{0, 0, 0}));
    EXPECT_EQ(frame->at(319, 178), (sdl_test::Rgb{0, 0, 0}));
}

TEST_F(Window, AMouseClickIsTouchZeroInEnginePoints) {
    if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    OPEN_OR_SKIP(sized(64, 48, PlatformOptions::Renderer::Software));
    sdl_test::drawScene(surface->renderer());
    pollUntil([](auto&) { return false; }, std::chrono::milliseconds(200));  // let the window be mapped
    // The anchors match the whole title, and %1 is the first window the search found, so 16 12
    // counts from that window's top left corner.
    const std::string click = "xdotool search --name '^" + title + "$' mousemove --window %1 16 12 click 1";
    ASSERT_EQ(std::system(click.c_str()), 0) << click;
    auto events = pollUntil([](const std::vector<engine::InputEvent>& e) {
        return e.size() >= 2 && e.back().kind == engine::InputEvent::Kind::Ended;
    });
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().kind, engine::InputEvent::Kind::Began);
    EXPECT_EQ(events.back().kind, engine::InputEvent::Kind::Ended);
    // Holds for every event between press and release too: the y of 12 from the top becomes 48 -
    // 12 = 36 from the bottom.
    for (const auto& e : events) {
        EXPECT_EQ(e.id, 0);
        EXPECT_FLOAT_EQ(e.point.x, 16);
        EXPECT_FLOAT_EQ(e.point.y, 36) << "12 down from the top of a 48-high view";
    }
    EXPECT_FALSE(platform->quitRequested());
}

TEST_F(Window, ClipboardTextReachesTheSystem) {
    OPEN_OR_SKIP(sized(64, 48, PlatformOptions::Renderer::Software));
    platform->setClipboardText("Vantrell and a link");
    // Read through SDL directly, not through the platform under test. SDL hands over an allocated
    // string, and the EXPECT lets the test go on to free it even when the text differs.
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "Vantrell and a link");
    SDL_free(text);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Googletest does not count a skipped test as failed, so a run where no window opens can still
    // return 0.
    return RUN_ALL_TESTS();
}
