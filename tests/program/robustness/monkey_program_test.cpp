// --monkey SEED on the command line and in the built program: one number gives
// the whole run, and it is the run the soak checks (so a soak failure replays
// with the program).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli.h"
#include "tests/helpers/command_line.h"
#include "tests/helpers/run_program.h"
#include "tests/helpers/temp_folder.h"
#include "tests/program/robustness/soak.h"

namespace {

using testing_support::parseArgs;
using testing_support::readFile;
using testing_support::TempFolder;

// The number after `--monkey` becomes the game's seed only when `--seed` is absent. The second
// parse puts `--seed` first, so a later `--monkey` that overwrote it would be caught.
TEST(MonkeyOption, TheSeedAlsoSeedsTheGameUnlessSeedIsGiven) {
    const app::CommandLine alone = parseArgs({"--monkey", "7", "--headless"});
    ASSERT_EQ(alone.outcome, app::CommandLine::Outcome::Run) << alone.message;
    EXPECT_EQ(alone.options.monkeySeed, 7u);
    EXPECT_EQ(alone.options.seed, 7u);

    const app::CommandLine both = parseArgs({"--seed", "3", "--monkey", "7"});
    ASSERT_EQ(both.outcome, app::CommandLine::Outcome::Run) << both.message;
    EXPECT_EQ(both.options.monkeySeed, 7u);
    EXPECT_EQ(both.options.seed, 3u);

    // 4294967296 is 2^32, one more than a 32-bit unsigned seed can hold; it must be refused, not
    // wrapped to 0. The last entry has no value at all.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--monkey", "-1"}, {"--monkey", "x"}, {"--monkey", "4294967296"}, {"--monkey"}}) {
        SCOPED_TRACE(::testing::PrintToString(bad));
        const app::CommandLine result = parseArgs(bad);
        EXPECT_EQ(result.exitStatus(), 2);
        EXPECT_NE(result.message.find("--monkey"), std::string::npos) << result.message;
    }
}

TEST(MonkeyProgram, TheProgramPlaysTheSoaksRunAndReachesAGame) {
    TempFolder dir("monkey-program");
    constexpr long kFrames = 20'000;
    const app_testing::Outcome run = app_testing::runProgram(
        dir, "--headless --monkey 9 --frames 20000 --settings s.json --record program.txt --trace t.txt");
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string trace = readFile(dir / "t.txt");
    EXPECT_NE(trace.find("\tscene\tPlay_Area"), std::string::npos);
    EXPECT_NE(trace.find("\ttouch\tbegan\t"), std::string::npos);

    // Seed, frame count and screen size must all agree with the program's run above. The command
    // line gives no size, so 1024 by 768 has to match what the program uses by itself.
    const soak::Report report = soak::run(9, kFrames, {1024, 768}, dir / "soak.json", dir / "soak.txt");
    EXPECT_TRUE(report.failure.empty()) << report.failure;
    const std::string recorded = readFile(dir / "program.txt");
    // Without this, two empty or nearly empty recordings would count as equal below.
    EXPECT_GT(recorded.size(), 1000u);
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not both
    // recordings in full.
    EXPECT_TRUE(recorded == readFile(dir / "soak.txt")) << "the program and the soak gave the monkey other screens";
}

}  // namespace
