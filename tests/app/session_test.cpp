// The frame-loop driver on the null platform with a tiny application: when a run
// stops, in which frame input arrives, what --record writes, and the outputs.

#include "app/runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "platform/engine/layer.h"
#include "platform/engine/replay.h"
#include "platform/engine/scene.h"
#include "tests/helpers/session_fixture.h"
#include "tests/helpers/temp_folder.h"

namespace {

using engine::InputEvent;
using Kind = engine::InputEvent::Kind;
using testing_support::TempFolder;

class ClaimingLayer : public engine::Layer {
public:
    using Layer::Layer;
    bool onTouchBegan(engine::Touch&) override { return true; }
};

// One scene whose layer claims every touch; background and foreground stop and start the loop.
class TinyApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override {
        engine::Engine& eng = engine();
        if (!eng.hasSurface()) eng.createSurface("tiny");
        auto scene = engine::Scene::create(eng);
        auto layer = std::make_unique<ClaimingLayer>(eng);
        layer->init();
        layer->listenToTouches();
        scene->addChild(std::move(layer));
        eng.runWithScene(std::move(scene));
        return true;
    }
    void applicationDidEnterBackground() override { engine().stopAnimation(); }
    void applicationWillEnterForeground() override { engine().startAnimation(); }
};

// The tiny application at a frame interval of its own.
class PacedApp : public TinyApp {
public:
    explicit PacedApp(double interval) : interval_(interval) {}
    bool applicationDidFinishLaunching() override {
        engine().setAnimationInterval(interval_);
        return TinyApp::applicationDidFinishLaunching();
    }

private:
    double interval_;
};

// Notes the frame its timer fires in.
class Stopwatch : public engine::Node {
public:
    void fired(float) {
        if (firedIn == 0) firedIn = engine().frameNumber();
    }
    long firedIn = 0;
};

// Adds fixed events in fixed frames, as the built-in player or the monkey would.
class ScriptedSource : public app::InputSource {
public:
    explicit ScriptedSource(std::vector<engine::ReplayEvent> script) : script_(std::move(script)) {}
    void collect(long frame, engine::Engine&, std::vector<InputEvent>& out) override {
        for (const auto& step : script_)
            if (step.frame == frame) out.push_back(step.event);
    }

private:
    std::vector<engine::ReplayEvent> script_;
};

engine::ReplayEvent at(long frame, Kind kind, int id = 0, float x = 0, float y = 0) {
    return {frame, {kind, id, {x, y}}};
}

app::Options headless() {
    app::Options options;
    options.headless = true;
    options.seed = 1;
    options.assetDir = VANTRELL_TEST_ASSETS;
    return options;
}

class SessionTest : public testing_support::SessionFixture<TinyApp> {
protected:
    long runToEnd() {
        while (!session->finished()) session->step(1.0 / 60.0);
        return session->frame();
    }
    std::vector<std::string> touchRecords() const {
        std::vector<std::string> out;
        for (const auto& line : trace)
            if (line.find("\ttouch\t") != std::string::npos) out.push_back(line);
        return out;
    }
};

TEST_F(SessionTest, HeadlessRunStopsAtItsLastFrame) {
    struct Row {
        std::optional<long> frames;
        std::vector<engine::ReplayEvent> replay;
        long lastFrame;
    };
    const std::vector<Row> rows = {
        {30, {}, 30},
        {0, {}, 0},
        {std::nullopt, {}, app::kFramesAfterInput},
        {std::nullopt, {at(50, Kind::Began, 0, 5, 5), at(52, Kind::Ended, 0, 5, 5)}, 52 + app::kFramesAfterInput},
        {10, {at(50, Kind::Began, 0, 5, 5)}, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lastFrame);
        auto options = headless();
        options.frames = row.frames;
        options.replay = row.replay;
        start(options);
        EXPECT_EQ(runToEnd(), row.lastFrame);
        session.reset();
    }
}

