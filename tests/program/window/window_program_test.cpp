// The built program in a real window (ctest runs this under a private Xvfb when
// it can): a click on the play button starts a game and Escape pauses it, all
// seen in the trace; a game the built-in player plays while clicks come in replays
// headless to the same trace; a second copy on the same settings shows a message box
// and exits. Skips, saying why, without a display or xdotool.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/key_mapper.h"
#include "tests/helpers/run_program.h"
#include "tests/helpers/running_game.h"

namespace {

using app_testing::commandOutput;
using app_testing::firstLine;
using app_testing::runProgram;
using app_testing::RunningGame;
using app_testing::waitFor;
using app_testing::whyNoWindowTest;
using testing_support::linesOf;
using testing_support::readFile;
using testing_support::TempFolder;
using namespace std::chrono_literals;

TEST(WindowProgram, AClickOnPlayStartsAGameAndEscapePausesIt) {
    if (const std::string why = whyNoWindowTest({"xdotool"}); !why.empty()) GTEST_SKIP() << why;

    TempFolder dir("window-program");
    RunningGame game(dir, {"--trace", "t.txt", "--settings", "s.json", "--renderer", "software"});
    ASSERT_GT(game.pid(), 0);
    const std::string trace = dir / "t.txt";
    auto traced = [&](const std::string& record) { return readFile(trace).find(record) != std::string::npos; };

    const std::string window = firstLine("timeout 20 xdotool search --sync --pid " + std::to_string(game.pid()));
    ASSERT_FALSE(window.empty()) << "no window appeared\n" << readFile(dir / "output.txt");
    ASSERT_TRUE(waitFor([&] { return traced("\tscene\tMainScreen\n"); })) << readFile(trace);

    // The play button's centre, design point (489, 210), in the 1024x768 window (y down). The
    // pointer comes in first: a click just as the window gains the focus only brings it forward,
    // and a busy machine may hand the game the focus and the click at once, so the click is
    // tried again until the game begins (the first that the game takes must start it).
    ASSERT_EQ(std::system(("xdotool mousemove --window " + window + " 489 558 sleep 0.5").c_str()), 0);
    ASSERT_TRUE(waitFor([&] {
        if (traced("\tscene\tPlay_Area\n")) return true;
        std::system(("xdotool click --window " + window + " 1").c_str());
        return waitFor([&] { return traced("\tscene\tPlay_Area\n"); }, 2s);
    })) << "no game began after the click\n" << readFile(trace);
    EXPECT_EQ(readFile(trace).find("\ttouch\tended\t0\t"), readFile(trace).rfind("\ttouch\tended\t0\t"))
        << "a click on play that the game took did not start a game\n" << readFile(trace);

    // Escape does nothing while the fade runs, so it is pressed until its touch shows.
    const std::string escape = "\ttouch\tbegan\t" + std::to_string(app::KeyMapper::touchId(engine::Key::Escape)) + "\t";
    ASSERT_TRUE(waitFor([&] {
        if (traced(escape)) return true;
        std::system(("xdotool key --window " + window + " Escape").c_str());
        std::this_thread::sleep_for(250ms);
        return traced(escape);
    })) << readFile(trace);
    EXPECT_TRUE(waitFor([&] { return traced("\tengine\tpause\n"); })) << readFile(trace);

    EXPECT_EQ(game.stop(), 0) << readFile(dir / "output.txt");
}

// A window runs on real time, but its game is the headless one: the built-in player
// plays while xdotool clicks into the window (wrong shots, hits, taps in a fade), and
// the record of it, played headless, writes the window's trace record for record. The
// only records the window adds are the drawing path it chose ("renderer: ..."), which
// a headless run never logs.
TEST(WindowProgram, AGameRecordedInAWindowUnderClicksReplaysHeadlessToTheSameTrace) {
    if (const std::string why = whyNoWindowTest({"xdotool"}); !why.empty()) GTEST_SKIP() << why;

    TempFolder dir("window-replay");
    RunningGame game(dir, {"--autoplay", "--seed", "7", "--record", "r.txt", "--trace", "w.txt", "--settings",
                           "w.json", "--renderer", "software"});
    ASSERT_GT(game.pid(), 0);
    const std::string window = firstLine("timeout 20 xdotool search --sync --pid " + std::to_string(game.pid()));
    ASSERT_FALSE(window.empty()) << "no window appeared\n" << readFile(dir / "output.txt");
    // Touch zones of the 1024x768 window (y down): top, left, right down, left up, right, down.
    const char* clicks[] = {"545 118", "136 354", "880 633", "140 118", "900 343", "535 643", "545 118"};
    for (const char* at : clicks) {
        std::system(("xdotool mousemove --window " + window + " " + at + " click --window " + window + " 1").c_str());
        std::this_thread::sleep_for(600ms);
    }
    ASSERT_EQ(game.stop(), 0) << readFile(dir / "output.txt");

    const std::vector<std::string> windowed = linesOf(readFile(dir / "w.txt"));
    ASSERT_FALSE(windowed.empty());
    const std::string lastFrame = windowed.back().substr(0, windowed.back().find('\t'));
    const auto replayed = runProgram(dir, "--headless --replay r.txt --trace h.txt --settings h.json --frames " + lastFrame);
    ASSERT_EQ(replayed.status, 0) << replayed.errors;

    std::vector<std::string> gameRecords, windowOnly;
    for (const auto& line : windowed)
        (line.find("\tlog\trenderer: ") != std::string::npos ? windowOnly : gameRecords).push_back(line);
    EXPECT_EQ(windowOnly.size(), 1u) << "the drawing path, said once at launch";
    EXPECT_EQ(linesOf(readFile(dir / "h.txt")), gameRecords);
    const std::string record = readFile(dir / "r.txt");
    EXPECT_NE(record.find(" began 0 136 414\n"), std::string::npos) << "the click on the left zone is not in the record\n"
                                                                     << record;
    EXPECT_NE(readFile(dir / "w.txt").find("\tscene\tPlay_Area\n"), std::string::npos) << "no game was played";
}

// One game per settings file: a second copy started in a window says so in a message box
// (and on stderr), and exits with status 1 once the box is closed.
TEST(WindowProgram, ASecondCopyOnTheSameSettingsShowsAMessageBoxAndExitsOne) {
    if (const std::string why = whyNoWindowTest({"xdotool", "xwininfo"}); !why.empty()) GTEST_SKIP() << why;

    TempFolder dir("second-copy");
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::execl(VANTRELL_PROGRAM, VANTRELL_PROGRAM, "--headless", "--autoplay", "--frames", "100000000", "--settings",
                (dir / "s.json").c_str(), "--trace", (dir / "first.txt").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Its trace is opened after its lock is taken.
    ASSERT_TRUE(waitFor([&] { return !readFile(dir / "first.txt").empty(); }));

    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        const int err = ::open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        ::execl(VANTRELL_PROGRAM, VANTRELL_PROGRAM, "--settings", (dir / "s.json").c_str(), "--trace",
                (dir / "second.txt").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The box is the only top-level window titled Vantrell: the first copy has none. A
    // second copy that ends before any box shows failed to show one.
    std::string box;
    int status = 0;
    bool ended = false;
    EXPECT_TRUE(waitFor([&] {
        box = firstLine("xwininfo -root -tree | awk '/\"Vantrell\"/ {print $1; exit}'");
        ended = ended || ::waitpid(second, &status, WNOHANG) == second;
        return !box.empty() || ended;
    }) && !box.empty()) << "no message box appeared; the second copy " << (ended ? "ended" : "still runs")
                        << "; its stderr:\n"
                        << readFile(dir / "stderr.txt") << "the windows:\n"
                        << commandOutput("xwininfo -root -tree 2>&1");
    if (!box.empty()) std::system(("xdotool key --window " + box + " Return").c_str());
    if (!ended) ended = waitFor([&] { return ::waitpid(second, &status, WNOHANG) == second; });
    if (!ended) {
        ::kill(second, SIGKILL);
        ::waitpid(second, &status, 0);
    }
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);

    EXPECT_TRUE(ended) << "the second copy did not end when its box was closed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(readFile(dir / "stderr.txt").find("another copy of the game is using the settings file"),
              std::string::npos)
        << readFile(dir / "stderr.txt");
    EXPECT_FALSE(std::filesystem::exists(dir / "second.txt")) << "the refused copy opened its trace";
}

}  // namespace
