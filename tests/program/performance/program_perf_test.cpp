// The built program: --benchmark prints its one line headless and in a window; the
// software path in a window draws exactly the headless pixels; no asset file is read
// twice in a run (counted with strace when it is installed).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/helpers/frame_probe.h"
#include "tests/helpers/run_program.h"
#include "tests/helpers/temp_folder.h"

namespace {

using app_testing::Outcome;
using app_testing::runProgram;
using testing_support::readFile;
using testing_support::TempFolder;

const std::string kNumber = "[0-9]+(\\.[0-9]+)?";

TEST(BenchmarkMode, HeadlessPrintsOneLineWithFramesPerSecond) {
    TempFolder dir("bench-headless");
    const Outcome run = runProgram(dir, "--headless --benchmark 0.3");
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::regex line("benchmark renderer=headless startup_ms=" + kNumber + " frames=[0-9]+ cpu_ms_per_frame=" +
                          kNumber + " frames_per_second=" + kNumber + " peak_rss_mb=" + kNumber +
                          " idle_cpu_pct=" + kNumber + " longest_frame_at_play_ms=" + kNumber +
                          " longest_frame_at_board_ms=" + kNumber + " longest_frame_at_menu_ms=" + kNumber + "\n");
    EXPECT_TRUE(std::regex_match(run.out, line)) << run.out;
}

TEST(BenchmarkMode, AWindowPrintsOneLineWithItsDrawingPath) {
    TempFolder dir("bench-window");
    const Outcome run = runProgram(dir, "--benchmark 0.5", "SDL_AUDIODRIVER=dummy");
    if (run.status == 2) GTEST_SKIP() << "no window here: " << run.errors;
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::regex line("benchmark renderer=(software|gpu) startup_ms=" + kNumber + " frames=([0-9]+) cpu_ms_per_frame=(" +
                          kNumber + ") drawn=([0-9]+) cpu_ms_per_drawn_frame=(" + kNumber + ") fps=" + kNumber +
                          " peak_rss_mb=" + kNumber + " idle_cpu_pct=" + kNumber +
                          " longest_frame_at_play_ms=(" + kNumber + ") longest_frame_at_board_ms=(" + kNumber +
                          ") longest_frame_at_menu_ms=(" + kNumber + ")\n");
    std::smatch figures;
    ASSERT_TRUE(std::regex_match(run.out, figures, line)) << run.out;
    // Only a changed picture is drawn, never twice in a tick; the CPU of the measured
    // play is the same whether shared among its ticks or among its drawn frames.
    const long ticks = std::stol(figures[3]), drawn = std::stol(figures[6]);
    EXPECT_LE(drawn, ticks) << run.out;
    const double playCpuMs = std::stod(figures[4]) * double(ticks);
    EXPECT_NEAR(std::stod(figures[7]) * double(std::max(1L, drawn)), playCpuMs, 0.01 * playCpuMs + 0.05) << run.out;
    // Each scene change was reached and takes frames.
    for (int change : {12, 14, 16}) EXPECT_GT(std::stod(figures[change]), 0.0) << change << ": " << run.out;
}

TEST(BenchmarkMode, RefusesWhatWouldFightItsOwnGame) {
    TempFolder dir("bench-refused");
    for (const char* args : {"--benchmark 0", "--benchmark -3", "--benchmark ten", "--benchmark 2 --frames 100"}) {
        const Outcome run = runProgram(dir, std::string("--headless ") + args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_NE(run.errors.find("--benchmark"), std::string::npos) << args << ": " << run.errors;
    }
}

TEST(DrawingPaths, TheGameDrawsTheSamePixelsHeadlessAndInASoftwareWindow) {
    TempFolder dir("same-pixels");
    const Outcome headless = runProgram(dir, "--headless --frames 0 --screenshot 0:headless.png --settings s.json");
    ASSERT_EQ(headless.status, 0) << headless.errors;
    const Outcome window =
        runProgram(dir, "--renderer software --frames 0 --screenshot 0:window.png --settings s.json", "SDL_AUDIODRIVER=dummy");
    if (window.status == 2) GTEST_SKIP() << "no window here, so no software-path frame to compare: " << window.errors;
    ASSERT_EQ(window.status, 0) << window.errors;
    const sdl_test::SavedFrame a(dir / "headless.png"), b(dir / "window.png");
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differing += a.at(x, y) != b.at(x, y);
    EXPECT_EQ(differing, 0) << "pixels of the menu's first frame differ between the paths";
}

/// How often each file under `folder` was opened, from an strace log of openat calls.
std::map<std::string, int> opensUnder(const std::string& log, const std::string& folder) {
    std::map<std::string, int> opens;
    std::istringstream lines(log);
    const std::regex call("openat\\([^\"]*\"([^\"]+)\".*\\) = ([0-9]+)");
    std::smatch match;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, match, call) && match[1].str().starts_with(folder)) ++opens[match[1].str()];
    return opens;
}

TEST(StartUp, NoAssetFileIsReadTwice) {
    if (std::system("command -v strace > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    TempFolder dir("asset-reads");
    const std::string assets = VANTRELL_TEST_ASSETS;
    const std::string game = "--autoplay --seed 1 --settings s.json --assets '" + assets + "'";
    // A leak checker cannot run under strace (sanitizer builds).
    const std::string strace = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -e trace=openat";
    // Headless, through several games; in a window (when there is a display) into the
    // first game, with the sounds read too.
    const Outcome headless =
        runProgram(dir, "--headless --frames 3000 " + game, strace + " -o headless.strace");
    ASSERT_EQ(headless.status, 0) << headless.errors;
    const Outcome window =
        runProgram(dir, "--frames 200 " + game, "SDL_AUDIODRIVER=dummy " + strace + " -o window.strace");
    for (const char* log : {"headless.strace", "window.strace"}) {
        if (std::string(log) == "window.strace" && window.status == 2) continue;
        const auto opens = opensUnder(readFile(dir / log), assets);
        EXPECT_GT(opens.size(), 40u) << log << ": the images, the font and the sounds";
        for (const auto& [file, times] : opens) EXPECT_EQ(times, 1) << log << ": " << file;
    }
}

}  // namespace