TEST_F(SessionTest, HeadlessFramesLastTheIntervalTheLaunchSets) {
    struct Row {
        const char* what;
        std::function<std::unique_ptr<engine::Application>()> make;
        double before;  // the interval set before the launch
        long frameOfOneSecond;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Row> rows = {
        {"the game, over an earlier 1/20 s", [] { return std::make_unique<AppDelegate>(); }, 1.0 / 20, 60},
        {"1/30 s", [] { return std::make_unique<PacedApp>(1.0 / 30); }, 1.0 / 60, 30},
        {"1/120 s", [] { return std::make_unique<PacedApp>(1.0 / 120); }, 1.0 / 60, 120},
        {"0 s keeps the earlier 1/20 s", [] { return std::make_unique<PacedApp>(0.0); }, 1.0 / 20, 20},
        {"NaN keeps the earlier 1/20 s", [nan] { return std::make_unique<PacedApp>(nan); }, 1.0 / 20, 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto options = headless();
        options.frames = 200;
        std::string error;
        auto run = app::Session::create(options, {}, std::make_unique<engine::NullPlatform>(), &error);
        ASSERT_TRUE(run) << error;
        run->engine().setAnimationInterval(row.before);
        auto launched = row.make();
        ASSERT_TRUE(run->launch(*launched));
        auto* watch = run->engine().runningScene()->add(std::make_unique<Stopwatch>());
        watch->scheduleOnce(&Stopwatch::fired, 1.0);
        // A window's time has no say headless.
        while (!run->finished() && watch->firedIn == 0) run->step(0.25);
        EXPECT_EQ(watch->firedIn, row.frameOfOneSecond);
    }
}

TEST_F(SessionTest, InputArrivesInItsFrameAndIsRecordedAsDispatched) {
    TempFolder dir("session-record");
    auto options = headless();
    options.frames = 12;
    options.recordPath = dir / "r.txt";
    options.replay = {at(0, Kind::Began, 1, 7, 8),  // frame 0 is the launch: it arrives in frame 1
                      at(3, Kind::Began, 0, 10, 20), at(4, Kind::Moved, 0, 11.5f, 20), at(4, Kind::Ended, 0, 12, 21),
                      at(6, Kind::Background), at(8, Kind::Foreground)};
    start(options);
    session->addSource(std::make_unique<ScriptedSource>(
        std::vector{at(4, Kind::Began, 2, 300, 400), at(10, Kind::Began, 3, 1, 2), at(10, Kind::Ended, 3, 1, 2)}));
    runToEnd();
    session.reset();

    // Sources in the order added, each in arrival order, every one with the frame it ran in.
    auto recorded = engine::loadReplay(dir / "r.txt");
    ASSERT_EQ(recorded.error, "");
    EXPECT_EQ(recorded.seed, 1u) << "the run's seed is a line of the file";
    EXPECT_EQ(recorded.events, (std::vector{at(1, Kind::Began, 1, 7, 8), at(3, Kind::Began, 0, 10, 20),
                                            at(4, Kind::Moved, 0, 11.5f, 20), at(4, Kind::Ended, 0, 12, 21),
                                            at(4, Kind::Began, 2, 300, 400), at(6, Kind::Background),
                                            at(8, Kind::Foreground), at(10, Kind::Began, 3, 1, 2),
                                            at(10, Kind::Ended, 3, 1, 2)}));

    auto touches = touchRecords();
    ASSERT_GE(touches.size(), 5u);
    EXPECT_EQ(touches[0], "1\ttouch\tbegan\t1\t7\t8");
    EXPECT_EQ(touches[1], "3\ttouch\tbegan\t0\t10\t20");
    EXPECT_EQ(touches[2], "4\ttouch\tmoved\t0\t11.5\t20");
    EXPECT_EQ(touches[3], "4\ttouch\tended\t0\t12\t21");
    EXPECT_EQ(touches[4], "4\ttouch\tbegan\t2\t300\t400");
}

// Outputs are of their update, headless or in a window that runs two updates a frame shown.
TEST_F(SessionTest, WritesDumpsAndReportsScreenshotsItCannotSave) {
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "a window at 30 Hz" : "headless");
        TempFolder dir("session-outputs");
        auto options = headless();
        options.headless = !window;
        options.frames = 20;
        options.dumps = {{0, dir / "d0.json"}, {5, dir / "d5.json"}};
        options.screenshots = {{5, dir / "s5.png"}, {10, dir / "s10.png"}};
        start(options);
        while (!session->finished()) session->step(window ? 1.0 / 30 : 1.0 / 60);
        EXPECT_EQ(session->frame(), 20);

        for (const char* file : {"d0.json", "d5.json"}) {
            SCOPED_TRACE(file);
            auto tree = nlohmann::json::parse(testing_support::readFile(dir / file), nullptr, false);
            ASSERT_FALSE(tree.is_discarded());
            EXPECT_EQ(tree["type"], "Scene");
            EXPECT_EQ(tree["children"][0]["type"], "Layer");
        }
        // Headless, only the frames with a screenshot due are drawn; the null renderer saves none.
        if (!window) {
            EXPECT_EQ(null->renderer().frames(), 2);
        }
        ASSERT_EQ(session->problems().size(), 2u);
        EXPECT_NE(session->problems()[0].find("frame 5"), std::string::npos) << session->problems()[0];
        session.reset();
    }
}

