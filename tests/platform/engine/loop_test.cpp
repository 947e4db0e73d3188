// The frame loop: launch, background and foreground, dt, the trace records the
// engine writes, and the services it wires up.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "tests/helpers/engine_test_support.h"
#include "platform/engine/action.h"
#include "platform/engine/log.h"
#include "tests/helpers/temp_folder.h"

using engine::InputEvent;
using engine_test::EngineTest;
using engine_test::kFrame;
using engine_test::Probe;

namespace {

using Strings = std::vector<std::string>;

/// An application that makes its surface and a probe scene, and stops and
/// starts the loop on background and foreground, noting every call.
class App : public engine::Application {
public:
    // Noted like the other callbacks so that a test can check it comes before the launch. The
    // first value is the red size and the fifth the depth, which the launch test reads back from
    // the platform.
    engine::SurfaceAttributes surfaceAttributes() const override {
        calls.push_back("attributes");
        return {5, 6, 5, 0, 16, 0};
    }
    bool applicationDidFinishLaunching() override {
        calls.push_back("launch");
        engine::Engine& eng = engine();
        // A surface that already exists is kept, so the same application works with an engine that
        // has one and with an engine that has none.
        if (!eng.hasSurface()) eng.createSurface("Window");
        auto scene = engine::Scene::create(eng);
        // The scene takes ownership and add returns a plain pointer, which stays usable only as
        // long as the scene keeps the node.
        probe = scene->add(std::make_unique<Probe>(eng));
        // The timer fires after half a second of counted time, 30 frames of kFrame. The tests
        // below read from its ticks how much time the loop let through.
        probe->schedule(&Probe::tick, 0.5);
        probe->listen();
        eng.runWithScene(std::move(scene));
        return true;
    }
    void applicationDidEnterBackground() override {
        calls.push_back("background");
        // Stopping the loop is the application's own step; the stop_loop record in the trace goes
        // with it.
        engine().stopAnimation();
    }
    void applicationWillEnterForeground() override {
        calls.push_back("foreground");
        engine().startAnimation();
    }
    // Mutable because surfaceAttributes is const and still has to add its entry.
    mutable Strings calls;
    Probe* probe = nullptr;
};

// Launches the application on the fixture's engine before each test, so the tests start at frame 0
// with the probe scene running and its half-second timer scheduled.
class LaunchedTest : public EngineTest {
protected:
    void SetUp() override { ASSERT_TRUE(eng->launch(app)); }
    // Puts the event in the same queue as taps and touches, so the order of the calls in a test is
    // the order of delivery. The id and position are fillers, as these kinds have no use for them.
    void lifecycle(InputEvent::Kind kind) { queued.push_back({kind, 0, {0, 0}}); }
    App app;
};

TEST(Launch, AsksForTheSurfaceAttributesThenLaunchesAtFrameZero) {
    engine::NullPlatform platform({640, 480});
    std::vector<std::string> trace;
    engine::Engine eng(platform, {});
    // Capturing starts before the launch; otherwise the scene record written at frame 0 would be
    // missed.
    eng.trace().captureTo(&trace);
    App app;
    ASSERT_TRUE(eng.launch(app));
    EXPECT_EQ(app.calls, (Strings{"attributes", "launch"}));
    EXPECT_EQ(platform.surfaceName, "Window");
    EXPECT_EQ(platform.attributes.red, 5);
    EXPECT_EQ(platform.attributes.depth, 16);
    // Launching does not count as a frame; the first call to frame makes the number 1.
    EXPECT_EQ(eng.frameNumber(), 0);
    EXPECT_EQ(eng.application(), &app);
    EXPECT_EQ(eng.visibleSize(), (engine::Size{640, 480}));
    EXPECT_EQ(trace, Strings{"0\tscene\tProbe"});
}

TEST_F(LaunchedTest, BackgroundStopsEverythingButTheFrameCountAndTheFirstUpdateAfterHasNoTime) {
    frames(10);  // 10 frames of the 0.5 s timer counted
    // Remembered so that the later check can show that the count of drawn frames stood still.
    const int drawn = platform.renderer.frames;
    lifecycle(InputEvent::Kind::Background);
    frames(1);  // frame 11
    // These 99 taps arrive while the loop is stopped. The probe sees none of them, and they are
    // not kept for later either.
    for (int i = 0; i < 99; ++i) {
        tap(5, 5);
        frames(1);
    }
    // 10 frames before, 1 that delivers the background event and 99 after it: the number goes on
    // counting without updates.
    EXPECT_EQ(eng->frameNumber(), 110);
    EXPECT_EQ(platform.renderer.frames, drawn) << "nothing is drawn in the background";
    EXPECT_TRUE(app.probe->touches.empty());
    EXPECT_TRUE(app.probe->ticks.empty());

    lifecycle(InputEvent::Kind::Foreground);
    tap(5, 5);  // after the app came back: dispatched
    frames(1);  // frame 111: its update has dt 0
    // Frames 112 to 130 add 19 frames of time to the 10 from before the background, 29 in all, one
    // short of the timer's 30.
    frames(19);
    EXPECT_TRUE(app.probe->ticks.empty());
    frames(1);
    // Frame 131 is the 30th counted frame. Had frame 111 brought time of its own, the tick would
    // have come at 130; had the timer restarted, at 141.
    EXPECT_EQ(app.probe->ticks, std::vector<long>{131});
    EXPECT_EQ(app.calls, (Strings{"attributes", "launch", "background", "foreground"}));
    EXPECT_EQ(app.probe->touches, (Strings{"began 0", "ended 0"}));
    EXPECT_EQ(records("engine"), (Strings{"11 stop_loop", "111 start_loop"}));
    EXPECT_EQ(records("touch").size(), 2u) << "touches dropped in the background leave no record";
}

// Steps below zero and NaN count as 0, and large steps as 0.1 s. Frames 1 and 2 therefore add
// nothing, frames 3 to 6 add 0.4 s, and frame 7 completes the 0.5 s of the timer.
TEST_F(LaunchedTest, DtIsClampedToATenthOfASecond) {
    eng->frame(-1.0, {}, false);  // a clock gone backwards
    // An unfiltered NaN would turn the timer's sum into NaN, which compares false with any
    // interval.
    eng->frame(std::nan(""), {}, false);
    for (int i = 0; i < 4; ++i) eng->frame(5.0, {}, false);
    EXPECT_TRUE(app.probe->ticks.empty());
    eng->frame(5.0, {}, false);
    EXPECT_EQ(app.probe->ticks, std::vector<long>{7});
}

TEST_F(LaunchedTest, FrameWithoutDrawingSkipsOnlyTheDrawing) {
    // The last argument says whether this frame may draw. Without drawing, the need for a redraw
    // stays pending until a later frame or draw call settles it.
    eng->frame(kFrame, {}, false);
    EXPECT_EQ(platform.renderer.frames, 0);
    EXPECT_TRUE(eng->needsRedraw());
    eng->frame(kFrame, {}, true);
    EXPECT_EQ(platform.renderer.frames, 1);
    EXPECT_FALSE(eng->needsRedraw()) << "nothing moved since the last draw";
    tap(1, 1);
    // Handing over the queued tap without drawing shows that delivered input alone asks for a
    // redraw.
    eng->frame(kFrame, queued, false);
    EXPECT_TRUE(eng->needsRedraw());
}

TEST_F(LaunchedTest, DispatchedTouchesAreTracedWithShortExactCoordinates) {
    touch(InputEvent::Kind::Began, 512, 383.25f, 0);
    // Negative zero is written as plain 0, so a trace does not differ by a sign that means
    // nothing.
    touch(InputEvent::Kind::Moved, 0.5f, -0.0f, 0);
    touch(InputEvent::Kind::Ended, 1023.75f, 767, 0);
    touch(InputEvent::Kind::Began, 12.5f, 3, 7);
    touch(InputEvent::Kind::Cancelled, 12.5f, 3, 7);
    frames(1);
    // All five events were delivered in one frame, so they share number 1 and keep their queue
    // order. After the kind come the touch id, x and y.
    EXPECT_EQ(records("touch"), (Strings{"1 began\t0\t512\t383.25", "1 moved\t0\t0.5\t0", "1 ended\t0\t1023.75\t767",
                                         "1 began\t7\t12.5\t3", "1 cancelled\t7\t12.5\t3"}));
}

TEST(Coordinates, FormatIsTheShortestTextThatReadsBackExactly) {
    EXPECT_EQ(engine::formatCoordinate(512.0f), "512");
    EXPECT_EQ(engine::formatCoordinate(-0.0f), "0");
    // Large round values stay in plain notation instead of turning into 1e+04.
    EXPECT_EQ(engine::formatCoordinate(10000.0f), "10000");
    EXPECT_EQ(engine::formatCoordinate(-3.5f), "-3.5");
    // A fixed seed gives the same thousand values on each run, so a failure can be repeated.
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> any(-2000.0f, 12000.0f);
    for (int i = 0; i < 1000; ++i) {
        const float v = any(gen);
        const std::string text = engine::formatCoordinate(v);
        // The comparison is exact on purpose: the text must lead back to the very same float, not
        // to one close by.
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
        EXPECT_LE(text.size(), 11u) << text;  // at most 9 digits, a sign and a point
    }
}

TEST_F(EngineTest, PauseAndResumeAreTraced) {
    runProbeScene();
    frames(2);
    eng->pause();
    EXPECT_TRUE(eng->isPaused());
    // Paused frames still count, which is why the resume below is recorded at frame 5 and not at
    // 2.
    frames(3);
    eng->resume();
    EXPECT_FALSE(eng->isPaused());
    EXPECT_EQ(records("engine"), (Strings{"2 pause", "5 resume"}));
}

TEST_F(EngineTest, LogLinesAndAudioCallsBecomeTraceRecords) {
    runProbeScene();
    frames(3);
    // Called between frames, so the record carries the number of the last frame run, 3.
    engine::log("hit %d at %s", 5, "top");
    eng->audio().playEffect("shot.wav");
    EXPECT_EQ(records("log"), Strings{"3 hit 5 at top"});
    ASSERT_EQ(records("audio").size(), 1u);
    // Checks just that the file name arrives; the exact wording of audio records is tested with
    // the audio front.
    EXPECT_NE(records("audio")[0].find("shot.wav"), std::string::npos);
}

TEST_F(EngineTest, TheNewestLiveEngineTakesTheLogAndTheOlderOneGetsItBack) {
    {
        // Locals are destroyed in reverse order, so the second engine goes first, before the trace
        // list and platform it refers to.
        engine::NullPlatform otherPlatform;
        Strings otherTrace;
        engine::Engine other(otherPlatform, {});
        other.trace().captureTo(&otherTrace);
        engine::log("to the newest");
        EXPECT_EQ(otherTrace, Strings{"0\tlog\tto the newest"});
    }
    // The second engine is gone by now, and the line lands in the fixture's trace, still at frame
    // 0.
    engine::log("back to the first");
    EXPECT_EQ(records("log"), Strings{"0 back to the first"});
}

TEST_F(EngineTest, NodesServeTheEngineTheyWereMadeForWhateverEngineIsNewer) {
    Probe* probe = runProbeScene();
    engine::NullPlatform otherPlatform;
    engine::Engine other(otherPlatform, {});
    auto otherScene = engine::Scene::create(other);
    Probe* stranger = otherScene->add(std::make_unique<Probe>(other));
    other.runWithScene(std::move(otherScene));

    probe->schedule(&Probe::tick, 0.5);
    probe->runAction(engine::MoveTo::create(1.0, {10, 10}));
    // Scheduled while both engines are alive. The counts below show that each node reaches the
    // scheduler of the engine passed to its constructor, not that of the newest one.
    stranger->schedule(&Probe::tick, 0.25);
    EXPECT_EQ(eng->scheduler().timerCount(), 1);
    EXPECT_EQ(eng->scheduler().actionCount(), 1);
    EXPECT_EQ(other.scheduler().timerCount(), 1);
    EXPECT_EQ(other.scheduler().actionCount(), 0);
    // Runs the fixture's engine alone. Its 30 frames make up the 0.5 s of the probe's timer; on a
    // shared scheduler the 0.25 s timer would have fired as well.
    frames(30);
    EXPECT_EQ(probe->ticks, (std::vector<long>{30}));
    EXPECT_TRUE(stranger->ticks.empty()) << "the other engine ran no frame";
}

TEST(EngineServices, SettingsComeFromTheConfiguredFileAndRandomFromTheSeed) {
    const testing_support::TempFolder folder("engine-settings");
    const auto path = folder.path() / "settings.json";
    engine::NullPlatform platform;
    engine::EngineConfig config;
    config.settings = engine::SettingsFile::resolve(path.string());
    config.seed = 42;
    {
        // The first engine is destroyed at the end of this block, so the value read by the second
        // one has to come from the file both were configured with.
        engine::Engine eng(platform, config);
        EXPECT_EQ(eng.settings().path(), path.string());
        eng.settings().setInt("best", 35);
        // A standard generator with the same seed serves as the reference: the engine's first
        // number must equal its first output.
        std::mt19937 expected(42);
        EXPECT_EQ(eng.random().next(), expected());
    }
    {
        engine::Engine eng(platform, config);
        EXPECT_EQ(eng.settings().getInt("best"), 35);
    }
}

TEST(EngineWithoutAScene, FramesRunAndInputIsDropped) {
    engine::NullPlatform platform;
    engine::Engine eng(platform, {});
    const InputEvent tap[] = {{InputEvent::Kind::Began, 0, {1, 1}}, {InputEvent::Kind::Ended, 0, {1, 1}}};
    // With no scene there is nobody to receive the tap, but the frame is counted all the same.
    eng.frame(kFrame, tap);
    eng.draw();  // no surface: nothing to draw on
    EXPECT_EQ(eng.frameNumber(), 1);
}

}  // namespace
