// The monkey against the whole game: several seeds on several screen sizes, each
// checked after every frame (see soak.h). Each seed is its own test so that
// ctest -j runs them side by side.
//
// The same binary runs one long soak of any length outside the test suite:
//   robustness_soak --seed S --frames N [--size WxH] [--record PATH]
// (scripts/soak runs several of those at once).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <map>
#include <set>
#include <vector>
#include <string>

#include "platform/engine/replay.h"

#include "tests/helpers/temp_folder.h"
#include "tests/program/robustness/soak.h"

namespace {

/// Frames per seed in the test suite: eight seeds make two million frames (over nine hours of play).
constexpr long kFramesPerSeed = 250'000;

struct SoakCase {
    std::uint32_t seed;
    engine::Size visible;
};

const SoakCase kCases[] = {
    {1, {1024, 768}},  {2, {1024, 768}},   {3, {2048, 1536}}, {4, {2048, 768}},
    {5, {1365, 768}},  {6, {1024, 768}},   {7, {800, 480}},   {8, {1024, 768}},
};

void PrintTo(const SoakCase& c, std::ostream* out) {
    *out << "seed " << c.seed << " on " << c.visible.width << "x" << c.visible.height;
}

class Soak : public ::testing::TestWithParam<SoakCase> {};

TEST_P(Soak, MonkeyBreaksNoInvariantAndReachesEveryState) {
    const SoakCase& c = GetParam();
    testing_support::TempFolder folder("soak-" + std::to_string(c.seed));
    const soak::Report report = soak::run(c.seed, kFramesPerSeed, c.visible, folder / "settings.json");
    const std::string summary = soak::describe(report);
    std::printf("%s", summary.c_str());
    ASSERT_TRUE(report.failure.empty()) << summary << "replay it: vantrell --headless --monkey " << c.seed
                                        << " --size " << c.visible.width << "x" << c.visible.height << " --fit stretch --frames "
                                        << kFramesPerSeed << " --record monkey.txt";
    EXPECT_EQ(report.frames, kFramesPerSeed);
    for (const char* state : {"game", "pause", "death", "wrong_shots", "resume", "restart", "pause_home", "try_again",
                              "share", "board_home", "sound", "more_games"})
        EXPECT_GT(report.reached.count(state) ? report.reached.at(state) : 0, 0) << "never reached: " << state;
    EXPECT_GT(report.monkey.backgrounds, 0);
    EXPECT_GT(report.monkey.cancelled, 0);
    EXPECT_GT(report.monkey.abandoned, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SoakCase>& param) {
                             return "seed" + std::to_string(param.param.seed);
                         });

TEST(Monkey, TheSameSeedPlaysTheSameInputWithUpToThreeFingersAtOnce) {
    testing_support::TempFolder folder("monkey-same");
    constexpr long kFrames = 30'000;
    soak::run(21, kFrames, {1024, 768}, folder / "a.json", folder / "a.txt");
    soak::run(21, kFrames, {1024, 768}, folder / "b.json", folder / "b.txt");
    soak::run(22, kFrames, {1024, 768}, folder / "c.json", folder / "c.txt");
    const std::string first = testing_support::readFile(folder / "a.txt");
    EXPECT_EQ(first, testing_support::readFile(folder / "b.txt"));
    EXPECT_NE(first, testing_support::readFile(folder / "c.txt"));

    // Fingers down at once, counting the touches that end or are cancelled (one the
    // monkey never finishes stays down for the engine, but not under its fingers).
    const auto parsed = engine::parseReplay(first);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    using Kind = engine::InputEvent::Kind;
    const auto& events = parsed.events;
    std::vector<bool> finished(events.size(), false);
    std::map<int, std::size_t> open;  // touch id -> index of its began
    for (std::size_t i = 0; i < events.size(); ++i) {
        const engine::InputEvent& e = events[i].event;
        if (e.kind == Kind::Began) open[e.id] = i;
        if ((e.kind == Kind::Ended || e.kind == Kind::Cancelled) && open.count(e.id)) {
            finished[open[e.id]] = true;
            open.erase(e.id);
        }
    }
    std::set<int> down;
    std::size_t most = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const engine::InputEvent& e = events[i].event;
        if (e.kind == Kind::Began) {
            down.erase(e.id);
            if (finished[i]) down.insert(e.id);
        } else if (e.kind == Kind::Ended || e.kind == Kind::Cancelled) {
            down.erase(e.id);
        }
        most = std::max(most, down.size());
    }
    EXPECT_EQ(most, std::size_t(app::Monkey::kMaxFingers));
}

/// One long run from the command line; status 0 when every invariant held.
int longRun(int argc, char** argv) {
    std::uint32_t seed = 1;
    long frames = 1'000'000;
    engine::Size visible{1024, 768};
    std::string record;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seed")) seed = std::uint32_t(std::strtoul(argv[i + 1], nullptr, 10));
        else if (!std::strcmp(argv[i], "--frames")) frames = std::strtol(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--record")) record = argv[i + 1];
        else if (!std::strcmp(argv[i], "--size")) {
            int w = 0, h = 0;
            if (std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) visible = {float(w), float(h)};
        }
    }
    testing_support::TempFolder folder("soak-long-" + std::to_string(seed));
    const soak::Report report = soak::run(seed, frames, visible, folder / "settings.json", record);
    std::printf("%s", soak::describe(report).c_str());
    return report.failure.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (!std::strcmp(argv[1], "--seed") || !std::strcmp(argv[1], "--frames"))) return longRun(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
