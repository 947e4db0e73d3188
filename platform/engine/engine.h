#pragma once
// The engine: owns the drawing surface, the running scene, the scheduler, touch
// dispatch, audio, the saved settings, the random source and the trace, and runs
// one frame at a time. Each frame, in this order:
//   1. apply a scene replacement asked for earlier: the old scene's timers and
//      actions are removed and it is released; the new scene enters;
//   2. dispatch this frame's input in arrival order (none during a transition);
//   3. unless paused: advance running actions by dt, then fire due timers;
//   4. draw (the scene, then the overlay, if any);
//   5. hand the settings changed in it to their writer, which writes them off the frame
//      loop (the frame never waits for the disk).
// While the frame loop is stopped (the app is in the background) frames are
// counted but nothing is dispatched, advanced or drawn; the first update after
// it starts again has dt = 0.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/audio.h"
#include "platform/engine/log.h"
#include "platform/engine/overlay.h"
#include "platform/engine/platform.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/settings.h"
#include "platform/engine/touch.h"
#include "platform/engine/trace.h"

namespace engine {

/// What the application hears of the rounds of play (a game is one): each round has
/// random draws of its own, seeded when it starts, so that its course depends only on
/// its seed and the input it is handed.
class RoundObserver {
public:
    virtual ~RoundObserver() = default;
    /// The round's scene entered in `frame`; its draws are seeded with `seed`.
    virtual void roundStarted(long frame, std::uint32_t seed) = 0;
    /// An event the engine handed the running round in `frame`: a touch it dispatched,
    /// or the app going to the background or coming back.
    virtual void roundInput(long frame, const InputEvent& event) = 0;
    /// The round ended in `frame` with its result record's fields (tab-separated).
    virtual void roundEnded(long frame, std::string_view result) = 0;
};

struct EngineConfig {
    Size designFrame;          // the screen the game lays its scenes out on; the platform fits it to the real one
    SettingsFile settings;     // resolved once by the caller; an empty path: in memory only
    std::optional<std::string> settingsBytes;  // set: in memory only, starting from what these bytes hold
    std::string tracePath;     // empty: no trace file; opened before the settings load
    std::uint32_t seed = 5489u;
    bool syncSettings = true;  // flush every settings write to the disk (see Settings)
    SettingsDisk settingsDisk;  // what writes the settings file; empty: the real file system
};

class Engine {
public:
    Engine(Platform& platform, EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- application life cycle ---------------------------------------------
    /// Frame 0: hands itself to the application, asks for its surface attributes and
    /// runs its launch.
    bool launch(Application& app);
    Application* application() const { return app_; }
    bool hasSurface() const { return surface_ != nullptr; }
    /// Makes the drawing surface with a window name (the platform decides what a name means)
    /// for the configured design frame.
    bool createSurface(const std::string& name);
    void setSurface(std::unique_ptr<Surface> surface);
    /// Ends the scenes and the overlay while the surface still draws for them, then gives
    /// the surface up, so that another engine on the same platform draws on it (a window
    /// kept when a watched game starts again). The engine draws nothing after this.
    std::unique_ptr<Surface> handOverSurface();
    Surface* surface() const { return surface_.get(); }
    const SurfaceAttributes& surfaceAttributes() const { return attributes_; }
    /// The length of a frame the loop runs at: headless, exactly this much time a
    /// frame; in a window, the pace it keeps. A length that is not a positive finite
    /// number of seconds is ignored.
    void setAnimationInterval(double seconds);
    double animationInterval() const { return animationInterval_; }

    /// Stops and starts the frame loop (background and foreground).
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return animating_; }

    // --- scenes -------------------------------------------------------------
    /// Runs the first scene; it enters at once.
    void runWithScene(std::unique_ptr<Scene> scene);
    /// Replaces the running scene at the start of the next frame.
    void replaceScene(std::unique_ptr<Scene> scene);
    /// The same through a fade of the given seconds; the new scene runs from the fade's first frame.
    void replaceScene(std::unique_ptr<Scene> scene, double fadeSeconds);
    Scene* runningScene() const { return running_.get(); }
    /// How many scenes have entered so far: a new number is a new scene, even one made
    /// where the last one was.
    long scenesEntered() const { return scenesEntered_; }
    bool inTransition() const { return fadeTotal_ > 0.0; }

    /// Draws `overlay` over every scene from now on (null: none); see Overlay.
    void setOverlay(std::unique_ptr<Overlay> overlay);
    Overlay* overlay() const { return overlay_.get(); }

    /// Pausing stops every timer and action; drawing, touches and menus go on.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    /// The visible size in engine points (the design frame while there is no surface),
    /// and its origin (always 0, 0).
    Size visibleSize() const;
    Vec2 visibleOrigin() const { return {0, 0}; }

