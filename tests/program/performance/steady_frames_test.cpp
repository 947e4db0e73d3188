// A running game churns no heap: while the built-in player plays, a frame in which
// nodes only move, scale, fade, blink, show or hide allocates nothing, and neither
// does a log line when no trace is open.

#include <gtest/gtest.h>

#include <vector>

#include "app/autoplay.h"
#include "platform/engine/log.h"
#include "scenes/play_area/play_area.h"
#include "tests/helpers/game_fixture.h"
#include "tests/helpers/counting_allocator.h"

using testing_support::allocations;

namespace {

class SteadyFrames : public testing_support::GameFixture {};

TEST_F(SteadyFrames, FramesThatOnlyMoveShowOrHideNodesAllocateNothing) {
    launch();
    eng->trace().captureTo(nullptr);  // as in play: no trace open
    app::Autoplay player;
    std::vector<engine::InputEvent> input;
    input.reserve(8);

    // The menu, the fade and the first waves: caches and lists reach their size.
    constexpr long kWarmUp = 600, kMeasured = 1000;
    std::vector<long> allocating;
    long quiet = 0, moving = 0;
    const engine::Scene* scene = nullptr;
    for (long frame = 1; frame <= kWarmUp + kMeasured; ++frame) {
        input.clear();
        player.collect(frame, *eng, input);
        const long before = allocations.load();
        eng->frame(testing_support::kFrame, input, true);
        const long used = allocations.load() - before;
        const bool entered = eng->runningScene() != scene;
        scene = eng->runningScene();
        if (frame <= kWarmUp) continue;
        ASSERT_NE(layer<Play_Area>(), nullptr) << "frame " << frame << ": the game is still on";
        // Touches and timers may start actions and add popups; every other frame only steps what runs.
        if (!input.empty() || eng->scheduler().firedInLastUpdate() > 0 || entered) continue;
        ++quiet;
        if (eng->scheduler().actionCount() > 0) ++moving;
        if (used > 0) allocating.push_back(frame);
    }
    EXPECT_TRUE(allocating.empty()) << allocating.size() << " frames allocated, the first at frame "
                                    << (allocating.empty() ? 0 : allocating.front());
    EXPECT_GT(quiet, kMeasured / 2);
    EXPECT_GT(moving, 50) << "robbers, popups and flashes did move in the frames checked";
}

TEST_F(SteadyFrames, ALogLineWithNoTraceOpenAllocatesNothing) {
    launch();
    eng->trace().captureTo(nullptr);
    engine::log("Call_Kild_Rober(...) and a line longer than any short string");  // the line's room grows once
    const long before = allocations.load();
    for (int i = 0; i < 100; ++i) {
        engine::log("Call_Kild_Rober(...)");
        engine::log("Positive_Count===%d", i);
        engine::log("Toched Ended...:Point(POSX*%3.0f,POSY*%3.0f)", 512.0, 384.0);
    }
    EXPECT_EQ(allocations.load() - before, 0);
}

}  // namespace
