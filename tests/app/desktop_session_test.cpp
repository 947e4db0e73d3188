// The whole game in a session on the null platform, as a window runs it: keys
// from the platform become touches in the trace and the --record file, and a
// window rests (sleeps, draws seldom) only while nothing moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/key_mapper.h"
#include "app/runner.h"
#include "platform/engine/replay.h"
#include "scenes/game_globals.h"
#include "scenes/play_area/play_area.h"
#include "tests/helpers/session_fixture.h"
#include "tests/helpers/temp_folder.h"
#include "tests/helpers/trace_records.h"

namespace {

using engine::Key;
using testing_support::TempFolder;

constexpr double kFrame = 1.0 / 60.0;

/// A source that never has anything to give.
class QuietSource : public app::InputSource {
public:
    void collect(long, engine::Engine&, std::vector<engine::InputEvent>&) override {}
};

class DesktopSession : public testing_support::SessionFixture<AppDelegate> {
protected:
    /// A session of the real game; `window` false runs it headless.
    void start(bool window, const std::string& recordPath = "") {
        app::Options options;
        options.headless = !window;
        options.seed = 1;
        options.assetDir = VANTRELL_TEST_ASSETS;
        options.recordPath = recordPath;
        SessionFixture::start(options, settings / "settings.json");  // never the player's own
    }
    /// A key pressed in one frame and released in the next.
    void keyTap(Key key) {
        null->keys.push_back({key, true});
        steps(1);
        null->keys.push_back({key, false});
        steps(1);
    }
    /// Enter on the menu, then the frames until the fade into the game is over.
    void playFromTheMenu() {
        steps(10);
        keyTap(Key::Enter);
        steps(70);
        ASSERT_FALSE(session->engine().inTransition());
    }
    int draws() const { return null->renderer().frames(); }
    bool traced(const std::string& record) const {
        const std::vector<std::string> records = testing_support::recordTexts(trace);
        return std::find(records.begin(), records.end(), record) != records.end();
    }

