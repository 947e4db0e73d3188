#pragma once
// Watching a recorded game (--watch, the page's ?replay=): the recording plays at the
// speed the viewer picks, or holds still, and every touch it makes draws a short ring
// where it landed. The viewer's own touches never reach the game; the watch keys (and
// the page's bar) steer the showing instead.

#include <span>
#include <string>
#include <vector>

#include "platform/engine/geometry.h"
#include "platform/engine/key.h"
#include "platform/engine/overlay.h"
#include "platform/engine/renderer.h"

namespace app {

/// What the viewer asks of a showing.
enum class WatchCommand { PauseOrPlay, Speed1, Speed2, Speed4, Restart };

/// How fast the showing goes, and whether it holds still.
class WatchControls {
public:
    /// Applies a command other than Restart (which the session carries out itself).
    void apply(WatchCommand command);
    bool paused() const { return paused_; }
    int speed() const { return speed_; }
    /// The game time a stretch of real time is worth: none while paused.
    double gameSeconds(double realSeconds) const { return paused_ ? 0.0 : realSeconds * speed_; }

private:
    bool paused_ = false;
    int speed_ = 1;
};

/// Tells the page's bar what the showing does now (Module.onWatchState); nothing on the desktop.
void tellWatchState(const WatchControls& controls);

/// A command the page's bar asked for, waiting for the next frame (the browser build's
/// buttons call vantrell_watch). Taken once.
void requestWatchCommand(WatchCommand command);
std::vector<WatchCommand> takeRequestedWatchCommands();

/// Draws a ring where each touch of the recording began, for kRingSeconds.
class TouchRings final : public engine::Overlay {
public:
    static constexpr double kRingSeconds = 0.4;

    struct Ring {
        engine::Vec2 at;     // engine points
        double age = 0;      // seconds since the touch began
    };

    ~TouchRings() override;
    void update(const engine::Engine& engine, double dt, std::span<const engine::InputEvent> input) override;
    void draw(engine::Renderer& renderer) override;
    bool changed() const override { return changed_; }

    const std::vector<Ring>& rings() const { return rings_; }

private:
    std::vector<Ring> rings_;
    bool changed_ = false;
    engine::Renderer* renderer_ = nullptr;
    engine::Texture ring_;
};

}  // namespace app