    // --- services -------------------------------------------------------------
    Scheduler& scheduler() { return scheduler_; }
    TouchDispatcher& touches() { return touches_; }
    Audio& audio() { return audio_; }
    Settings& settings() { return *settings_; }
    const Settings& settings() const { return *settings_; }
    /// The session's random source: each round draws its seed from it.
    Random& random() { return random_; }

    // --- rounds of play -----------------------------------------------------------
    /// Starts a round for the scene being made: returns its seed, the one setNextRoundSeed
    /// gave, else one drawn from the session's random source. The round begins when the
    /// next scene enters, and ends with endRound or when another scene enters.
    std::uint32_t startRound();
    /// The next round plays on `seed` instead of drawing one.
    void setNextRoundSeed(std::uint32_t seed) { nextRoundSeed_ = seed; }
    /// Ends the running round: writes the trace's "result" record with `fields` and tells
    /// the observer. Does nothing when no round runs (a round ends once).
    void endRound(std::string_view fields);
    bool inRound() const { return roundRunning_; }
    /// Null: nobody listens.
    void setRoundObserver(RoundObserver* observer) { roundObserver_ = observer; }
    Trace& trace() { return trace_; }
    /// False when config.tracePath was given and could not be opened.
    bool traceOpened() const { return traceOpened_ || config_.tracePath.empty(); }
    Platform& platform() { return platform_; }
    /// The texture of an image file, made once and shared; a placeholder when it cannot be loaded.
    Texture image(const std::string& file);
    /// The image of a file that will be drawn soon: decoded ahead where the backend can.
    void prepareImage(const std::string& file);
    /// Much of the running scene is hidden from the next frame on: the images it does not
    /// draw, those prepared excepted, let their pixels go (decoded again if drawn again).
    void letGoOfUndrawnImages();
    /// The running scene rests from the next frame on and changes only within `changing`
    /// (view points): what it draws elsewhere, its backdrop excepted, lets its pixels go
    /// after that frame (the window keeps the picture; decoded again if drawn again).
    void letGoOfStillImages(std::span<const Rect> changing);
    Renderer* renderer() const;
    /// True the first time it is asked about a key: for logging a missing asset once.
    bool firstReport(const std::string& key);

    // --- the frame loop ---------------------------------------------------------
    /// Runs one frame with dt seconds since the last one (clamped to 0.1) and the
    /// input that arrived for it. `draw` false skips step 4.
    void frame(double dt, std::span<const InputEvent> input, bool draw = true);
    /// The number of the frame running now or last run (0 at launch).
    long frameNumber() const { return frame_; }
    /// Seconds until the next timer of the running scene is due; a large number when
    /// there is none, or while paused (no timer fires then).
    double secondsToNextTimer() const;
    /// True when the picture may have changed since the last draw: a node changed
    /// (see Node::pictureChanges), a fade runs, input arrived, a scene entered or the
    /// overlay changed.
    bool needsRedraw() const;

    /// Draws the current picture (the running scene and any fade).
    void draw();

private:
    void applyPendingScene();
    void enterScene(std::unique_ptr<Scene> scene);
    void dispatch(const InputEvent& event);
    void update(double dt);
    void runFrame(double dt, std::span<const InputEvent> input, bool drawFrame);
    bool isActive(const Node& node) const;
    void traceScene(const Scene& scene);
    void advanceTransition(double dt);
    void drawBackdrop(Renderer& renderer, const Scene& scene);

    Platform& platform_;
    EngineConfig config_;
    Trace trace_;
    ScopedLogSink logSink_;
    Audio audio_;
    std::unique_ptr<Settings> settings_;
    Random random_;
    std::optional<std::uint32_t> nextRoundSeed_;  // set by setNextRoundSeed
    std::optional<std::uint32_t> startingRound_;   // the seed of a round whose scene has not entered yet
    bool roundRunning_ = false;
    RoundObserver* roundObserver_ = nullptr;
    Scheduler scheduler_;
    TouchDispatcher touches_;
    std::unique_ptr<Surface> surface_;
    std::unique_ptr<Overlay> overlay_;  // after the surface: its textures go first
    Application* app_ = nullptr;
    SurfaceAttributes attributes_;

    std::unique_ptr<Scene> running_;
    std::unique_ptr<Scene> pending_;
    double pendingFade_ = 0.0;
    std::unique_ptr<Scene> fadingOut_;  // the old picture during the first half of a fade
    double fadeTotal_ = 0.0;
    double fadeElapsed_ = 0.0;

    struct CachedImage;
    std::vector<CachedImage> images_;
    std::vector<std::string> reported_;

    long frame_ = 0;
    long scenesEntered_ = 0;
    bool traceOpened_ = false;
    bool paused_ = false;
    bool animating_ = true;
    bool resumedLoop_ = false;
    bool redraw_ = true;
    std::uint64_t drawnChanges_ = 0;  // Node::pictureChanges() at the last draw
    double animationInterval_ = 1.0 / 60.0;
};

}  // namespace engine