    TempFolder settings{"desktop-settings"};
};

TEST_F(DesktopSession, KeysFromThePlatformAreTouchesInTheTraceAndTheRecordFile) {
    TempFolder dir("desktop-keys");
    start(false, dir / "r.txt");
    playFromTheMenu();
    keyTap(Key::Escape);
    EXPECT_TRUE(session->engine().isPaused());
    session.reset();

    const auto recorded = engine::loadReplay(dir / "r.txt");
    ASSERT_EQ(recorded.error, "");
    std::vector<std::string> lines;
    for (const auto& event : recorded.events) lines.push_back(engine::formatReplayLine(event));
    const std::string enter = std::to_string(app::KeyMapper::touchId(Key::Enter));
    const std::string escape = std::to_string(app::KeyMapper::touchId(Key::Escape));
    // Enter touches the play button; Escape lifts on the pause area; the fade drops Enter's end.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "11 began " + enter + " 489 210");
    EXPECT_EQ(lines[1], "12 ended " + enter + " 489 210");
    EXPECT_EQ(lines[2], "83 began " + escape + " 512 350");
    EXPECT_EQ(lines[3], "84 ended " + escape + " 512 350");
    EXPECT_TRUE(traced("touch\tbegan\t" + enter + "\t489\t210"));
    EXPECT_TRUE(traced("touch\tended\t" + escape + "\t512\t350"));
    EXPECT_FALSE(traced("touch\tended\t" + enter + "\t489\t210")) << "dropped during the fade, as a finger's would be";
}

// A gamepad plays as the keys do: each aim touches its direction's zone while held,
// A chooses, Start pauses and resumes, B resumes; in the --record file like keys.
TEST_F(DesktopSession, AGamepadsButtonsAndAimsAreTouchesInEachScreen) {
    TempFolder dir("desktop-gamepad");
    start(false, dir / "r.txt");
    // How many touches a key began so far.
    auto touchesBegun = [&](Key key) {
        const std::string began = "began\t" + std::to_string(app::KeyMapper::touchId(key)) + "\t";
        int count = 0;
        for (const std::string& fields : testing_support::fieldsOf(trace, "touch")) count += fields.rfind(began, 0) == 0;
        return count;
    };
    auto layer = [&] { return session->engine().runningScene()->children().front().get(); };
    struct Press {
        const char* screen;
        Key key;
        bool touches;
    };
    // The main menu: A plays; Start and B mean nothing there.
    for (const Press& p : {Press{"menu", Key::PadStart, false}, Press{"menu", Key::PadB, false}}) {
        keyTap(p.key);
        EXPECT_EQ(touchesBegun(p.key), p.touches ? 1 : 0) << p.screen;
    }
    steps(10);
    keyTap(Key::PadA);
    steps(70);
    auto* game = dynamic_cast<Play_Area*>(layer());
    ASSERT_NE(game, nullptr) << "A on the menu plays";

    // In play: each aim touches its zone for as long as it is held.
    const std::pair<Key, Play_Area::Direction> aims[] = {
        {Key::AimN, Play_Area::Top},        {Key::AimS, Play_Area::Down},
        {Key::AimW, Play_Area::Left},       {Key::AimNW, Play_Area::Left_up},
        {Key::AimSW, Play_Area::Left_down}, {Key::AimE, Play_Area::Right},
        {Key::AimNE, Play_Area::Right_up},  {Key::AimSE, Play_Area::Right_down},
    };
    for (const auto& [key, direction] : aims) {
        const auto zone = game->Killer_4[direction]->worldPosition();
        const std::string touch = std::to_string(app::KeyMapper::touchId(key)) + "\t" +
                                  engine::formatCoordinate(zone.x) + "\t" + engine::formatCoordinate(zone.y);
        game->Negative_Count = 0;  // the aims mostly miss: keep the game from ending on its third wrong shot
        null->keys.push_back({key, true});
        steps(3);
        EXPECT_TRUE(traced("touch\tbegan\t" + touch)) << int(key);
        EXPECT_FALSE(traced("touch\tended\t" + touch)) << "held: the touch lasts";
        null->keys.push_back({key, false});
        steps(1);
        EXPECT_TRUE(traced("touch\tended\t" + touch));
    }
    for (Key key : {Key::PadA, Key::PadB}) {
        const int before = touchesBegun(key);
        keyTap(key);
        EXPECT_EQ(touchesBegun(key), before) << "A and B mean nothing in play";
    }
    EXPECT_FALSE(session->engine().isPaused());

    // Start pauses, Start resumes, and B on the pause menu resumes too.
    keyTap(Key::PadStart);
    EXPECT_TRUE(session->engine().isPaused()) << "Start in play pauses";
    keyTap(Key::PadA);
    EXPECT_TRUE(session->engine().isPaused()) << "A on the pause menu does nothing";
    keyTap(Key::PadStart);
    EXPECT_FALSE(session->engine().isPaused()) << "Start on the pause menu resumes";
    keyTap(Key::PadStart);
    ASSERT_TRUE(session->engine().isPaused());
    keyTap(Key::PadB);
    EXPECT_FALSE(session->engine().isPaused()) << "B on the pause menu resumes";

    // Left alone the cop falls; on the score board A tries again and B and Start do nothing.
    for (int i = 0; i < 60 * 60 && !game->Score_Menu; ++i) steps(1);
    ASSERT_TRUE(game->Score_Menu) << "no score board after a minute untouched";
    steps(120);
    for (Key key : {Key::PadB, Key::PadStart}) keyTap(key);
    EXPECT_EQ(layer(), game) << "B and Start on the score board";
    keyTap(Key::PadA);
    steps(80);
    EXPECT_NE(layer(), game) << "A on the score board tries again";
    EXPECT_NE(dynamic_cast<Play_Area*>(layer()), nullptr);
    session.reset();

    const auto recorded = engine::loadReplay(dir / "r.txt");
    ASSERT_EQ(recorded.error, "");
    int padTouches = 0;
    for (const auto& event : recorded.events)
        padTouches += event.event.id >= app::KeyMapper::touchId(Key::PadA) &&
                      event.event.id <= app::KeyMapper::touchId(Key::AimNW);
    EXPECT_GE(padTouches, 2 * 8 + 2) << "the aims' and buttons' touches are recorded like keys'";
}

TEST_F(DesktopSession, AnUntouchedMenuRestsAfterAWhileAndStillDrawsAFewTimesASecond) {
    start(true);
    const int restAfter = int(app::kRestAfterSeconds * 60);
    steps(restAfter - 5);
    EXPECT_FALSE(session->resting());
    EXPECT_EQ(draws(), restAfter - 5) << "the title art moves: every frame is drawn";
    steps(10);
    ASSERT_TRUE(session->resting());
    EXPECT_LE(session->secondsToWake(), app::kRestStepSeconds) << "running actions keep their pace";

    // Woken every kRestStepSeconds, it draws on the first wake once kRestRedrawSeconds have passed.
    const int wakesPerDraw = int(std::ceil(app::kRestRedrawSeconds / app::kRestStepSeconds));
    ASSERT_GT(wakesPerDraw, 1);
    const int before = draws();
    steps(10 * wakesPerDraw, app::kRestStepSeconds);
    EXPECT_EQ(draws() - before, 10);

    null->keys.push_back({Key::Space, true});
    steps(1);
    EXPECT_FALSE(session->resting()) << "a touch wakes it";
}

TEST_F(DesktopSession, APausedGameRestsAtOnceAndDrawsOnlyWhatChanges) {
    start(true);
    playFromTheMenu();
    EXPECT_FALSE(session->resting()) << "a game in play never rests";
    keyTap(Key::P);
    ASSERT_TRUE(session->engine().isPaused());
    EXPECT_TRUE(session->resting());
    EXPECT_GT(session->secondsToWake(), app::kRestRedrawSeconds) << "nothing moves: no reason to wake soon";

    const int before = draws();
    steps(20, 0.25);  // five seconds of wakes
    EXPECT_EQ(draws() - before, 0) << "the pause menu stands still";
    keyTap(Key::P);
    EXPECT_FALSE(session->engine().isPaused());
    EXPECT_FALSE(session->resting());
}

TEST_F(DesktopSession, ARunFedByASourceNeverRests) {
    start(true);
    session->addSource(std::make_unique<QuietSource>());
    steps(int(app::kRestAfterSeconds * 60) + 10);
    EXPECT_FALSE(session->resting());
}

// The same input stamped by update plays the same game whatever the display's rate:
// a window driven by a clock of 30, 60, 75 or 144 frames a second, or by an irregular
// one that stalls, writes the headless run's trace record for record.
TEST(FixedSteps, EveryDisplayRateWritesTheHeadlessTrace) {
    const auto golden = engine::loadReplay(VANTRELL_GOLDEN_REPLAY);
    ASSERT_EQ(golden.error, "");
    ASSERT_FALSE(golden.events.empty());
    const long frames = golden.events.back().frame + 70;  // back on the menu
    TempFolder settings("fixed-steps");
    // The trace of a run to `frames`, and how many frames it displayed; a null clock runs headless.
    struct Run {
        std::vector<std::string> trace;
        long displayed = 0;
    };
    auto play = [&](const std::function<double(long)>* clock) {
        app::Options options;
        options.headless = clock == nullptr;
        options.seed = golden.seed.value_or(1);
        options.assetDir = VANTRELL_TEST_ASSETS;
        options.replay = golden.events;
        options.frames = frames;
        const std::string settingsFile = settings / "settings.json";
        std::filesystem::remove(settingsFile);
        Is_High_Score = 0;  // the game's globals as a fresh program has them
        MUSIC = 1;
        Run run;
        std::string error;
        AppDelegate application;
        auto session = app::Session::create(options, engine::SettingsFile::resolve(settingsFile),
                                            std::make_unique<engine::NullPlatform>(), &error);
        EXPECT_TRUE(session) << error;
        if (!session) return run;
        session->engine().trace().captureTo(&run.trace);
        EXPECT_TRUE(session->launch(application));
        while (!session->finished()) {
            session->step(clock ? (*clock)(run.displayed) : kFrame);
            ++run.displayed;
        }
        return run;
    };
    const Run headless = play(nullptr);
    ASSERT_EQ(headless.displayed, frames);
    ASSERT_GT(headless.trace.size(), 100u);

    // A frame of 4 to 31 ms, now and then none at all, and once a half-second stall.
    const std::function<double(long)> irregular = [](long n) {
        if (n == 400) return 0.5;
        if (n % 7 == 3) return 0.0;
        return 0.004 + 0.027 * double((n * 37) % 11) / 10.0;
    };
    struct Row {
        const char* what;
        std::function<double(long)> clock;
    };
    const std::vector<Row> rows = {
        {"30 Hz", [](long) { return 1.0 / 30; }},   {"60 Hz", [](long) { return 1.0 / 60; }},
        {"75 Hz", [](long) { return 1.0 / 75; }},   {"144 Hz", [](long) { return 1.0 / 144; }},
        {"irregular, with a stall", irregular},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Run window = play(&row.clock);
        ASSERT_EQ(window.trace.size(), headless.trace.size());
        for (std::size_t i = 0; i < window.trace.size(); ++i) ASSERT_EQ(window.trace[i], headless.trace[i]) << i;
    }
}

}  // namespace
