#include "app/benchmark.h"

#include <algorithm>
#include <deque>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/autoplay.h"
#include "app/process_figures.h"
#include "app/runner.h"
#include "app/screen.h"
#include "platform/engine/files.h"
#include "platform/engine/process.h"
#include "scenes/play_area/play_area.h"

namespace app {
namespace {

namespace figures = process_figures;

constexpr std::uint32_t kSeed = 1;
constexpr int kReactionMs = 250;
/// A pause that has not taken hold by then is measured as it is.
constexpr double kMaxPausingSeconds = 5.0;
/// How long after the play area runs on its own its frames still count as the scene change's;
/// and how long before and after the board comes up, or the menu after the board, theirs do.
constexpr double kAfterSceneChangeSeconds = 0.5;
/// A game nobody plays on ends in seconds; one that has not by then is not waited for.
constexpr double kMaxEndingSeconds = 120.0;
/// How long the board is looked at before its main-menu button is tapped, as the built-in
/// player looks at it before it taps try again.
constexpr double kBoardLookSeconds = 2.0;
/// A button tapped that did nothing is tapped again after this many frames.
constexpr long kRetapFrames = 60;

/// The play area of the running scene when it runs on its own (no fade), else null.
const Play_Area* playArea(engine::Engine& engine) { return engine.inTransition() ? nullptr : screenUp(engine).game; }

/// The clock and the CPU at one moment of a run.
struct Mark {
    double wall = 0;
    double cpu = 0;
    long frame = 0;
    static Mark take(long frame) { return {figures::now(), figures::cpuSeconds(), frame}; }
};

class BenchmarkRun;

/// The benchmark's input: the built-in player until the measured play is over, then
/// one tap on the pause area; once the paused game has been left alone, a tap on
/// resume, nothing until the game ends, and then the board's main-menu button.
class Player final : public InputSource {
public:
    Player(const BenchmarkRun& run, int reactionMs) : run_(run), autoplay_(reactionMs, kSeed) {}
    void collect(long frame, engine::Engine& engine, std::vector<engine::InputEvent>& out) override;
    /// The run goes on until the benchmark says it is done.
    bool pending(long) const override;

private:
    /// Taps `at` now, lifting the finger in the next frame, unless a tap was made lately.
    void tap(long frame, engine::Vec2 at, std::vector<engine::InputEvent>& out);

    const BenchmarkRun& run_;
    Autoplay autoplay_;
    bool fingerDown_ = false;
    bool pauseTapped_ = false;
    long liftFrame_ = -1;
    long lastTapFrame_ = -kRetapFrames;
    engine::Vec2 tapAt_;
};

class BenchmarkRun final : public RunObserver {
public:
    explicit BenchmarkRun(const Options& options)
        : headless_(options.headless),
          reactionMs_(options.autoplayMs.value_or(kReactionMs)),
          seconds_(*options.benchmarkSeconds),
          idleSeconds_(std::min(kMaxIdleSeconds, seconds_ / 2)) {
        result_.longestFrameAtPlayMs = 0;
    }

    enum class Phase { Launch, Menu, Play, Pausing, Idle, Resuming, Ending, Board, Leaving, BackAtMenu, Done };

    void launched(Session& session) override {
        session.addSource(std::make_unique<Player>(*this, reactionMs_));
    }

