// The whole game played twice side by side on the headless software screen, once
// drawing only what changed and once drawing every frame whole: after every frame
// either draws, both hold the same pixels. The replay is the golden one with a pause
// put in: the menu, the fade into a game, good hits and their popups, the pause menu
// and back, the robbers' strike, the score board and the way home.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/runner.h"
#include "platform/engine/sdl/sdl_platform.h"
#include "platform/engine/sdl/sdl_renderer.h"
#include "tests/helpers/command_line.h"
#include "tests/helpers/temp_folder.h"
#include "tests/helpers/trace_records.h"

namespace {

using testing_support::TempFolder;

constexpr long kPauseAt = 300, kResumeAt = 360, kPauseFrames = 80;

/// The golden replay with a tap on the pause area at kPauseAt, one on Resume at
/// kResumeAt, and every later touch kPauseFrames later, so the game goes on as it did;
/// its points are the design frame's times `scale`, a screen's engine points.
std::string replayWithAPause(float scale) {
    std::ifstream in(VANTRELL_GOLDEN_REPLAY);
    std::ostringstream out;
    std::string line;
    bool paused = false;
    auto touch = [&](long frame, const std::string& kind, float x, float y) {
        out << frame << ' ' << kind << " 0 " << x * scale << ' ' << y * scale << '\n';
    };
    auto tap = [&](long frame, float x, float y) {
        touch(frame, "began", x, y);
        touch(frame + 2, "ended", x, y);
    };
    while (std::getline(in, line)) {
        long frame = 0;
        std::istringstream words(line);
        if (line.empty() || line[0] == '#' || !(words >> frame)) {
            out << line << '\n';
            continue;
        }
        if (frame > kPauseAt && !paused) {
            tap(kPauseAt, 512, 350);
            tap(kResumeAt, 500, 430);
            paused = true;
        }
        if (paused) frame += kPauseFrames;
        std::string kind;
        int id = 0;
        float x = 0, y = 0;
        words >> kind >> id >> x >> y;
        touch(frame, kind, x, y);
    }
    return out.str();
}

/// One headless run of the game, drawn after every frame whose picture changed.
struct GameRun {
    GameRun(const std::vector<std::string>& args, const std::string& settingsPath, bool changesOnly) {
        const app::CommandLine line = testing_support::parseArgs(args);
        options = line.options;
        engine::sdl::PlatformOptions screen;
        screen.assetDir = options.assetDir;
        screen.size = options.size;
        screen.sizeGiven = true;
        screen.fit = options.fit;
        std::string error;
        session = app::Session::create(options, engine::SettingsFile::resolve(settingsPath),
                                       engine::sdl::makeHeadlessPlatform(screen), &error);
        EXPECT_TRUE(session) << error;
        if (!session) return;
        session->engine().trace().captureTo(&trace);
        EXPECT_TRUE(session->launch(application));
        renderer = dynamic_cast<engine::sdl::SdlRenderer*>(session->engine().renderer());
        EXPECT_NE(renderer, nullptr);
        if (renderer) renderer->setRedrawsChangesOnly(changesOnly);
    }
    /// Runs a frame; true when it drew (as a window would: when the picture changed).
    bool step(bool draw) {
        session->step(1.0 / 60.0);
        if (draw) session->engine().draw();
        return draw;
    }
    bool read() { return renderer->readFrame(pixels, width, height); }

    app::Options options;
    std::vector<std::string> trace;
    AppDelegate application;
    std::unique_ptr<app::Session> session;
    engine::sdl::SdlRenderer* renderer = nullptr;
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
};

int times(const std::vector<std::string>& trace, const std::string& what) {
    int found = 0;
    for (const std::string& record : testing_support::recordTexts(trace)) found += record.starts_with(what);
    return found;
}

/// The first pixel where two frames differ, said for a failure message.
std::string firstDifference(const GameRun& a, const GameRun& b) {
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i] != b.pixels[i]) {
            std::ostringstream out;
            out << "at (" << i % std::size_t(a.width) << ", " << i / std::size_t(a.width) << ") " << std::hex
                << a.pixels[i] << " drawing changes only, " << b.pixels[i] << " drawing whole";
            return out.str();
        }
    return "none";
}

struct Screen {
    const char* size;
    const char* fit;
    float scale;  // of the design frame's points to the screen's engine points
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.size << " --fit " << screen.fit; }

class RepaintReplay : public ::testing::TestWithParam<Screen> {};

TEST_P(RepaintReplay, DrawingOnlyWhatChangedGivesTheWholeFramesPixelsFrameByFrame) {
    TempFolder dir("repaint-replay");
    testing_support::writeFile(dir / "replay.txt", replayWithAPause(GetParam().scale));
    const std::vector<std::string> args = {"--headless", "--size", GetParam().size, "--fit", GetParam().fit,
                                           "--assets", VANTRELL_TEST_ASSETS, "--replay", dir / "replay.txt"};
    GameRun partial(args, dir / "a.json", true), whole(args, dir / "b.json", false);
    ASSERT_TRUE(partial.renderer && whole.renderer);

    int drawn = 0, inParts = 0, empty = 0;
    for (long frame = 1; frame <= 1150 + kPauseFrames; ++frame) {
        const bool draw = partial.session->engine().needsRedraw();
        partial.step(draw);
        whole.step(draw);
        if (!draw) continue;
        ++drawn;
        const engine::sdl::Repaint& repaint = partial.renderer->lastRepaint();
        if (!repaint.whole) ++(repaint.parts.empty() ? empty : inParts);
        ASSERT_TRUE(partial.read() && whole.read());
        ASSERT_TRUE(partial.pixels == whole.pixels)
            << "frame " << frame << " differs " << firstDifference(partial, whole) << "; " << repaint.parts.size()
            << " parts drawn again";
    }
    // The board pauses the engine too.
    EXPECT_EQ(times(partial.trace, "engine\tpause"), 2) << "the replay did not pause before the board";
    EXPECT_EQ(times(partial.trace, "result\t"), 1) << "the game never ended on the board";
    EXPECT_EQ(times(partial.trace, "scene\tMainScreen"), 2) << "the replay never went home";
    // The comparison means something only where frames were drawn in parts.
    EXPECT_GT(inParts, drawn / 3) << drawn << " frames drawn, " << empty << " with nothing changed";
}

INSTANTIATE_TEST_SUITE_P(Screens, RepaintReplay,
                         ::testing::Values(Screen{"1024x768", "stretch", 1.0f}, Screen{"800x450", "keep", 450.0f / 768.0f}),
                         [](const auto& screen) {
                             return std::string(screen.param.fit) == "keep" ? std::string("WideWithMargins")
                                                                          : std::string("TheDesignFrame");
                         });

}  // namespace
