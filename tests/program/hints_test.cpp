// The first-game hints, run as a player would meet them: over the golden replay's
// game, with hints forced on and off.

#include <gtest/gtest.h>

#include <string>

#include "tests/helpers/frame_probe.h"
#include "tests/helpers/run_program.h"

namespace {

using app_testing::runProgram;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

// The replay's game enters at frame 62; its first robber comes at frame 211, in the
// lower right, and the strike ends the game on the board by frame 1050.
constexpr int kFirstRobberFrame = 211;
const std::string kReplay = " --headless --replay '" VANTRELL_GOLDEN_REPLAY "' --frames 1100";
const std::string kDumps = " --dump 100:d100.json --dump 211:d211.json --dump 1050:d1050.json";

/// Pixels of the ring's gold in the box around the first robber's stop.
int ringPixels(const std::string& png) {
    sdl_test::SavedFrame frame(png);
    EXPECT_TRUE(frame.ok()) << png;
    int gold = 0;
    for (int y = 510; frame.ok() && y < 676; ++y)
        for (int x = 780; x < 952; ++x)
            if (sdl_test::near(frame.at(x, y), {255, 206, 46}, 24)) ++gold;
    return gold;
}

TEST(Hints, ChangeNeitherTheTraceNorAnyDumpAndRingTheFirstRobber) {
    TempFolder on("hints-on"), off("hints-off");
    const std::string shot = " --screenshot " + std::to_string(kFirstRobberFrame) + ":robber.png";
    ASSERT_EQ(runProgram(on, kReplay + kDumps + shot + " --trace t.txt --settings s.json --hints on").status, 0);
    ASSERT_EQ(runProgram(off, kReplay + kDumps + shot + " --trace t.txt --settings s.json --hints off").status, 0);

    EXPECT_EQ(readFile(on / "t.txt"), readFile(off / "t.txt"));
    for (const char* dump : {"d100.json", "d211.json", "d1050.json"}) {
        SCOPED_TRACE(dump);
        EXPECT_FALSE(readFile(on / dump).empty());
        EXPECT_EQ(readFile(on / dump), readFile(off / dump));
    }
    EXPECT_GT(ringPixels(on / "robber.png"), 300) << "no ring round the first robber";
    EXPECT_EQ(ringPixels(off / "robber.png"), 0);
}

TEST(Hints, AStoreWithAGoodHitShowsNone) {
    TempFolder played("hints-played"), plain("hints-plain");
    writeFile(played / "s.json", "{\"isRunMoreThanOnce\": true, \"Is_High_Score\": 5, \"Is_Score\": 0}\n");
    writeFile(plain / "s.json", readFile(played / "s.json"));
    const std::string shots = " --screenshot 100:start.png --screenshot 211:robber.png --screenshot 1050:board.png";
    ASSERT_EQ(runProgram(played, kReplay + shots + " --settings s.json --hints on").status, 0);
    ASSERT_EQ(runProgram(plain, kReplay + shots + " --settings s.json --hints off").status, 0);
    for (const char* png : {"start.png", "robber.png", "board.png"}) {
        SCOPED_TRACE(png);
        const sdl_test::SavedFrame with(played / png), without(plain / png);
        ASSERT_TRUE(with.ok());
        EXPECT_TRUE(with.samePixels(without));
    }
}

}  // namespace
