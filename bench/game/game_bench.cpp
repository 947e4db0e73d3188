// The game's own costs: one update of the play area with every timer of a game
// pending and eight robbers moving; one software draw of the play scene at
// 1024x768 and at 2048x1536; one headless frame of a game the built-in player
// plays; and a whole ten-minute game headless, as a replay runs it.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/app_delegate.h"
#include "app/benchmark.h"
#include "app/runner.h"
#include "platform/engine/action.h"
#include "platform/engine/engine.h"
#include "platform/engine/sdl/sdl_platform.h"
#include "platform/services/services.h"
#include "scenes/game_globals.h"
#include "scenes/play_area/play_area.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr long kTenMinutes = 10 * 60 * 60;


/// An engine on the headless SDL platform running one play area, the way a game
/// looks a while in: robbers standing on four sides, the cop turned, blood, a flash,
/// a score.
struct PlayScene {
    explicit PlayScene(engine::Size size) {
        engine::sdl::PlatformOptions options;
        options.assetDir = VANTRELL_SOURCE_ASSETS;
        options.size = size;
        options.sizeGiven = true;
        options.fit = engine::Fit::Stretch;  // the frame is exactly `size`
        platform = engine::sdl::makeHeadlessPlatform(options);
        eng = std::make_unique<engine::Engine>(*platform, engine::EngineConfig{});
        services::install(&services);
        eng->createSurface("bench");
        eng->runWithScene(Play_Area::createScene(*eng));
        area = dynamic_cast<Play_Area*>(eng->runningScene()->children().front().get());
    }
    ~PlayScene() {
        eng.reset();
        services::install(nullptr);
    }
    /// Brings robbers in from four sides and lets them arrive; the cop shoots once.
    void midGame() {
        for (Play_Area::Direction d : {Play_Area::Top, Play_Area::Left, Play_Area::Right_up, Play_Area::Right_down})
            area->Enter_Robber(Play_Area::Single_Set, d);
        area->Enter_Robber(Play_Area::Pair_Set, Play_Area::Down);
        area->Turn_Cop(Play_Area::Left);
        area->Blood[Play_Area::Left]->setVisible(true);
        area->Fire[Play_Area::Left]->setVisible(true);
        area->Score_Label->setString("35");
        for (int i = 0; i < 10; ++i) eng->frame(kFrame, {}, false);
    }

    services::RecordingServices services;
    std::unique_ptr<engine::Platform> platform;
    std::unique_ptr<engine::Engine> eng;
    Play_Area* area = nullptr;
};

void BM_PlayAreaUpdate(benchmark::State& state) {
    PlayScene scene({1024, 768});
    Play_Area& area = *scene.area;
    // Every timer a game can have pending at once; the ones that would end it are far off.
    constexpr double kFarOff = 1e9;
    area.scheduleOnce(&Play_Area::Kill_of_Robber, kFarOff);
    area.scheduleOnce(&Play_Area::Kill_of_Robber_2, kFarOff);
    area.scheduleOnce(&Play_Area::Kill_of_Robber_3, kFarOff);
    area.schedule(&Play_Area::Final_Call_Kild_Cops, kFarOff);
    area.unschedule(&Play_Area::Call_Kild_Cops);
    area.scheduleOnce(&Play_Area::Call_Kild_Cops, kFarOff);
    area.scheduleOnce(&Play_Area::Remove_Bolets, kFarOff);
    area.scheduleOnce(&Play_Area::Remove_Blood, kFarOff);
    area.scheduleOnce(&Play_Area::Game_Over, kFarOff);
    // Eight robbers sliding in and out for ever.
    for (int d = 0; d < Play_Area::kDirections; ++d) {
        engine::Sprite* robber = area.Killer_1[d];
        robber->setVisible(true);
        const engine::Vec2 out = robber->position(), in{512, 384};
        robber->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::MoveTo::create(0.1, in), engine::MoveTo::create(0.1, out))));
    }
    for (auto _ : state) scene.eng->frame(kFrame, {}, false);
    state.counters["timers"] = scene.eng->scheduler().timerCount();
    state.counters["actions"] = scene.eng->scheduler().actionCount();
}
BENCHMARK(BM_PlayAreaUpdate);

void BM_SoftwareDrawOfThePlayScene(benchmark::State& state) {
    PlayScene scene({float(state.range(0)), float(state.range(1))});
    scene.midGame();
    for (auto _ : state) scene.eng->draw();
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}
BENCHMARK(BM_SoftwareDrawOfThePlayScene)->Args({1024, 768})->Args({2048, 1536})->Unit(benchmark::kMillisecond);

/// A headless session of the whole game with the built-in player, as --headless --autoplay runs it.
std::unique_ptr<app::Session> headlessGame(const app::ScratchSettings& settings, AppDelegate& application) {
    app::Options options;
    options.headless = true;
    options.seed = 1;
    options.autoplayMs = 250;
    options.assetDir = VANTRELL_SOURCE_ASSETS;
    std::string error;
    engine::sdl::PlatformOptions headless;
    headless.assetDir = VANTRELL_SOURCE_ASSETS;
    auto session = app::Session::create(options, engine::SettingsFile::resolve(settings.path()),
                                        engine::sdl::makeHeadlessPlatform(headless), &error);
    if (session && !session->launch(application)) session.reset();
    return session;
}

void BM_HeadlessFrame(benchmark::State& state) {
    app::ScratchSettings settings("vantrell-bench-game");
    AppDelegate application;
    auto session = headlessGame(settings, application);
    if (!session) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (int i = 0; i < 600; ++i) session->step(kFrame);  // into the first game
    for (auto _ : state) session->step(kFrame);
}
BENCHMARK(BM_HeadlessFrame);

void BM_TenMinuteGameHeadless(benchmark::State& state) {
    app::ScratchSettings settings("vantrell-bench-game");
    for (auto _ : state) {
        AppDelegate application;
        auto session = headlessGame(settings, application);
        if (!session) {
            state.SkipWithError("the game did not start");
            return;
        }
        for (long frame = 0; frame < kTenMinutes; ++frame) session->step(kFrame);
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(kTenMinutes) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TenMinuteGameHeadless)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