    void stepped(Session& session) override {
        engine::Engine& eng = session.engine();
        // A displayed frame lasts from one step to the next (headless, a step's own time).
        const double wall = figures::now();
        const double frameMs = lastStepWall_ > 0 ? (wall - lastStepWall_) * 1000.0 : 0.0;
        lastStepWall_ = wall;
        recent_.push_back({wall, frameMs});
        while (wall - recent_.front().first > kAfterSceneChangeSeconds) recent_.pop_front();
        switch (phase_) {
            case Phase::Launch:
                // Headless nothing is drawn: the first frame run counts.
                if (!headless_ && !session.drewLastFrame()) return;
                result_.startupMs = figures::secondsSinceStart() * 1000.0;
                if (const engine::Surface* surface = eng.surface()) result_.renderer = surface->drawingPath();
                phase_ = Phase::Menu;
                return;
            case Phase::Menu:
                // From the frame that made the play area, through its fade in.
                if (screenUp(eng).game) result_.longestFrameAtPlayMs = std::max(result_.longestFrameAtPlayMs, frameMs);
                if (!playArea(eng)) return;
                playStart_ = Mark::take(session.frame());
                phase_ = Phase::Play;
                return;
            case Phase::Play: {
                if (wall - playStart_.wall < kAfterSceneChangeSeconds)
                    result_.longestFrameAtPlayMs = std::max(result_.longestFrameAtPlayMs, frameMs);
                if (session.drewLastFrame()) ++result_.drawn;
                const Mark now = Mark::take(session.frame());
                if (now.wall - playStart_.wall < seconds_) return;
                result_.frames = now.frame - playStart_.frame;
                const double cpuMs = (now.cpu - playStart_.cpu) * 1000.0;
                result_.cpuMsPerFrame = cpuMs / double(std::max(1L, result_.frames));
                result_.cpuMsPerDrawnFrame = cpuMs / double(std::max(1L, result_.drawn));
                result_.framesPerSecond = double(result_.frames) / (now.wall - playStart_.wall);
                pausingStart_ = now;
                phase_ = Phase::Pausing;
                return;
            }
            case Phase::Pausing:
                // Behind the pause menu, or on the score board: both freeze the game.
                if (!eng.isPaused() && figures::now() - pausingStart_.wall < kMaxPausingSeconds) return;
                // Nobody feeds the run any more: the window may rest as it does for a player who left.
                session.removeSources();
                idleStart_ = Mark::take(session.frame());
                phase_ = Phase::Idle;
                return;
            case Phase::Idle: {
                const Mark now = Mark::take(session.frame());
                // Headless frames do not wait: a paused second there is 60 frames, however fast they run.
                const double span = headless_ ? double(now.frame - idleStart_.frame) * eng.animationInterval()
                                              : now.wall - idleStart_.wall;
                if (span < idleSeconds_) return;
                result_.idleCpuPercent = (now.cpu - idleStart_.cpu) / span * 100.0;
                // The peak of the play and the pause, as before the board and the menu were reached.
                result_.peakRssMb = figures::peakRssMb();
                // Then the game goes on, unplayed, to its end and the score board.
                session.addSource(std::make_unique<Player>(*this, reactionMs_));
                phase_ = Phase::Resuming;
                return;
            }
            case Phase::Resuming:
                if (eng.isPaused() || screenUp(eng).kind != Screen::Kind::Game) return;
                endingStart_ = wall;
                phase_ = Phase::Ending;
                return;
            case Phase::Ending:
                if (screenUp(eng).kind != Screen::Kind::Board) {
                    if (wall - endingStart_ > kMaxEndingSeconds) phase_ = Phase::Done;
                    return;
                }
                // The half second before the board, the game's last moves, counts too.
                result_.longestFrameAtBoardMs = 0;
                for (const auto& [at, ms] : recent_) result_.longestFrameAtBoardMs = std::max(result_.longestFrameAtBoardMs, ms);
                sceneAt_ = wall;
                phase_ = Phase::Board;
                return;
            case Phase::Board:
                if (wall - sceneAt_ < kAfterSceneChangeSeconds)
                    result_.longestFrameAtBoardMs = std::max(result_.longestFrameAtBoardMs, frameMs);
                if (wall - sceneAt_ >= kBoardLookSeconds) {
                    result_.longestFrameAtMenuMs = 0;
                    phase_ = Phase::Leaving;
                }
                return;
            case Phase::Leaving:
                // From the tap on the board's main-menu button.
                result_.longestFrameAtMenuMs = std::max(result_.longestFrameAtMenuMs, frameMs);
                if (screenUp(eng).kind != Screen::Kind::Menu) return;
                sceneAt_ = wall;
                phase_ = Phase::BackAtMenu;
                return;
            case Phase::BackAtMenu:
                result_.longestFrameAtMenuMs = std::max(result_.longestFrameAtMenuMs, frameMs);
                if (wall - sceneAt_ >= kAfterSceneChangeSeconds) phase_ = Phase::Done;
                return;
            case Phase::Done: return;
        }
    }

