/*
 * Changes a node's properties over time. start() captures the node's current value, step() turns
 * accumulated seconds into a progress, and update() writes the matching value to the node.
 * Sequence and RepeatForever have their own step(), which drives inner actions and hands on their
 * leftover seconds. start() must come before step(): target_ is null until then, and the updates
 * use it unchecked.
 */
#include "platform/engine/action.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/node.h"

namespace engine {

namespace {

// Accumulated time counts as having reached a length when it is this close.
constexpr double kTimeTolerance = 1e-9;

// Dereferences each entry, so a sequence must not hold a null step.
double totalDuration(const std::vector<std::unique_ptr<TimedAction>>& steps) {
    double total = 0.0;
    for (const auto& s : steps) total += s->duration();
    return total;
}

// The cast is unchecked: a timed action whose clone() returned another kind of Action would give
// undefined behaviour here.
std::unique_ptr<TimedAction> cloneTimed(const TimedAction& action) {
    // Every timed action's clone is of its own type.
    return std::unique_ptr<TimedAction>(static_cast<TimedAction*>(action.clone().release()));
}

float lerp(float from, float to, float t) { return from + (to - from) * t; }

}  // namespace

void Action::start(Node& target) { target_ = &target; }

// --- TimedAction -----------------------------------------------------------------

void TimedAction::start(Node& target) {
    Action::start(target);
    elapsed_ = 0.0;
    leftover_ = 0.0;
    done_ = false;
}

void TimedAction::step(double dt) {
    if (done_) return;
    elapsed_ += dt;
    // The tolerance absorbs rounding: ten steps of 0.1 add up to just under 1.0 and still end a
    // one-second action. A zero duration also ends here, before the division below.
    if (elapsed_ + kTimeTolerance >= duration_) {
        leftover_ = std::max(0.0, elapsed_ - duration_);
        done_ = true;
        update(1.0f);
        return;
    }
    update(static_cast<float>(elapsed_ / duration_));
}

// --- MoveTo, ScaleTo, FadeOut ------------------------------------------------------

void MoveTo::start(Node& target) {
    TimedAction::start(target);
    from_ = target.position();
}

void MoveTo::update(float t) {
    // The end point is set outright, because interpolating at t = 1 could miss it by a rounding
    // error.
    target_->setPosition(t >= 1.0f ? to_ : Vec2{lerp(from_.x, to_.x, t), lerp(from_.y, to_.y, t)});
}

void ScaleTo::start(Node& target) {
    TimedAction::start(target);
    fromX_ = target.scaleX();
    fromY_ = target.scaleY();
}

void ScaleTo::update(float t) {
    if (t >= 1.0f)
        target_->setScale(toX_, toY_);
    else
        target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t));
}

void FadeOut::start(Node& target) {
    TimedAction::start(target);
    from_ = target.opacity();
}

void FadeOut::update(float t) {
    // From opacity 200, t = 0.25 gives 150.
    const float value = t >= 1.0f ? 0.0f : std::round(from_ * (1.0f - t));
    target_->setOpacity(static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f)));
}

// --- Blink -------------------------------------------------------------------

void Blink::start(Node& target) {
    TimedAction::start(target);
    startVisible_ = target.isVisible();
}

void Blink::update(float t) {
    // Catching a count of zero here also keeps it out of the division below.
    if (t >= 1.0f || blinks_ <= 0) {
        target_->setVisible(startVisible_);
        return;
    }
    // Each of the blinks is one slice of the duration: hidden in its first half,
    // shown in its second.
    const float slice = 1.0f / static_cast<float>(blinks_);
    // With 2 blinks a slice is 0.5: t = 0.6 leaves 0.1, hidden, and t = 0.8 leaves 0.3, shown.
    const float within = std::fmod(t, slice);
    target_->setVisible(within > slice * 0.5f);
}

// --- Sequence ------------------------------------------------------------------

Sequence::Sequence(std::vector<std::unique_ptr<TimedAction>> steps)
    : TimedAction(totalDuration(steps)), steps_(std::move(steps)) {}

void Sequence::start(Node& target) {
    TimedAction::start(target);
    index_ = 0;
    // Later steps start only when their turn comes, so each captures the state its predecessor
    // left.
    if (!steps_.empty()) steps_.front()->start(target);
    setProgress(steps_.empty(), 0.0);
}

void Sequence::step(double dt) {
    if (index_ >= steps_.size()) return;
    steps_[index_]->step(dt);
    // Time a finished step did not need goes on to the next step in this update.
    while (steps_[index_]->isDone()) {
        const double left = steps_[index_]->leftover();
        if (++index_ >= steps_.size()) {
            // The last step's spare time becomes the sequence's own leftover, for an enclosing
            // sequence or repetition to use.
            setProgress(true, left);
            return;
        }
        steps_[index_]->start(*target_);
        steps_[index_]->step(left);
    }
}

std::unique_ptr<Action> Sequence::clone() const {
    std::vector<std::unique_ptr<TimedAction>> copies;
    copies.reserve(steps_.size());
    for (const auto& s : steps_) copies.push_back(cloneTimed(*s));
    return std::make_unique<Sequence>(std::move(copies));
}

// --- RepeatForever ---------------------------------------------------------------

void RepeatForever::start(Node& target) {
    Action::start(target);
    if (inner_) inner_->start(target);
}

void RepeatForever::step(double dt) {
    if (!inner_) return;
    inner_->step(dt);
    // One update may span several rounds: 0.6 s over a 0.25 s action completes two and puts 0.1 s
    // into the third.
    while (inner_->isDone()) {
        const double left = inner_->leftover();
        inner_->start(*target_);
        // A repetition of no length would go round forever; it runs once per update.
        if (inner_->duration() <= kTimeTolerance) return;
        inner_->step(left);
    }
}

std::unique_ptr<Action> RepeatForever::clone() const {
    return std::make_unique<RepeatForever>(inner_ ? cloneTimed(*inner_) : nullptr);
}

}  // namespace engine
