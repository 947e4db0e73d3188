// --watch in a real window (ctest runs this under a private Xvfb when it can): a game
// the built-in player recorded plays to the same result record as --verify gives; Space
// holds the frame and plays on from it; 4 plays faster; the window's own clicks never
// reach the game; R starts the recording again, to the same end. Skips, saying why,
// without a display or xdotool.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "tests/helpers/run_program.h"
#include "tests/helpers/running_game.h"

namespace {

using app_testing::firstLine;
using app_testing::runProgram;
using app_testing::RunningGame;
using app_testing::waitFor;
using app_testing::whyNoWindowTest;
using testing_support::readFile;
using testing_support::TempFolder;
using namespace std::chrono_literals;

/// The trace's "result" record that `--verify`'s line names: "FRAME\tresult\tSCORE\tHITS\tWRONG\tEND".
std::string resultRecordOf(const std::string& verdict) {
    std::smatch m;
    const std::regex game(R"re("frame":(\d+),"score":(\d+),"good_hits":(\d+),"wrong_shots":(\d+),"end":"(\w+)")re");
    if (!std::regex_search(verdict, m, game)) return {};
    return m[1].str() + "\tresult\t" + m[2].str() + "\t" + m[3].str() + "\t" + m[4].str() + "\t" + m[5].str() + "\n";
}

/// The frame a watch log line names ("watch: paused at frame 12"), or -1 before it is traced.
long frameNamed(const std::string& trace, const std::string& line) {
    const auto at = trace.find("\tlog\t" + line);
    if (at == std::string::npos) return -1;
    return std::stol(trace.substr(at + 5 + line.size()));
}

TEST(WatchWindow, PlaysARecordingToItsVerifiedEndPausedHoldsTheFrameAndRStartsAgain) {
    if (const std::string why = whyNoWindowTest({"xdotool"}); !why.empty()) GTEST_SKIP() << why;

    TempFolder dir("watch-window");
    // A short game: the built-in player hits a few robbers, then waits too long.
    std::filesystem::create_directory(dir.path() / "games");
    const auto made = runProgram(dir, "--headless --autoplay=1500 --game-seed 11 --record-games games --frames 3000 "
                                      "--settings made.json");
    ASSERT_EQ(made.status, 0) << made.errors;
    const std::string recording = dir / "games/game-11.txt";
    const auto verified = runProgram(dir, "--verify games/game-11.txt");
    ASSERT_EQ(verified.status, 0) << verified.errors;
    const std::string result = resultRecordOf(verified.out);
    ASSERT_FALSE(result.empty()) << verified.out;

    RunningGame game(dir, {"--watch", recording, "--trace", "t.txt", "--renderer", "software"});
    ASSERT_GT(game.pid(), 0);
    const std::string trace = dir / "t.txt";
    const std::string window = firstLine("timeout 20 xdotool search --sync --pid " + std::to_string(game.pid()));
    ASSERT_FALSE(window.empty()) << "no window appeared\n" << readFile(dir / "output.txt");
    auto key = [&](const char* name) { std::system(("xdotool key --window " + window + " " + name).c_str()); };

    // Held: the frame it paused at is the frame it plays on from, however long it waited.
    key("space");
    ASSERT_TRUE(waitFor([&] { return frameNamed(readFile(trace), "watch: paused at frame ") >= 0; }))
        << readFile(trace);
    const long paused = frameNamed(readFile(trace), "watch: paused at frame ");
    // A click where no robber ever stands, while paused and after: the viewer's, not the game's.
    std::system(("xdotool mousemove --window " + window + " 300 700 click --window " + window + " 1").c_str());
    std::this_thread::sleep_for(1s);
    key("space");
    ASSERT_TRUE(waitFor([&] { return frameNamed(readFile(trace), "watch: playing at 1x from frame ") >= 0; }))
        << readFile(trace);
    EXPECT_EQ(frameNamed(readFile(trace), "watch: playing at 1x from frame "), paused) << readFile(trace);

    key("4");
    ASSERT_TRUE(waitFor([&] { return frameNamed(readFile(trace), "watch: playing at 4x from frame ") >= 0; }))
        << readFile(trace);
    ASSERT_TRUE(waitFor([&] { return readFile(trace).find("\tresult\t") != std::string::npos; }, 60s))
        << readFile(trace);
    EXPECT_NE(readFile(trace).find(result), std::string::npos) << "--verify: " << verified.out << readFile(trace);
    EXPECT_TRUE(waitFor([&] { return readFile(trace).find("\tlog\twatch: the recording ended at frame ") !=
                                     std::string::npos; }));
    EXPECT_EQ(readFile(trace).find("\t300\t68\n"), std::string::npos) << "the viewer's click reached the game";

    // Again from the start, at the speed chosen, to the same end.
    key("r");
    ASSERT_TRUE(waitFor([&] { return readFile(trace).find("\tlog\twatch: started again at 4x") != std::string::npos; }))
        << readFile(trace);
    EXPECT_TRUE(waitFor([&] { return readFile(trace).find(result) != std::string::npos; }, 60s)) << readFile(trace);

    EXPECT_EQ(game.stop(), 0) << readFile(dir / "output.txt");
}

}  // namespace
