#pragma once
// The frame-loop driver: builds the platform and the engine from the options,
// launches the application as frame 0, then runs updates 1, 2, ... of exactly one
// frame's time each (a window runs as many as real time has accumulated per
// displayed frame), feeding each one the input of every source (replay, built-in
// player, the window), writing the --record file, the screenshots and the node
// dumps, until the run is over.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/board/board_link.h"
#include "app/cli.h"
#include "app/game_recorder.h"
#include "app/input_source.h"
#include "app/key_mapper.h"
#include "app/replay_source.h"
#include "app/watch.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/files.h"
#include "platform/engine/platform.h"
#include "platform/engine/update_clock.h"
#include "platform/services/services.h"

namespace app {

/// The player's own folder for the game (sdl::userFolder): the settings, and on Windows
/// the messages of a start with no console to show them.
inline constexpr const char* kUserFolderOrganisation = "vantrell";
inline constexpr const char* kUserFolderProgram = "Vantrell";

/// Frames a headless run goes on after its input has ended (and the length of a run with no input).
inline constexpr long kFramesAfterInput = 600;
/// A headless run waits at most this long in a frame for the world board's answers (a
/// window never waits: they come in whichever frame they arrive).
inline constexpr double kHeadlessBoardWaitSeconds = 30.0;

/// A window rests when nothing moves: the engine is paused (the pause menu, the score
/// board), the app is in the background, or nobody touched anything for this long.
/// A resting loop sleeps until input arrives or something is due.
inline constexpr double kRestAfterSeconds = 10.0;
/// While resting, a picture that changed is drawn at once when the engine is paused,
/// and at most this often while actions run (a few times a second); one that did not
/// change is not drawn again...
inline constexpr double kRestRedrawSeconds = 1.0 / 3;
/// ...with nothing to draw and nothing due, the loop looks this often whether the
/// window is still there...
inline constexpr double kLookAroundSeconds = 1.0;
/// ...running actions advance at least this often, so they keep their pace (at most
/// 0.1 s of real time counts per displayed frame)...
inline constexpr double kRestStepSeconds = 0.08;
/// ...and in the background the loop looks this often whether the app came back.
inline constexpr double kBackgroundWaitSeconds = 1.0;

#ifdef __EMSCRIPTEN__
/// A headless run in the browser runs its updates in slices of this much of each animation frame.
inline constexpr std::chrono::milliseconds kHeadlessSliceOfAnimationFrame{10};
#endif

/// One run of the game, stepped a displayed frame at a time.
class Session {
public:
    /// Builds the engine on `platform` with the saved settings in `settings` (an empty
    /// path: in memory; options.settingsPath is run()'s to resolve), opens the trace and
    /// the record file and installs the services of the platform the program was built
    /// for. Null with a one-line message in `error` when a file cannot be opened.
    static std::unique_ptr<Session> create(const Options& options, engine::SettingsFile settings,
                                           std::unique_ptr<engine::Platform> platform, std::string* error);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Frame 0: launches the application (kept by the caller), then writes frame 0's outputs.
    bool launch(engine::Application& app);
    /// Runs one displayed frame. Headless it is exactly one update (of the interval the
    /// launch set, 1/60 s), and draws only when a screenshot is due. In a window
    /// `realSeconds` is the real time since the last displayed frame: it runs as many
    /// whole updates as have accumulated (none, one or several; see engine::UpdateClock),
    /// each with the input that arrived before it, then draws once when the picture
    /// changed or was uncovered (resting: see kRestRedrawSeconds).
    void step(double realSeconds);
    /// True when a window's loop may sleep: nothing moves (see kRestAfterSeconds) and no
    /// replay, built-in player or other source feeds the run.
    bool resting() const;
    /// How long a resting loop may sleep before the next frame is due: the next redraw,
    /// the next step of running actions, or the next timer.
    double secondsToWake() const;
    /// Real seconds until a window's next update is due.
    double secondsToNextUpdate() const;
    /// True once the run's last frame has run: --frames, the end of the input plus
    /// kFramesAfterInput (headless), or the window asked to close.
    bool finished() const;

    /// Adds an input source; sources are asked in the order added.
    void addSource(std::unique_ptr<InputSource> source);
    /// Drops every input source: from the next frame on only the window's input comes,
    /// and a window left alone may rest.
    void removeSources() {
        sources_.clear();
        replay_ = nullptr;
    }

