// The built program in a real 16:9 window (ctest runs this under a private Xvfb when
// it can): its first picture is the headless frame of the same size, margins and all.

#include <gtest/gtest.h>

#include <string>

#include "tests/helpers/fit_support.h"
#include "tests/helpers/running_game.h"

namespace {

using app_testing::Outcome;
using app_testing::runProgram;
using testing_support::TempFolder;

TEST(FitWindow, A1600x900WindowShowsTheHeadlessFrameOfThatSize) {
    if (const std::string why = app_testing::whyNoWindowTest(); !why.empty()) GTEST_SKIP() << why;
    TempFolder dir("fit-window");
    const std::string common = " --size 1600x900 --frames 1 --settings s.json --screenshot 0:";
    const Outcome inWindow = runProgram(dir, "--renderer software" + common + "window.png", "SDL_AUDIODRIVER=dummy ");
    ASSERT_EQ(inWindow.status, 0) << inWindow.errors;
    const Outcome headlessRun = runProgram(dir, "--headless" + common + "headless.png");
    ASSERT_EQ(headlessRun.status, 0) << headlessRun.errors;
    const fit_testing::Shot window(dir / "window.png"), headless(dir / "headless.png");
    ASSERT_TRUE(window.ok() && headless.ok());
    EXPECT_EQ(window.width(), 1600);
    EXPECT_EQ(window.height(), 900);
    EXPECT_TRUE(window.samePixels(headless));
    // The 1200x900 field stands in the middle; the margins beside it show the menu's skyline.
    const fit_testing::Rgb black{0, 0, 0};
    EXPECT_NE(window.at(100, 450), black);
    EXPECT_NE(window.at(1500, 450), black);
    EXPECT_NE(window.at(100, 450), window.at(100, 50)) << "the margin is one colour";
}

}  // namespace
