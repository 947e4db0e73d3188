// The first-game hints by default in a real window (ctest runs this under a private
// Xvfb when it can): shown to a player who never made a good hit, not to one who did.

#include <gtest/gtest.h>

#include <string>

#include "tests/helpers/frame_probe.h"
#include "tests/helpers/run_program.h"
#include "tests/helpers/running_game.h"

namespace {

using app_testing::Outcome;
using app_testing::runProgram;
using testing_support::TempFolder;
using testing_support::writeFile;

/// White pixels of the hint's line, which stands on the road in the middle of the 1024x768 field.
int linePixels(const std::string& png) {
    sdl_test::SavedFrame frame(png);
    EXPECT_TRUE(frame.ok()) << png;
    int white = 0;
    for (int y = 500; frame.ok() && y < 560; ++y)
        for (int x = 300; x < 724; ++x)
            if (sdl_test::near(frame.at(x, y), {255, 255, 255}, 8)) ++white;
    return white;
}

TEST(HintsWindow, ShowByDefaultUntilTheFirstGoodHit) {
    if (const std::string why = app_testing::whyNoWindowTest(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* store;
        bool shown;
    };
    for (const Case c : {Case{"", true}, Case{R"({"isRunMoreThanOnce": true, "Is_High_Score": 5, "Is_Score": 0})", false}}) {
        SCOPED_TRACE(c.store);
        TempFolder dir("hints-window");
        if (*c.store) writeFile(dir / "s.json", c.store);
        writeFile(dir / "play.txt", "61 began 0 489 210\n63 ended 0 489 210\n");
        // A second into the game: the line on how to pause stands over the road.
        const Outcome run = runProgram(dir, "--renderer software --replay play.txt --frames 130 --settings s.json "
                                            "--screenshot 130:shot.png", "SDL_AUDIODRIVER=dummy ");
        ASSERT_EQ(run.status, 0) << run.errors;
        if (c.shown)
            EXPECT_GT(linePixels(dir / "shot.png"), 200) << "no line of how to play over the first game";
        else
            EXPECT_EQ(linePixels(dir / "shot.png"), 0) << "a player with a good hit is still taught";
    }
}

}  // namespace