TEST_F(SessionTest, WindowDrawsAChangeAtOnceAndAStillPictureNotAgain) {
    auto options = headless();
    options.headless = false;
    options.replay = {at(20, Kind::Began, 0, 5, 5), at(40, Kind::Background), at(60, Kind::Foreground)};
    start(options);
    std::vector<long> drawn;
    for (long frame = 1; frame <= 80; ++frame) {
        const int before = null->renderer().frames();
        session->step(1.0 / 60.0);
        if (null->renderer().frames() > before) drawn.push_back(frame);
    }
    // The first picture, the touch at once, nothing in the background, and the picture
    // again in the frame the app comes back; a still picture is not drawn again.
    EXPECT_EQ(drawn, (std::vector<long>{1, 20, 60}));
}

// A window counts real time in whole updates: each displayed frame runs as many as have
// accumulated, at most 0.1 s' worth, and its input waits for the next update that runs.
TEST_F(SessionTest, AWindowRunsTheUpdatesItsTimeHoldsAndGivesInputToTheNextOne) {
    TempFolder dir("session-window-clock");
    auto options = headless();
    options.headless = false;
    options.recordPath = dir / "r.txt";
    start(options);
    struct Row {
        double seconds;  // real time since the last displayed frame
        std::optional<int> touch;  // a touch that arrives before it
        long updatesAfter;
    };
    const double hz144 = 1.0 / 144;
    const std::vector<Row> rows = {
        {hz144, 1, 0},  {hz144, {}, 0}, {hz144, {}, 1},     // the touch waits two displayed frames
        {hz144, 2, 1},  {hz144, {}, 2},                      // and this one one
        {1.0 / 30, 3, 4},                                     // two updates; the touch goes to the first
        {0.0, 4, 4},    {-1.0, {}, 4},                        // no time, or a clock gone back: none
        {1.0 / 60, {}, 5},
        {0.5, 5, 11},                                         // a stall counts 0.1 s: six updates
        {std::numeric_limits<double>::quiet_NaN(), {}, 11},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        if (rows[i].touch) null->input.push_back({Kind::Began, *rows[i].touch, {1, 1}});
        session->step(rows[i].seconds);
        EXPECT_EQ(session->frame(), rows[i].updatesAfter);
    }
    session.reset();

    const auto recorded = engine::loadReplay(dir / "r.txt");
    ASSERT_EQ(recorded.error, "");
    EXPECT_EQ(recorded.events, (std::vector{at(1, Kind::Began, 1, 1, 1), at(2, Kind::Began, 2, 1, 1),
                                            at(3, Kind::Began, 3, 1, 1), at(5, Kind::Began, 4, 1, 1),
                                            at(6, Kind::Began, 5, 1, 1)}));
    const auto touches = touchRecords();
    ASSERT_EQ(touches.size(), 5u);
    EXPECT_EQ(touches[3], "5\ttouch\tbegan\t4\t1\t1") << "dispatched in the update it is recorded with";
}

}  // namespace
