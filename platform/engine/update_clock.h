#pragma once
// Turns the real time between displayed frames into whole updates of a fixed length.
// The game advances only in such updates, so a window at any refresh rate plays the
// same game as a headless run: each displayed frame runs as many updates as whole
// update lengths have accumulated (none, one or several), then draws once. At most
// kMaxFrameSeconds of real time counts per displayed frame, so a stalled machine
// slows the game down instead of jumping it forward.

namespace engine {

class UpdateClock {
public:
    /// Real time that counts for one displayed frame, at most.
    static constexpr double kMaxFrameSeconds = 0.1;

    /// `updateSeconds` is the length of one update; one that is not a positive finite
    /// number of seconds is ignored (1/60 s until a good one is given).
    explicit UpdateClock(double updateSeconds = 1.0 / 60.0);
    void setUpdateSeconds(double updateSeconds);
    double updateSeconds() const { return update_; }

    /// Adds the real time since the last displayed frame and returns how many whole
    /// updates are due now. Time that went backwards, or NaN, adds nothing.
    int advance(double realSeconds);
    /// Real seconds from the last advance until `updates` more updates are due (0 when
    /// the time already accumulated covers them).
    double secondsUntilUpdates(long updates) const;

private:
    double update_;
    double banked_ = 0.0;  // real time accumulated towards the next update, below one update
};

}  // namespace engine
