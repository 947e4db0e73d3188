#include "app/runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <random>
#include <thread>
#include <utility>

#include "app/autoplay.h"
#ifdef VANTRELL_DESKTOP_BOARD
#include "app/board/board_files.h"
#include "app/board/transport.h"
#elif defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include <cstdlib>

#include "app/board/fetch_transport.h"
#include "app/board/web_storage.h"
#endif
#include "app/monkey.h"
#include "app/replay_source.h"
#include "platform/engine/frame_phases.h"
#include "platform/engine/node_dump.h"
#include "platform/engine/replay.h"
#include "platform/engine/sdl/sdl_folders.h"
#include "platform/engine/sdl/sdl_platform.h"
#include "scenes/design.h"
#include "scenes/game_globals.h"
#ifdef __EMSCRIPTEN__
#include "platform/engine/sdl/sdl_web.h"
#else
#include "app/window_icon.h"
#endif

namespace app {
namespace {

#ifdef __EMSCRIPTEN__
/// The running session's board link, for the page's name field.
BoardLink* liveBoard = nullptr;
#endif

/// The --settings file, else settings.json in the player's own folder for the game,
/// resolved; empty (kept in memory) when the player has no such folder.
engine::SettingsFile settingsFileOf(const Options& options, std::string& noFolder) {
    if (!options.settingsPath.empty()) return engine::SettingsFile::resolve(options.settingsPath);
    const std::string folder = engine::sdl::userFolder(kUserFolderOrganisation, kUserFolderProgram, &noFolder);
    return folder.empty() ? engine::SettingsFile{} : engine::SettingsFile::resolve(folder + "settings.json");
}

/// Says on the terminal, and in a window's box, why this copy does not start.
void refuseToStart(const Options& options, const std::string& line, const std::string& box) {
    std::cerr << "vantrell: " << line << '\n';
    // The box does not wrap lines itself.
    if (!options.headless) engine::sdl::showProblemBox("Vantrell", box);
}

engine::EngineConfig engineConfig(const Options& options, engine::SettingsFile settings, std::uint32_t seed) {
    engine::EngineConfig config;
    config.designFrame = design::kFrame;
    config.settings = std::move(settings);
    config.tracePath = options.tracePath;
    config.seed = seed;
    // A headless run is a test, a replay or a benchmark: its writes stay atomic, but
    // waiting for the disk on every good hit would cost it most of its time.
    config.syncSettings = !options.headless;
    return config;
}

engine::sdl::PlatformOptions platformOptions(const Options& options) {
    engine::sdl::PlatformOptions out;
    out.assetDir = options.assetDir;
    if (options.sizeGiven) out.size = options.size;  // else the screen is the design frame
    out.sizeGiven = options.sizeGiven;
    out.fit = options.fit;
    out.fullscreen = options.fullscreen;
    using Renderer = engine::sdl::PlatformOptions::Renderer;
    switch (options.renderer) {
        case RendererChoice::Auto: out.renderer = Renderer::Auto; break;
        case RendererChoice::Gpu: out.renderer = Renderer::Gpu; break;
        case RendererChoice::Software: out.renderer = Renderer::Software; break;
    }
    // The title bar and the dock show the game's own name and icon; the class matches the launcher entry.
    out.windowTitle = "Vantrell";
    out.windowClass = "vantrell";
#ifndef __EMSCRIPTEN__
    out.windowIconPng = std::string(windowIconPng());
#endif
    // Only a screenshot reads a shown frame back; without one the GPU path skips the copy that allows it.
    out.readableFrames = !options.screenshots.empty();
    return out;
}

}  // namespace

Session::Session(const Options& options, engine::SettingsFile settings, std::unique_ptr<engine::Platform> platform)
    : options_(options),
      seed_(options.seed ? *options.seed : std::random_device{}()),
      platform_(std::move(platform)),
      engine_(std::make_unique<engine::Engine>(*platform_, engineConfig(options, settings, seed_))),
      settings_(std::move(settings)) {}

std::unique_ptr<Session> Session::create(const Options& options, engine::SettingsFile settings,
                                         std::unique_ptr<engine::Platform> platform, std::string* error) {
    [[maybe_unused]] const engine::SettingsFile where = settings;  // the board's files go beside it
    std::unique_ptr<Session> session(new Session(options, std::move(settings), std::move(platform)));
    if (!session->engine_->traceOpened()) {
        if (error) *error = "vantrell: --trace: " + session->engine_->trace().failure();
        return nullptr;
    }
    if (!options.recordPath.empty()) {
        if (!session->recordFile_.open(options.recordPath)) {
            if (error) *error = "vantrell: --record: " + session->recordFile_.failure();
            return nullptr;
        }
    }
    if (!options.recordGamesDir.empty()) {
        session->games_ = std::make_unique<GameRecorder>(*session->engine_, options.recordGamesDir);
        session->engine_->setRoundObserver(session->games_.get());
    }
    if (options.watch) session->watch_ = std::make_unique<WatchControls>();
#ifdef VANTRELL_DESKTOP_BOARD
    if (!options.boardUrl.empty()) {
        // The player file and the outbox live beside the settings, and in memory where they do.
        const std::string beside = where.path.empty() ? "" : where.file;
        const bool sync = !options.headless;
        board_client::Identity player = board_client::loadIdentity(
            board_client::playerFileBeside(beside), options.playerName, where.readOnly, sync,
            [](const std::string& line) { engine::problem("%s", line.c_str()); });
        session->board_ = std::make_unique<BoardLink>(
            *session->engine_,
            board_client::desktopTransport(options.boardUrl, versionText()),
            std::make_unique<board_client::FileOutbox>(board_client::outboxFileBeside(beside), where.readOnly, sync),
            std::move(player), session->games_.get());
        session->engine_->setRoundObserver(session->board_.get());
    }
#elif defined(__EMSCRIPTEN__)
    if (!options.boardUrl.empty()) {
        // The player's key and name and the outbox are items of the browser's storage of their own.
        auto say = [](const std::string& line) { engine::problem("%s", line.c_str()); };
        session->board_ = std::make_unique<BoardLink>(
            *session->engine_, std::make_unique<board_client::FetchTransport>(options.boardUrl),
            std::make_unique<board_client::BrowserOutbox>(), board_client::loadBrowserIdentity(options.playerName, say),
            session->games_.get());
        session->engine_->setRoundObserver(session->board_.get());
        liveBoard = session->board_.get();
        EM_ASM({ if (Module.onBoard) Module.onBoard(); });  // the page shows the player's name field
    }
#endif
    if (!options.replay.empty()) session->addSource(std::make_unique<ReplaySource>(options.replay));
    session->equipEngine();
    if (options.autoplayMs) session->addSource(std::make_unique<Autoplay>(*options.autoplayMs));
    if (options.monkeySeed) session->addSource(std::make_unique<Monkey>(*options.monkeySeed));
    return session;
}

void Session::equipEngine() {
    if (options_.gameSeed) engine_->setNextRoundSeed(*options_.gameSeed);
    services_->serve(engine_.get());
    services::install(services_.get());
    if (watch_) {
        engine_->setOverlay(std::make_unique<TouchRings>());
    } else if (hintsShown(options_.hints, options_.headless || options_.benchmarkSeconds.has_value())) {
        // A benchmark measures the game alone, as a headless run does.
        engine_->setOverlay(std::make_unique<FirstGameHints>());
    }
    if (options_.replayReader) {
        auto replay = std::make_unique<ReplaySource>(options_.replayReader);
        replay_ = replay.get();
        addSource(std::move(replay));
    }
}

Session::~Session() {
#ifdef __EMSCRIPTEN__
    if (liveBoard == board_.get()) liveBoard = nullptr;
#endif
    if (board_) {
        engine_->setRoundObserver(games_.get());
        board_.reset();
    }
    engine_.reset();
    services::install(nullptr);
}

void Session::addSource(std::unique_ptr<InputSource> source) { sources_.push_back(std::move(source)); }

bool Session::launch(engine::Application& app) {
    app_ = &app;
    if (!engine_->launch(app)) return false;
    if (recordFile_.isOpen()) {
        // Played back, the header gives the same games on the same layout.
        engine::ReplayHeader header = replayHeaderOf(*engine_);
        if (!options_.startInGame) header.seed = seed_;
        header.gameSeed = options_.gameSeed;
        recordFile_.append(engine::formatReplayHeader(header));
        recordFile_.flush();
    }
    if (screenshotDue(0)) engine_->draw();
    writeOutputs(0);
    return true;
}

void Session::step(double realSeconds) {
    if (watch_) realSeconds = steerWatch(realSeconds);
    // Keys become touches before anything sees them: dispatched, traced and recorded alike.
    else platform_->pollKeys(keyEvents_);
    if (options_.headless) {
        // Headless, every call is one update, as fast as the caller asks.
        runUpdate();
        return;
    }
    // A displayed frame: the window's input waits for the next update that runs.
    platform_->pollInput(windowInput_);
    engine::phases::mark("input");
    if (watch_) windowInput_.clear();  // the viewer's clicks are not the recording's
    clock_.setUpdateSeconds(engine_->animationInterval());
    const int updates = clock_.advance(realSeconds);
    bool input = false;
    for (int i = 0; i < updates && !finished(); ++i) input = runUpdate() || input;

    const double seconds = realSeconds > 0 ? realSeconds : 0.0;
    idleSeconds_ = input ? 0.0 : idleSeconds_ + seconds;
    sinceDrawSeconds_ += seconds;
    if (windowDrawDue()) drawNow();
}

double Session::steerWatch(double realSeconds) {
    platform_->pollKeys(keyEvents_);
    std::vector<WatchCommand> commands = takeRequestedWatchCommands();
    for (const engine::KeyEvent& key : keyEvents_)
        if (key.pressed)
            if (auto command = watchCommandOf(key.key)) commands.push_back(*command);
    keyEvents_.clear();
    for (const WatchCommand command : commands) {
        if (command == WatchCommand::Restart) {
            restartWatch();
            continue;
        }
        const bool wasPaused = watch_->paused();
        const int wasSpeed = watch_->speed();
        watch_->apply(command);
        if (watch_->paused() && !wasPaused) engine::log("watch: paused at frame %ld", frame());
        else if (watch_->paused() != wasPaused || watch_->speed() != wasSpeed)
            engine::log("watch: playing at %dx from frame %ld", watch_->speed(), frame());
        tellWatchState(*watch_);
    }
    if (replay_ && !replay_->pending(frame() + 1) && !toldEnd_) {
        engine::log("watch: the recording ended at frame %ld", frame());
        toldEnd_ = true;
    }
    // Held, no time passes for the game; faster, more of it.
    return watch_->gameSeconds(realSeconds);
}

void Session::restartWatch() {
    // The old engine goes first, so that its trace is closed before the new one opens the file again.
    std::unique_ptr<engine::Surface> surface = engine_->handOverSurface();
    engine_.reset();
    MUSIC = 1;  // as a new run of the game starts
    engine_ = std::make_unique<engine::Engine>(*platform_, engineConfig(options_, settings_, seed_));
    engine_->setSurface(std::move(surface));
    sources_.clear();
    replay_ = nullptr;
    options_.replayReader = engine::ReplayReader::fromFile(options_.replayPath);
    options_.replayReader->peek();
    equipEngine();
    lastInputFrame_ = lastDrawFrame_ = 0;
    toldEnd_ = false;
    if (!engine_->launch(*app_)) replayError_ = "vantrell: --watch: the game could not start again";
    engine::log("watch: started again at %dx%s", watch_->speed(), watch_->paused() ? ", paused" : "");
}

bool Session::runUpdate() {
    const long frame = engine_->frameNumber() + 1;
    input_.clear();
    for (auto& source : sources_) {
        if (source->pending(frame)) lastInputFrame_ = frame;
        source->collect(frame, *engine_, input_);
    }
    input_.insert(input_.end(), windowInput_.begin(), windowInput_.end());
    windowInput_.clear();
    keys_.map(keyEvents_, *engine_, input_);
    keyEvents_.clear();
    // A bad line further down a piped replay ends the run (status 2), as one at the start would.
    if (replay_ && replayError_.empty()) replayError_ = replay_->error();
    record(frame, input_);

    if (board_) {
#ifdef __EMSCRIPTEN__
        // The page's answers come between frames: waiting here would wait for ever.
        board_->pump();
#else
        if (options_.headless) board_->settle(kHeadlessBoardWaitSeconds);
        else board_->pump();
#endif
    }
    engine_->frame(engine_->animationInterval(), input_, false);
    // A screenshot is of its own update, even when the displayed frame runs several.
    // In the background nothing is drawn: the screenshot keeps the last picture.
    if (screenshotDue(frame) && engine_->isAnimating()) drawNow();
    writeOutputs(frame);
    return !input_.empty();
}

void Session::drawNow() {
    engine_->draw();
    lastDrawFrame_ = engine_->frameNumber();
    sinceDrawSeconds_ = 0;
}

bool Session::windowDrawDue() {
    const bool exposed = platform_->takeRedrawRequest();
    // Only a picture that changed is drawn; resting, its moves only a few times a second.
    const bool changed = engine_->needsRedraw() &&
                         (!resting() || engine_->isPaused() || sinceDrawSeconds_ >= kRestRedrawSeconds);
    // In the background, nothing.
    return (exposed || changed) && engine_->isAnimating();
}

bool Session::resting() const {
    // A run fed by a source keeps its pace: the source counts in frames.
    if (options_.headless || !sources_.empty()) return false;
    if (!engine_->isAnimating()) return true;
    if (engine_->inTransition()) return false;
    return engine_->isPaused() || idleSeconds_ >= kRestAfterSeconds;
}

double Session::secondsToWake() const {
    if (!engine_->isAnimating()) return kBackgroundWaitSeconds;
    // A picture waiting to be drawn is due soon; with nothing to draw the loop only looks around.
    double wake = engine_->needsRedraw() ? kRestRedrawSeconds - sinceDrawSeconds_ : kLookAroundSeconds;
    if (!engine_->isPaused() && engine_->scheduler().actionCount() > 0) wake = std::min(wake, kRestStepSeconds);
    const double timer = engine_->secondsToNextTimer();
    if (timer < engine::Scheduler::kNoTimer) wake = std::min(wake, clock_.secondsUntilUpdates(updatesUntil(timer)));
    // Input that came in a displayed frame with no update goes out in the next one.
    if (!windowInput_.empty() || !keyEvents_.empty()) wake = std::min(wake, secondsToNextUpdate());
    return std::max(0.0, wake);
}

double Session::secondsToNextUpdate() const { return clock_.secondsUntilUpdates(1); }

long Session::updatesUntil(double gameSeconds) const {
    // A timer is due at the first update at which its time is reached.
    const double updates = std::ceil(gameSeconds / engine_->animationInterval() - 1e-6);
    return std::max(1L, long(std::min(updates, 1e6)));
}

bool Session::finished() const {
    const long frame = engine_->frameNumber();
    if (options_.frames && frame >= *options_.frames) return true;
    if (!replayError_.empty()) return true;
    if (platform_->quitRequested()) return true;
    return options_.headless && !options_.frames && frame >= lastInputFrame_ + kFramesAfterInput;
}

void Session::record(long frame, const std::vector<engine::InputEvent>& events) {
    if (!recordFile_.isOpen() || events.empty()) return;
    for (const auto& event : events) {
        recordFile_.append(engine::formatReplayLine({frame, event}));
        recordFile_.append("\n");
    }
    // A run that is killed keeps everything up to its last input.
    recordFile_.flush();
}

void Session::finishOutputs() {
    // The settings still on their way to the disk land first, so that a failed save is
    // said in the trace too.
    engine_->settings().flush();
    // A screenshot or a dump of a frame the run never reached was never written: say which.
    const long last = engine_->frameNumber();
    const std::pair<const char*, const std::vector<FrameOutput>*> frameOutputs[] = {
        {"--screenshot", &options_.screenshots}, {"--dump", &options_.dumps}};
    for (const auto& [option, outputs] : frameOutputs)
        for (const FrameOutput& output : *outputs)
            if (output.frame > last)
                problems_.push_back("vantrell: " + std::string(option) + ": frame " + std::to_string(output.frame) +
                                    ": '" + output.path + "' not written, the run ended at frame " +
                                    std::to_string(last));
    if (!recordFile_.close()) problems_.push_back("vantrell: --record: " + recordFile_.failure());
    if (games_) problems_.insert(problems_.end(), games_->problems().begin(), games_->problems().end());
    engine::Trace& trace = engine_->trace();
    if (trace.isOpen() && !trace.close()) problems_.push_back("vantrell: --trace: " + trace.failure());
}

bool Session::screenshotDue(long frame) const {
    return std::any_of(options_.screenshots.begin(), options_.screenshots.end(),
                       [&](const FrameOutput& shot) { return shot.frame == frame; });
}

void Session::writeOutputs(long frame) {
    for (const auto& shot : options_.screenshots) {
        if (shot.frame != frame) continue;
        auto* renderer = engine_->renderer();
        std::string why = "there is no frame to save";
        if (!renderer || !renderer->saveFrame(shot.path, &why))
            problems_.push_back("vantrell: --screenshot: frame " + std::to_string(frame) + ": " + why);
    }
    for (const auto& dump : options_.dumps) {
        if (dump.frame != frame) continue;
        const auto* scene = engine_->runningScene();
        std::string why = "there is no running scene";
        if (!scene || !engine::files::writeWholeFile(dump.path, engine::dumpNodeTree(*scene), why))
            problems_.push_back("vantrell: --dump: frame " + std::to_string(frame) + ": " + why);
    }
}

int run(const Options& options, engine::Application& app, RunObserver* observer) {
    // First of all, before any file is opened: the settings file is found and its links
    // followed once, and that one file is checked, locked and handed to the engine, so a
    // second copy on the same file touches nothing.
    std::string noFolder;
    // A watched game starts, as its verification does, from settings of its own, in memory.
    engine::SettingsFile settings = options.watch ? engine::SettingsFile{} : settingsFileOf(options, noFolder);
    if (settings.path.empty() && !options.watch)
        std::cerr << "vantrell: settings: no folder for the saved settings (" << noFolder
                  << "); values are kept in memory for this run\n";
    if (auto clash = settingsClash(options, settings.file)) {
        std::cerr << *clash << '\n';
        return 2;
    }
    const engine::SettingsLock lock(settings);
    using LockState = engine::SettingsLock::State;
    if (lock.state() == LockState::HeldElsewhere) {
        refuseToStart(options,
                      "another copy of the game is using the settings file '" + settings.path +
                          "'; close it first, or give this one its own --settings file",
                      "Another copy of the game is using the settings file\n" + settings.path +
                          "\n\nClose it first, or give this one its own --settings file.");
        return 1;
    }
    if (lock.state() == LockState::Refused) {
        refuseToStart(options,
                      "settings: " + lock.problem() + ", so nobody can tell whether another copy is using '" +
                          settings.path + "'; fix the lock file, or give this one its own --settings file",
                      "The lock beside the settings file\n" + settings.path + "\ncannot be taken:\n" +
                          lock.problem() + ".\n\nFix the lock file, or give this one its own --settings file.");
        return 1;
    }
    if (lock.state() == LockState::Unwritable) {
        // Nothing can be saved there, so no second copy can lose anything: play, and say so once.
        std::cerr << "vantrell: settings: " << lock.problem()
                  << "; values are kept in memory for this run, with no lock\n";
        settings.readOnly = true;
    }

    std::unique_ptr<engine::Platform> platform;
    if (options.headless) {
        platform = engine::sdl::makeHeadlessPlatform(platformOptions(options));
    } else {
        std::string error;
        platform = engine::sdl::makeWindowedPlatform(platformOptions(options), &error);
        if (!platform) {
            std::cerr << "vantrell: " << error << '\n';
            return 2;
        }
    }

    std::string error;
    auto session = Session::create(options, std::move(settings), std::move(platform), &error);
    if (!session) {
        std::cerr << error << '\n';
        return 2;
    }
    if (!session->launch(app) || !session->engine().hasSurface()) {
        std::cerr << "vantrell: the game could not start"
                  << (options.headless ? "" : "; --headless runs it without a window") << '\n';
        return 1;
    }

    if (observer) observer->launched(*session);

#ifdef __EMSCRIPTEN__
    // The browser calls each displayed frame; this never returns, and the page keeps the session.
    engine::sdl::runOnAnimationFrames([live = std::shared_ptr<Session>(std::move(session)), observer,
                                       headless = options.headless](double dt) {
        // Headless, an animation frame runs as many updates as fit in a few milliseconds.
        const auto start = std::chrono::steady_clock::now();
        do {
            live->step(dt);
            if (observer) observer->stepped(*live);
        } while (headless && !live->finished() && !(observer && observer->done()) &&
                 std::chrono::steady_clock::now() - start < kHeadlessSliceOfAnimationFrame);
        if (!live->finished() && !(observer && observer->done())) return true;
        live->finishOutputs();
        for (const auto& problem : live->problems()) std::cerr << problem << '\n';
        if (!live->replayError().empty()) std::cerr << live->replayError() << '\n';
        engine::sdl::noteRunEnded(live->problems().empty() && live->replayError().empty() ? 0 : 1);
        return false;
    });
    return 0;
#endif
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    // The first displayed frame runs the first update at once.
    auto last = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(session->engine().animationInterval()));
    while (!session->finished() && !(observer && observer->done())) {
        const auto now = Clock::now();
        engine::phases::beginStep();
        session->step(seconds(now - last));
        last = now;
        if (observer) observer->stepped(*session);
        engine::phases::endStep(session->frame());
        if (options.headless) continue;
        if (session->resting()) {
            // Nothing moves: sleep until input arrives or something is due.
            session->platform().waitForInput(session->secondsToWake());
            continue;
        }
        // Until the next update is due. Where presenting waits for the display, part of
        // that wait is already over.
        std::this_thread::sleep_until(now + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(session->secondsToNextUpdate())));
    }

    session->finishOutputs();
    for (const auto& problem : session->problems()) std::cerr << problem << '\n';
    if (!session->replayError().empty()) {
        std::cerr << session->replayError() << '\n';
        return 2;
    }
    return session->problems().empty() ? 0 : 1;
}

}  // namespace app

#ifdef __EMSCRIPTEN__
/// The page's name field: the player's new name (taken over; freed here). A name the board
/// would refuse is said once in the console and changes nothing. 1 when it was taken.
extern "C" EMSCRIPTEN_KEEPALIVE int vantrell_board_name(char* name) {
    const std::string chosen = name ? name : "";
    std::free(name);
    if (!app::liveBoard) return 0;
    if (!board_client::validName(chosen)) {
        engine::problem("board: a name is 1 to 16 printable characters");
        return 0;
    }
    app::liveBoard->rename(chosen);
    if (!board_client::keepBrowserIdentity(app::liveBoard->client().identity()))
        engine::problem("board: the browser's storage refused the player's name");
    engine::log("board: playing as %s", chosen.c_str());
    return 1;
}
#endif
