#include "platform/engine/scheduler.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/action.h"

namespace engine {

namespace {
// Accumulated time counts as having reached an interval when it is this close.
constexpr double kTimeTolerance = 1e-9;
}  // namespace

// Entries are never erased while an update walks the lists: removal marks them
// dead (a null target) and compact() drops them afterwards, so a callback may
// cancel timers or destroy nodes freely.
struct Scheduler::Timer {
    Node* target = nullptr;
    TimerFn fn = nullptr;
    double interval = 0.0;
    double elapsed = 0.0;
    bool repeat = false;
};

struct Scheduler::RunningAction {
    Node* target = nullptr;
    std::unique_ptr<Action> action;
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

// --- timers ------------------------------------------------------------------

void Scheduler::schedule(Node& target, TimerFn fn, double interval, bool repeat) {
    interval = std::max(0.0, interval);
    for (Timer& t : timers_) {
        if (t.target == &target && t.fn == fn) {
            // Asking again never adds a timer and never moves its deadline.
            if (t.repeat && repeat) t.interval = interval;
            return;
        }
    }
    timers_.push_back({&target, fn, interval, 0.0, repeat});
}

void Scheduler::unschedule(const Node& target, TimerFn fn) {
    for (Timer& t : timers_) {
        if (t.target == &target && t.fn == fn) {
            t.target = nullptr;
            hasDead_ = true;
        }
    }
    compact();
}

void Scheduler::unscheduleAll(const Node& target) {
    for (Timer& t : timers_) {
        if (t.target == &target) {
            t.target = nullptr;
            hasDead_ = true;
        }
    }
    compact();
}

bool Scheduler::isScheduled(const Node& target, TimerFn fn) const { return intervalOf(target, fn) >= 0.0; }

double Scheduler::intervalOf(const Node& target, TimerFn fn) const {
    for (const Timer& t : timers_)
        if (t.target == &target && t.fn == fn) return t.interval;
    return -1.0;
}

int Scheduler::timerCount() const {
    return static_cast<int>(std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.target; }));
}

// --- actions -------------------------------------------------------------------

void Scheduler::addAction(Node& target, std::unique_ptr<Action> action) {
    if (!action) return;
    action->start(target);
    actions_.push_back({&target, std::move(action)});
}

void Scheduler::removeActions(const Node& target) {
    for (RunningAction& a : actions_) {
        if (a.target == &target) {
            a.target = nullptr;
            hasDead_ = true;
        }
    }
    compact();
}

int Scheduler::actionCount(const Node& target) const {
    return static_cast<int>(
        std::count_if(actions_.begin(), actions_.end(), [&](const RunningAction& a) { return a.target == &target; }));
}

int Scheduler::actionCount() const {
    return static_cast<int>(
        std::count_if(actions_.begin(), actions_.end(), [](const RunningAction& a) { return a.target; }));
}

// --- the update ------------------------------------------------------------------

void Scheduler::update(double dt, const ActivePredicate& isActive) {
    auto active = [&](const Node& n) { return !isActive || isActive(n); };
    updating_ = true;
    firedInLastUpdate_ = 0;

    // Only entries present when the update began take part: anything added by a
    // callback first counts in the next update. Indices, not references: the
    // lists may grow (and move) under a callback.
    const std::size_t actionsAtStart = actions_.size();
    for (std::size_t i = 0; i < actionsAtStart; ++i) {
        RunningAction& a = actions_[i];
        if (!a.target || !active(*a.target)) continue;
        a.action->step(dt);
        if (a.action->isDone()) {
            a.target = nullptr;
            hasDead_ = true;
        }
    }

    const std::size_t timersAtStart = timers_.size();
    for (std::size_t i = 0; i < timersAtStart; ++i) {
        Timer& t = timers_[i];
        if (!t.target || !active(*t.target)) continue;
        t.elapsed += dt;
        if (t.elapsed + kTimeTolerance < t.interval) continue;

        Node* target = t.target;
        const TimerFn fn = t.fn;
        const auto seconds = static_cast<float>(t.elapsed);
        if (t.repeat) {
            t.elapsed -= t.interval;
            // At most one call per update: a backlog longer than an interval is dropped.
            if (t.elapsed + kTimeTolerance >= t.interval) t.elapsed = t.interval > 0.0 ? std::fmod(t.elapsed, t.interval) : 0.0;
        } else {
            // Gone before the call, so the callback may schedule it afresh.
            t.target = nullptr;
            hasDead_ = true;
        }
        ++firedInLastUpdate_;
        (target->*fn)(seconds);
    }

    updating_ = false;
    compact();
}

double Scheduler::secondsToNextTimer(const ActivePredicate& isActive) const {
    double next = kNoTimer;
    for (const Timer& t : timers_) {
        if (!t.target || (isActive && !isActive(*t.target))) continue;
        next = std::min(next, std::max(0.0, t.interval - t.elapsed));
    }
    return next;
}

void Scheduler::compact() {
    if (updating_ || !hasDead_) return;
    std::erase_if(timers_, [](const Timer& t) { return !t.target; });
    std::erase_if(actions_, [](const RunningAction& a) { return !a.target; });
    hasDead_ = false;
}

}  // namespace engine