    long frame() const { return engine_->frameNumber(); }
    /// True when the frame just run was drawn (and shown in a window).
    bool drewLastFrame() const { return lastDrawFrame_ == frame(); }
    engine::Engine& engine() { return *engine_; }
    engine::Platform& platform() { return *platform_; }
    std::uint32_t seed() const { return seed_; }
    /// The world board's link, or null without a board.
    const BoardLink* board() const { return board_.get(); }
    /// Closes the trace and the record file, checking that everything reached them.
    /// Called once the run is over; the problems then include theirs, and a line for each
    /// screenshot or dump of a frame the run never reached.
    void finishOutputs();
    /// Outputs that could not be written (a screenshot, a dump, the trace, the record),
    /// one line each with the path and the reason.
    const std::vector<std::string>& problems() const { return problems_; }
    /// A bad line met in the replay while playing ("replay:LINE: ..."), else empty.
    const std::string& replayError() const { return replayError_; }
    /// The showing's speed and pause (--watch), else null.
    const WatchControls* watch() const { return watch_.get(); }

private:
    Session(const Options& options, engine::SettingsFile settings, std::unique_ptr<engine::Platform> platform);
    /// The engine's services, overlay, round seed and sources, as a new engine needs them.
    void equipEngine();
    /// A watch: the viewer's keys and the page's bar become commands; the window's
    /// touches are dropped. Returns the game time this displayed frame is worth.
    double steerWatch(double realSeconds);
    /// Starts the watched recording again on a new engine, in the same window.
    void restartWatch();
    void record(long frame, const std::vector<engine::InputEvent>& events);
    bool screenshotDue(long frame) const;
    /// Runs the next update with the input of every source and the window's input and
    /// keys that arrived since the last one; true when it had input.
    bool runUpdate();
    void drawNow();
    /// Whether a displayed frame ends with a draw: when the window asks for one or the
    /// picture changed. Never in the background.
    bool windowDrawDue();
    /// Updates from now until a timer `gameSeconds` away is due (at least 1).
    long updatesUntil(double gameSeconds) const;
    void writeOutputs(long frame);

    Options options_;
    std::uint32_t seed_;
    std::unique_ptr<engine::Platform> platform_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<services::GameServices> services_ = services::makePlatformServices();
    std::vector<std::unique_ptr<InputSource>> sources_;
    std::vector<engine::InputEvent> input_;  // this update's events, reused
    std::vector<engine::InputEvent> windowInput_;  // the window's events for the next update
    std::vector<engine::KeyEvent> keyEvents_;  // the raw keys for the next update
    engine::UpdateClock clock_;                // a window's real time, in whole updates
    KeyMapper keys_;
    double idleSeconds_ = 0;                 // real time since the last input
    double sinceDrawSeconds_ = 0;            // real time since the last draw
    engine::files::OutputFile recordFile_;  // the --record file, when one is asked for
    std::unique_ptr<GameRecorder> games_;   // --record-games
    std::unique_ptr<BoardLink> board_;      // --board: hears the rounds first, then hands them to games_
    long lastInputFrame_ = 0;
    long lastDrawFrame_ = 0;
    std::vector<std::string> problems_;
    ReplaySource* replay_ = nullptr;  // the --replay file's source, among sources_
    std::string replayError_;
    engine::SettingsFile settings_;         // kept to start a watched game again
    engine::Application* app_ = nullptr;    // the application launched
    std::unique_ptr<WatchControls> watch_;  // --watch
    bool toldEnd_ = false;                  // a watch said its recording ended
};

/// Watches a run from outside (the benchmark does): told once frame 0 has run and
/// after every later frame, and may end the run.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    /// Frame 0 has run; a source added now is asked from frame 1 on.
    virtual void launched(Session& session) = 0;
    /// A frame has run, and was shown when it was drawn.
    virtual void stepped(Session& session) = 0;
    /// True to end the run now.
    virtual bool done() const = 0;
};

/// Runs the whole game for the options with `app` as the application object.
/// The settings file (--settings, else the player's own) is resolved once here, checked
/// against the outputs, locked, and handed as that one file to the engine.
/// Returns the process exit status: 0, 1 when an output could not be written, the launch
/// failed or the settings' lock is held or cannot be taken, 2 when an output is the
/// settings file or the platform cannot start.
int run(const Options& options, engine::Application& app, RunObserver* observer = nullptr);

}  // namespace app
