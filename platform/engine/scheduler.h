#pragma once
// Timers identified by (target node, member function), and the running actions.
// Both advance only for targets that belong to the running scene (or the scene
// being faded in). In one update actions advance first, then due timers fire.
// Timers and actions added during an update first count in the next one.

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/node.h"

namespace engine {

class Action;

class Scheduler {
public:
    /// True for a node whose timers and actions may advance now.
    using ActivePredicate = std::function<bool(const Node&)>;

    Scheduler();
    ~Scheduler();

    /// Schedules (target, fn). An already scheduled pair only changes its interval
    /// when both are repeating, and is left as it is otherwise: no second timer,
    /// no change of elapsed time.
    void schedule(Node& target, TimerFn fn, double interval, bool repeat);
    void unschedule(const Node& target, TimerFn fn);
    void unscheduleAll(const Node& target);
    bool isScheduled(const Node& target, TimerFn fn) const;
    /// The interval of a scheduled pair, or a negative value.
    double intervalOf(const Node& target, TimerFn fn) const;
    int timerCount() const;

    void addAction(Node& target, std::unique_ptr<Action> action);
    void removeActions(const Node& target);
    int actionCount(const Node& target) const;
    int actionCount() const;

    /// One update: advance actions by dt, then fire due timers, for active targets.
    void update(double dt, const ActivePredicate& isActive);
    /// What secondsToNextTimer says when no timer is due at all.
    static constexpr double kNoTimer = 1e9;
    /// Seconds until the next timer of an active target is due (kNoTimer when none).
    double secondsToNextTimer(const ActivePredicate& isActive) const;
    /// Number of timers that fired in the last update.
    int firedInLastUpdate() const { return firedInLastUpdate_; }

private:
    void compact();
    struct Timer;
    struct RunningAction;
    std::vector<Timer> timers_;
    std::vector<RunningAction> actions_;
    bool updating_ = false;
    bool hasDead_ = false;
    int firedInLastUpdate_ = 0;
};

}  // namespace engine