    bool done() const override { return phase_ == Phase::Done; }
    Phase phase() const { return phase_; }
    bool playing() const { return phase_ <= Phase::Play; }

    /// The line, or empty when the run ended before its figures were complete.
    std::string line() {
        if (phase_ != Phase::Done) return "";
        result_.headless = headless_;
        return figures::line(result_);
    }

private:
    bool headless_;
    int reactionMs_;
    double seconds_;
    double idleSeconds_;
    Phase phase_ = Phase::Launch;
    Mark playStart_, pausingStart_, idleStart_;
    double endingStart_ = 0, sceneAt_ = 0;
    double lastStepWall_ = 0;
    std::deque<std::pair<double, double>> recent_;  // the last half second's frames: when each ended, its ms
    figures::Figures result_;
};

void Player::collect(long frame, engine::Engine& engine, std::vector<engine::InputEvent>& out) {
    using Kind = engine::InputEvent::Kind;
    if (run_.playing() || fingerDown_) {
        // Once the play is measured the player only lifts a finger it has down.
        const std::size_t before = out.size();
        autoplay_.collect(frame, engine, out);
        for (std::size_t i = before; i < out.size(); ++i) {
            if (out[i].kind == Kind::Began) fingerDown_ = true;
            if (out[i].kind == Kind::Ended || out[i].kind == Kind::Cancelled) fingerDown_ = false;
        }
        return;
    }
    if (liftFrame_ == frame) {
        out.push_back({Kind::Ended, 0, tapAt_});
        return;
    }
    // Touches are dropped while a fade runs; a tap would lose its beginning or its end.
    if (engine.inTransition()) return;
    const Screen up = screenUp(engine);
    switch (run_.phase()) {
        case BenchmarkRun::Phase::Pausing: {
            if (pauseTapped_ || engine.isPaused()) return;
            const Play_Area* game = playArea(engine);
            if (!game || !game->Is_In_Play()) return;
            // Lifting a finger on the pause area pauses the game, as a player does it.
            tap(frame, game->Start_Img->worldPosition(), out);
            pauseTapped_ = true;
            return;
        }
        case BenchmarkRun::Phase::Resuming:
            if (up.kind == Screen::Kind::Paused) tap(frame, up.game->Resume_Btn->worldPosition(), out);
            return;
        case BenchmarkRun::Phase::Leaving:
            if (up.kind == Screen::Kind::Board) tap(frame, up.game->Main_Menu_Btn->worldPosition(), out);
            return;
        default: return;
    }
}

void Player::tap(long frame, engine::Vec2 at, std::vector<engine::InputEvent>& out) {
    if (frame - lastTapFrame_ < kRetapFrames) return;
    tapAt_ = at;
    out.push_back({engine::InputEvent::Kind::Began, 0, tapAt_});
    liftFrame_ = frame + 1;
    lastTapFrame_ = frame;
}

bool Player::pending(long) const { return !run_.done(); }


}  // namespace

int runBenchmark(const Options& options, engine::Application& app) {
    Options run = options;
    if (!run.seed) run.seed = kSeed;
    run.autoplayMs.reset();  // the benchmark's player plays
    ScratchSettings scratch("vantrell-benchmark");
    if (run.settingsPath.empty()) run.settingsPath = scratch.path();

    BenchmarkRun benchmark(options);
    const int status = app::run(run, app, &benchmark);
    const std::string line = benchmark.line();
    if (line.empty()) {
        std::cerr << "vantrell: --benchmark: the run ended before its figures were complete\n";
        return status != 0 ? status : 1;
    }
    std::cout << line << std::endl;
    return status;
}

ScratchSettings::ScratchSettings(const std::string& prefix)
    : path_(engine::files::textOf(std::filesystem::temp_directory_path() /
                                  (prefix + "-" + std::to_string(engine::process::id()) + ".json"))) {}

ScratchSettings::~ScratchSettings() {
    std::error_code ec;
    std::filesystem::remove(engine::files::pathOf(path_), ec);
    std::filesystem::remove(engine::files::pathOf(path_ + ".lock"), ec);
}

}  // namespace app
